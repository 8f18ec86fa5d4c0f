#pragma once

#include "core/log.h"
#include "workspace/appcommand.h"
#include "workspace/recordingentrysection.h"
#include "workspace/settingspage.h"
#include "workspace/toolhandoff.h"
#include "workspace/workspacepage.h"
#include "workspace/workspacetool.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velmora {

class Library;
class WorkspaceNotes;
struct HistoryEntry;
struct HistoryEntryDetail;

// What a History entry page gives a feature to lay out one of its runs.
struct EntrySectionContext {
    // The terms of the History search, marked in the texts; empty when not searching.
    QStringList searchTerms;
    // The file of a kept recording at its Library-relative path; none when it is not there.
    std::function<std::optional<QUrl>(const QString &path)> audio;
    ToolHandoff *handoff = nullptr;
    // The one player of the Recording sections.
    RecordingPlayer player;
};

// The titles of a feature's History sections, in the interface language: the run's input (none
// for a tool that shows no input) and its result.
struct EntrySectionLabels {
    std::optional<QString> input;
    QString output;
};

// One feature of the program (a tool, Notes, History…) as the composition root sees it: what
// it adds to the workspace and where it takes part in the program's life. The composition root
// builds every feature once, in the order of the quit and of the Library's hand-off, and does
// everything below in loops over them, so a new feature is its own folder and one line in the
// list of features. Every member but the id and the log has a default that takes no part.
// Main thread only.
class Feature : public QObject {
    Q_OBJECT
public:
    // When the feature receives the Library at launch, always after the History feed (which reads
    // at once) and the recoveries of staged recordings: the recording tools first, so a run they
    // start is never taken for one a crash left, then the others, awaited one after another.
    enum class LibraryAttach { First, AfterRecordingTools };
    // When the feature joins the sleep/lock interrupt and the quit: at once, or when the main
    // window first shows (the keys of dictation work only from then on).
    enum class LifetimeJoin { AtStart, WhenWindowShows };

    using QObject::QObject;

    // The stored name: its History rows' tool, its quit step's name and its settings pages' owner.
    virtual QString id() const = 0;
    // The feature's log category.
    virtual const Logger &log() const = 0;

    // The catalogue tool whose page this feature shows; none for a feature without a tool page.
    virtual std::optional<WorkspaceTool> tool() const { return std::nullopt; }
    // A page of the main window other than a catalogue tool's that this feature shows (Notes);
    // createPage() makes it.
    virtual std::optional<WorkspacePage> ownPage() const { return std::nullopt; }
    // The notes as navigation and the text hand-off see them, for the feature that holds them.
    virtual WorkspaceNotes *workspaceNotes() { return nullptr; }
    // Makes the tool's page as a child of parent; called each time the page is shown.
    virtual QWidget *createPage(QWidget *parent) {
        Q_UNUSED(parent);
        return nullptr;
    }
    // The title-bar button that hides and shows the list of ownPage(), or null; made each time
    // the page is shown.
    virtual QWidget *createListToggle(QWidget *parent) {
        Q_UNUSED(parent);
        return nullptr;
    }
    // Makes the feature receive text sent from elsewhere (the tool's Send to entry).
    virtual void addHandoffTarget(ToolHandoff::Targets &targets) { Q_UNUSED(targets); }

    virtual LibraryAttach libraryAttach() const { return LibraryAttach::AfterRecordingTools; }
    // Receives the Library once opened, ready or not; the feature checks its status itself.
    virtual QCoro::Task<> attach(std::shared_ptr<Library> library);
    // Closes into History the recordings a crash or a quit left in staging; none for a feature
    // that stages nothing. Runs before any feature is attached; a failure is the recovery's own
    // to log.
    virtual std::function<QCoro::Task<>(std::shared_ptr<Library>)> stagedRecovery() const { return {}; }

    virtual LifetimeJoin lifetimeJoin() const { return LifetimeJoin::AtStart; }
    // Whether the quit waits for flush(), in the feature's place among the others.
    virtual bool flushesAtQuit() const { return false; }
    // Writes what is pending (a run's end, drafts, History edits) before the program quits.
    virtual QCoro::Task<> flush();
    // The quit's time for flush() is up, so that the steps after it keep theirs: work it still
    // waits for that may take long (a stopped recording's transcription) is left for the next
    // launch instead.
    virtual void hurryFlush() {}
    // The machine sleeps, locks or leaves the session: a running recording stops.
    virtual void interrupt() {}
    // What a quit now would lose because it cannot be written, in the user's words; none when
    // everything is written or on its way. Asked before a quit the user started.
    virtual std::optional<QString> unsavedWork() const { return std::nullopt; }
    // Writes at once what waits for its delay (a draft's or a note's throttle, a History edit's)
    // and tries once more what unsavedWork() names, and ends once each write has ended: before
    // a quit the user asked for, which then asks only about what the Library refused (the disk
    // may take writes again since the last try).
    virtual QCoro::Task<> writeUnsavedWork();

    // Whether a run of the feature in History checks off Home's "try a tool" step.
    virtual bool completesTryATool() const { return false; }

    // What a History card shows for one of the feature's entries without text; none for the
    // workspace's own wording.
    virtual std::optional<QString> historyPlaceholder(const HistoryEntry &entry) const {
        Q_UNUSED(entry);
        return std::nullopt;
    }
    // Whether the feature's result view draws a bullet for each list line's "- ", so History's
    // previews of its entries' text (rows, cards, the quick switcher) draw them too.
    virtual bool historyBullets() const { return false; }
    // The body of a History entry page for one of the feature's runs (its titled sections);
    // null for a feature whose runs have none.
    virtual QWidget *createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                         QWidget *parent) {
        Q_UNUSED(detail);
        Q_UNUSED(context);
        Q_UNUSED(parent);
        return nullptr;
    }
    // The titles of those sections, asked when a run becomes a note; none without sections.
    virtual std::optional<EntrySectionLabels> entrySectionLabels() const { return std::nullopt; }
    // The feature's panes of the Settings page.
    virtual QList<SettingsPage> settingsPages() const { return {}; }
    // The feature's commands, for the menus and the quick switcher.
    virtual QList<AppCommand> commands() { return {}; }

signals:
    // The feature wrote to History: every History list reloads.
    void historyWritten();
};

} // namespace velmora
