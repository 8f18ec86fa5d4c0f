#pragma once

#include "dictation/dictationview.h"
#include "workspace/feature.h"

#include <QPointer>

namespace velmora {

class DictationCoordinator;

// Dictation as the composition root registers it: its page, the Library's "dictation"
// recordings (recovered from staging, then handed over before the History feed), the
// sleep/lock interrupt, and a quit that lets a running recording finish or cancels it and then
// forgets the last transcript. Its keys work from the main window's first showing on, so it
// joins the program's lifetime only then.
class DictationFeature : public Feature {
    Q_OBJECT
public:
    // The page's services; the coordinator is the one the whole program shares.
    explicit DictationFeature(DictationView::Services page, QObject *parent = nullptr);

    QString id() const override;
    const Logger &log() const override;
    std::optional<WorkspaceTool> tool() const override { return WorkspaceTool::Dictation; }
    QWidget *createPage(QWidget *parent) override;

    LibraryAttach libraryAttach() const override { return LibraryAttach::BeforeHistoryFeed; }
    QCoro::Task<> attach(std::shared_ptr<Library> library) override;
    std::function<QCoro::Task<>(std::shared_ptr<Library>)> stagedRecovery() const override;

    LifetimeJoin lifetimeJoin() const override { return LifetimeJoin::WhenWindowShows; }
    bool flushesAtQuit() const override { return true; }
    QCoro::Task<> flush() override;
    void interrupt() override;
    QWidget *createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                 QWidget *parent) override;
    std::optional<EntrySectionLabels> entrySectionLabels() const override;

    QList<SettingsPage> settingsPages() const override;
    // "Copy Last Transcript" in the Edit menu: a text that was not pasted stays in reach also
    // where the desktop has no tray.
    QList<AppCommand> commands() override;

private:
    DictationView::Services m_page;
    QPointer<DictationCoordinator> m_dictation;
};

} // namespace velmora
