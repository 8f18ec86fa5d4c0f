#pragma once

#include "platform/keychord.h"
#include "settings/settingsservices.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace velmora {

class Button;
class SettingsRow;
class SettingsSection;
class ShortcutRecorder;

// The two global dictation keys as rows of a settings section: "Start or stop dictation" (the
// fn tap by default) and "Cancel dictation" (Escape by default), each with its recorder, and
// the warning rows for an fn key the desktop also acts on and for key taps that are not
// running. The rows decide whether a recorded chord can work and store it through the speech
// shortcuts; a refused chord leaves the shortcut in force and shows why under its row. The same
// rows stand in the Dictation and the Shortcuts panes. Main thread only.
class DictationShortcutRows : public QObject {
    Q_OBJECT
public:
    enum class Row { Toggle, Cancel };

    // Adds the rows to section, whose child this becomes.
    DictationShortcutRows(const SettingsServices &services, SettingsSection *section);
    ~DictationShortcutRows() override;

    // The row's answer to its recorder: a chord, or none for the row's default key; true when
    // it was stored. A chord is refused without Ctrl, Alt or Meta, when it is the other row's,
    // when it is Ctrl+V, when Velmora's window uses it, or when another program holds it.
    bool commit(Row row, std::optional<KeyChord> chord);

    static QString refusalMessage();
    // Under the start row while the stored start chord could not be read.
    static QString lostMessage();

    SettingsRow *row(Row row) const;
    ShortcutRecorder *recorder(Row row) const;
    SettingsRow *globeWarningRow() const { return m_globeRow; }
    SettingsRow *brokenRow() const { return m_brokenRow; }
    std::optional<Row> rejected() const { return m_rejected; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Line {
        SettingsRow *row = nullptr;
        ShortcutRecorder *recorder = nullptr;
    };
    bool usedInWindow(const KeyChord &chord) const;
    void setRejected(std::optional<Row> row);
    void refresh();
    void retranslate();

    SettingsServices m_services;
    Line m_toggle;
    Line m_cancel;
    SettingsRow *m_globeRow;
    SettingsRow *m_brokenRow;
    Button *m_openKeyboard;
    Button *m_retry;
    std::optional<Row> m_rejected;
    bool m_globeHasAction = false;
    bool m_offDefault = false;
    // A recorder is being destroyed with its row: nothing here may be touched any more.
    bool m_tornDown = false;
};

} // namespace velmora
