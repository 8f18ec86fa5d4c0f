#pragma once

#include "models/modelstore.h"
#include "settings/settingsservices.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace velmora {

class Button;
class ModelProgressBar;
class SettingsRow;
class SettingsSection;
class SettingsSegmented;
class StyledLabel;

// The Models pane: the state of the speech and writing models with the one action that fits
// (download, retry, cancel, or open the models folder), the memory gate, and how long idle
// models stay loaded. It keeps nothing of its own: every text and button follows the stores.
class ModelSettings : public QWidget {
    Q_OBJECT
public:
    // What the pane shows, read from the models in one go.
    struct Snapshot {
        ModelStore::State speech;
        ModelStore::State text;
        bool verifying = false;
        QString percent;
        qint64 progressTotal = 0;
        qint64 totalBytes = 0;
        // The full size of the stores a download would start.
        qint64 pendingBytes = 0;
        qint64 speechBytes = 0;
        qint64 textBytes = 0;
        bool meetsMemory = true;
        int memoryGigabytes = 0;
        std::optional<QString> failure;
        bool operationRunning = false;
        // The system package that installs the speech model, when the speech engine brings
        // its own model instead of downloading one.
        std::optional<QString> speechPackage;
        // The speech model folder the user named in place of the package's, and whether it is there.
        std::optional<QString> speechFolder;
        bool speechFolderExists = false;
        // The writing model file the user named, used where it lies instead of a download.
        std::optional<QString> textFile;

        static Snapshot of(const LocalModels &models, const QLocale &locale);
        bool busy() const;
        bool allReady() const;
        bool nothingToOffer() const;
    };
    enum class Control { Progress, AllReady, Nothing, Download };

    explicit ModelSettings(const SettingsServices &services, QWidget *parent = nullptr);

    static QString statusText(const Snapshot &snapshot);
    static Control statusControl(const Snapshot &snapshot);
    // "Download All", or "Retry" once a store failed.
    static QString downloadLabel(const Snapshot &snapshot);
    static bool downloadEnabled(const Snapshot &snapshot);
    // "Not downloaded" beside a store that needs downloading while the other is ready.
    static bool showsNotDownloaded(const ModelStore::State &store, const ModelStore::State &other);
    // What the speech row says of a model a system package installs: where it comes from, or
    // how to install it.
    static QString systemSpeechText(const Snapshot &snapshot);
    // What the writing row says of a model file the user named: its name, or that it is missing.
    static QString textFileText(const Snapshot &snapshot);
    // The folder that holds both stores' folders.
    QString modelsFolder() const;
    void openModelsFolder();

    SettingsRow *statusRow() const { return m_statusRow; }
    SettingsRow *speechRow() const { return m_speechRow; }
    SettingsRow *textRow() const { return m_textRow; }
    Button *downloadButton() const { return m_download; }
    Button *cancelButton() const { return m_cancel; }
    Button *openFolderButton() const { return m_openFolder; }
    ModelProgressBar *progressBar() const { return m_progress; }
    SettingsSection *statusSection() const { return m_statusSection; }
    SettingsSegmented *unloadControl() const { return m_unload; }
    // Runs while the status control fades in after the pane turned busy or idle.
    QVariantAnimation *busyAnimation() const { return m_busyAnimation; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QWidget *storeStatus(StyledLabel *&notDownloaded, StyledLabel *&size);

    SettingsServices m_services;
    SettingsSection *m_statusSection;
    SettingsRow *m_statusRow;
    ModelProgressBar *m_progress;
    Button *m_cancel;
    StyledLabel *m_totalSize;
    Button *m_openFolder;
    Button *m_download;
    SettingsRow *m_speechRow;
    StyledLabel *m_speechNotDownloaded;
    StyledLabel *m_speechSize;
    SettingsRow *m_textRow;
    StyledLabel *m_textNotDownloaded;
    StyledLabel *m_textSize;
    SettingsSection *m_memorySection;
    SettingsRow *m_unloadRow;
    SettingsSegmented *m_unload;
    QVariantAnimation *m_busyAnimation;
    std::optional<bool> m_busy;
};

} // namespace velmora
