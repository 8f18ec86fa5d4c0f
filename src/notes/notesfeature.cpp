/*
 * Ties the notes store to the application: its page, its menu commands, its loading and its part
 * in quitting. The feature owns the store for its whole life and passes plain pointers to it into
 * the page's services and the command callbacks, so neither may outlive the feature. setPage() has
 * to come before createPage(), createListToggle() and commands(), which leave out what they have
 * no services for. attach() starts the store's load, and its callback turns note write results
 * into historyWritten. At quit, unsavedWork() words the question, writeUnsavedWork() tries the
 * writes again and flush() makes the last attempt.
 */
#include "notes/notesfeature.h"

#include "core/log.h"
#include "notes/noteblocksender.h"
#include "notes/noteeditorfocus.h"
#include "notes/noteexport.h"
#include "notes/notelisttoggle.h"
#include "notes/noteparagraphmenuitems.h"
#include "notes/notesummary.h"
#include "workspace/appnavigation.h"
#include "workspace/savefailure.h"

#include "notes/noteslog.h"
#include <QCoreApplication>

#include <QPointer>
#include <QStringList>

namespace velmora {

// The store starts out empty here and gets its notes in attach(). Null prompts are replaced by the
// dialog ones, so m_prompts can be dereferenced later without a check.
NotesFeature::NotesFeature(const Defaults &defaults, std::unique_ptr<NoteExportPrompts> prompts, QObject *parent)
    : Feature(parent), m_store(std::make_unique<NotesStore>(defaults)),
      m_prompts(prompts ? std::move(prompts) : std::make_unique<DialogNoteExportPrompts>()) {}

NotesFeature::~NotesFeature() = default;

QString NotesFeature::id() const {
    return QStringLiteral("notes");
}

// Whatever store the caller put into the services is overwritten, so the page and the commands
// work on the same notes.
void NotesFeature::setPage(NotesView::Services page) {
    page.store = m_store.get();
    m_page = std::move(page);
}

std::optional<WorkspacePage> NotesFeature::ownPage() const {
    if (!m_page)
        return std::nullopt;
    return WorkspacePage::notes();
}

QWidget *NotesFeature::createPage(QWidget *parent) {
    if (!m_page)
        return nullptr;
    return new NotesView(*m_page, parent);
}

// The toggle needs a navigation object to be built on, so services without one give no toggle even
// though the page itself can be made.
QWidget *NotesFeature::createListToggle(QWidget *parent) {
    if (!m_page || !m_page->navigation)
        return nullptr;
    return new NoteListToggle(*m_page->navigation, parent);
}

const Logger &NotesFeature::log() const {
    return Log::notes();
}

QCoro::Task<> NotesFeature::attach(std::shared_ptr<Library> library) {
    const QPointer<NotesFeature> self(this);
    // The store keeps this callback and calls it long after attach() has returned, hence the
    // guarded pointer rather than a bare this.
    auto loading = m_store->load(std::move(library), NotesStore::kInterval, NoteSaver::continuousSleep(), [self] {
        if (self)
            emit self->historyWritten();
    });
    co_await std::move(loading);
}

// Builds one paragraph for the quick-start text and one for the notes, either of which may be
// missing; none at all means there is nothing to ask about.
std::optional<QString> NotesFeature::unsavedWork() const {
    QStringList lost;
    const QString quickNote =
        QCoreApplication::translate("Notes", "The text in Quick start on Home", "Quit question: what isn't saved");
    // When the store isn't ready, the reason it gives for that explains the loss. When it is
    // ready, the draft's own failed write is the cause, so the next branch asks for that instead.
    if (m_store->quickNoteUnsaved() && !m_store->state().isReady()) {
        lost.append(QCoreApplication::translate("Notes", "The text in Quick start on Home isn't saved. %1",
                                                "Quit question: the quick-start text; %1 says why")
                        .arg(m_store->unavailableText()));
    } else if (m_store->quickNoteUnsaved()) {
        const std::optional<SaveFailure> failure = m_store->quickNoteFailure();
        lost.append(failure ? failure->quitNote(quickNote) : SaveFailure::quitNote(quickNote, std::nullopt, false, {}));
    }
    if (m_store->saveFailed()) {
        // Named by their titles, so the user knows which text to keep elsewhere.
        const QStringList titles = m_store->unwrittenTitles();
        // Zero is a real case: a deleted note whose deletion failed is no longer in the list, so
        // it has no title, yet saveFailed() is still true. The last branch words that one.
        const int count = int(titles.size());
        QString notes;
        if (count == 1)
            notes = QCoreApplication::translate("Notes", "The text of the note “%1”",
                                                "Quit question: what isn't saved; %1 is the note's title")
                        .arg(titles.constFirst());
        else if (count > 1)
            notes = QCoreApplication::translate("Notes", "The text of %n notes",
                                                "Quit question: what isn't saved, the latest text of that many notes",
                                                count);
        else
            notes = QCoreApplication::translate("Notes", "The latest change to your notes",
                                                "Quit question: what isn't saved, such as a deleted note's deletion");
        const std::optional<SaveFailure> failure = m_store->saveFailure();
        lost.append(failure ? failure->quitNote(notes) : SaveFailure::quitNote(notes, std::nullopt, false, {}));
    }
    if (lost.isEmpty())
        return std::nullopt;
    // Set apart as the question sets apart the other pages' lines.
    return lost.join(QStringLiteral("\n\n"));
}

// Unlike flush(), this leaves the selection alone, so a blank new note the user is looking at
// stays in the list while the failed writes are tried again.
QCoro::Task<> NotesFeature::writeUnsavedWork() {
    auto writing = m_store->writeAgain();
    co_await std::move(writing);
}

QCoro::Task<> NotesFeature::flush() {
    auto flushing = m_store->flush();
    co_await std::move(flushing);
}

// Which commands come back depends on the services set so far, so setPage() has to come first for
// New Note and the Format items to appear. The titles are functions, so the text is produced when
// it is asked for.
QList<AppCommand> NotesFeature::commands() {
    AppCommand exportAll;
    exportAll.id = QStringLiteral("notes.exportAll");
    exportAll.menu = AppCommand::Menu::File;
    exportAll.title = &NoteExport::menuTitle;
    // Plain pointers are captured, so the commands can be used only while this feature is alive.
    NotesStore *store = m_store.get();
    NoteExportPrompts *prompts = m_prompts.get();
    exportAll.run = [store, prompts] { NoteExport::exportAll(*store, *prompts); };
    exportAll.enabled = [store] { return NoteExport::canExport(*store); };
    QList<AppCommand> commands;
    if (m_page && m_page->navigation) {
        AppCommand newNote;
        newNote.id = QStringLiteral("notes.newNote");
        newNote.menu = AppCommand::Menu::File;
        newNote.title = &NoteSummary::newNoteTitle;
        newNote.shortcut = QKeySequence::New;
        AppNavigation *navigation = m_page->navigation;
        // Where nothing new can be saved, the Notes page says why.
        newNote.run = [store, navigation] {
            // Checked here as well as in enabled, because run may be called without enabled having
            // been asked just before.
            if (!store->state().isLoading())
                navigation->newNote();
        };
        newNote.enabled = [store] { return !store->state().isLoading(); };
        commands.append(newNote);
    }
    commands.append(exportAll);
    if (m_page && m_page->focus)
        commands.append(formatCommands(*m_page->focus));
    return commands;
}

// The callbacks keep a pointer to focus, so it has to outlive the returned commands.
QList<AppCommand> NotesFeature::formatCommands(NoteEditorFocus &focus) {
    // Every item works only while a note editor has the keyboard focus, keys included.
    NoteEditorFocus *editor = &focus;
    const auto focused = [editor] { return editor->isFocused(); };
    QList<AppCommand> commands;
    const auto add = [&](QString id, std::function<QString()> title, QKeySequence key, std::function<void()> run,
                         bool separatorBefore) {
        AppCommand command;
        command.id = std::move(id);
        command.menu = AppCommand::Menu::Format;
        command.title = std::move(title);
        command.shortcut = std::move(key);
        // The focus can move between the moment the item was enabled and the moment it runs, so it
        // is tested again before anything is sent.
        command.run = [focused, run = std::move(run)] {
            if (focused())
                run();
        };
        command.enabled = focused;
        command.separatorBefore = separatorBefore;
        commands.append(command);
    };
    add(
        QStringLiteral("notes.format.bold"),
        [] { return QCoreApplication::translate("Notes", "Bold", "Format menu item"); }, {},
        [editor] { NoteBlockSender::sendEmphasis(*editor, false); }, false);
    add(
        QStringLiteral("notes.format.italic"),
        [] { return QCoreApplication::translate("Notes", "Italic", "Format menu item"); },
        QKeySequence(Qt::CTRL | Qt::Key_I), [editor] { NoteBlockSender::sendEmphasis(*editor, true); }, false);
    using Block = NoteBlockFormatting::Block;
    for (const Block block : NoteBlockFormatting::allBlocks()) {
        // These two blocks open a new group in the menu, so a separator goes before each of them.
        const bool first = block == Block::Title || block == Block::BulletedList;
        add(
            QStringLiteral("notes.format.block%1").arg(int(block)),
            [block] { return NoteParagraphMenuItems::title(block); }, NoteParagraphMenuItems::shortcut(block),
            [editor, block] { NoteBlockSender::send(*editor, block); }, first);
    }
    // A divider is no paragraph style, so it goes to the sender as an empty block.
    add(
        QStringLiteral("notes.format.divider"), &NoteParagraphMenuItems::dividerTitle, {},
        [editor] { NoteBlockSender::send(*editor, std::nullopt); }, true);
    return commands;
}

} // namespace velmora
