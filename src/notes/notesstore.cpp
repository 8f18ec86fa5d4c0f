/*
 * Keeps the notes in memory, applies edits there at once and leaves the writing to a NoteSaver,
 * while the quick note goes to a draft store of its own. load() comes first: it reads the notes,
 * and makes the saver and the draft only when the Library takes writes. m_stored tells notes with
 * a row or a queued write from blank ones that exist only in the list, which decides whether a
 * removal needs a deletion. The saver's callbacks feed the failure state and settle a quick save.
 * Search works on folded text, cached per note and prepared in slices between event loop turns.
 */
#include "notes/notesstore.h"

#include <algorithm>
#include <utility>

#include "core/continuousclock.h"
#include "core/defaults.h"
#include "core/log.h"
#include "notes/noteslog.h"
#include "notes/notessettings.h"
#include "notes/notesummary.h"
#include "workspace/librarynotice.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmora {

NotesStore::NotesStore(const Defaults &defaults, QObject *parent)
    : QObject(parent), m_searchText(defaults.get(kNoteQuery)) {}

NotesStore::~NotesStore() = default;

// Like the setters below, this emits only on a real change, so callers may set the same value
// again freely.
void NotesStore::setState(const State &state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

// Changes to the list go through here, as a whole new list, so that the warm-up and the listeners
// see them. Callers copy m_notes, change the copy and hand it over.
void NotesStore::setNotes(QList<LibraryNote> notes) {
    if (m_notes == notes)
        return;
    m_notes = std::move(notes);
    // The warm-up looks at the list afresh, and gives up a note whose text changed meanwhile.
    m_warmNext = 0;
    if (m_warming) {
        // Comparing buffer pointers is enough: m_warming shares the text's buffer and keeps it
        // alive, so an equal address and size mean the same text without comparing characters.
        const bool same = std::any_of(m_notes.cbegin(), m_notes.cend(), [&](const LibraryNote &note) {
            return note.id == m_warming->id && note.text.constData() == m_warming->text.constData() &&
                   note.text.size() == m_warming->text.size();
        });
        if (!same)
            m_warming.reset();
    }
    emit notesChanged();
}

void NotesStore::setSelectedID(const std::optional<QUuid> &id) {
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
}

void NotesStore::setSaveFailed(bool failed) {
    if (m_saveFailed == failed)
        return;
    m_saveFailed = failed;
    emit saveFailedChanged();
}

// The saver calls onResult before onNoteResult, so saveFailed is already true when the cause
// arrives. Without the second signal below, listeners would keep showing the failure without its
// reason.
void NotesStore::setRefusal(std::optional<Library::UnavailableReason> refusal) {
    if (m_refusal == refusal)
        return;
    m_refusal = refusal;
    // The pages name the cause of the latest try.
    if (m_saveFailed)
        emit saveFailedChanged();
}

// m_library does not own the Library. Once it is gone there is nothing to describe, and callers
// get none and use their general wording.
std::optional<SaveFailure> NotesStore::saveFailure() const {
    const std::shared_ptr<Library> library = m_library.lock();
    return library ? SaveFailure::of(*library, m_refusal) : std::nullopt;
}

std::optional<SaveFailure> NotesStore::quickNoteFailure() const {
    const std::shared_ptr<Library> library = m_library.lock();
    if (!library || !m_quickNoteDraft)
        return std::nullopt;
    return SaveFailure::of(*library, m_quickNoteDraft->refusal());
}

void NotesStore::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void NotesStore::setQuickNote(const QString &text) {
    if (m_quickNote == text)
        return;
    m_quickNote = text;
    followQuickNote();
    emit quickNoteChanged();
}

// Passes the quick note on to its draft: blank text clears the draft, other text schedules a
// write. Before load() has installed the draft this does nothing; the text waits in m_quickNote
// and load() calls this again.
void NotesStore::followQuickNote() {
    if (!m_quickNoteDraft)
        return;
    if (NoteSummary::isBlank(m_quickNote))
        m_quickNoteDraft->clear();
    else
        m_quickNoteDraft->schedule(QuickNoteDraft{m_quickNote});
}

QString NotesStore::noticeText() const {
    const std::shared_ptr<Library> library = m_library.lock();
    return library ? LibraryNotice::withDetails(unavailableText(), *library) : unavailableText();
}

// Words the state for the user. Read-only means the notes can still be seen, so those texts say
// that nothing new can be saved; the switch further down covers a Library that gave no notes at
// all.
QString NotesStore::unavailableText() const {
    if (m_state.isReadOnly()) {
        if (m_state.reason() == Library::UnavailableReason::Damaged)
            return QCoreApplication::translate(
                       "Notes",
                       "The Library in %1 is damaged, so nothing new can be saved. These are the notes that can still "
                       "be read. Keep a copy of that folder. To go back to a good copy of the Library, quit Velmora "
                       "and put it in place of Library.sqlite; to start a new Library, quit Velmora and move "
                       "Library.sqlite out of the folder.",
                       "Notes page when the library file is damaged but partly readable; %1 is the folder")
                .arg(m_libraryFolder);
        // A folder that takes files while the Library's own files refuse writes needs different
        // advice, so the file check goes first and the folder text is the fallback. Both values go
        // into one arg() call, which replaces them in a single pass, so a folder name containing
        // %2 is left as it is.
        if (const QString files = SaveFailure::refusingFiles(m_libraryFolder); !files.isEmpty())
            return QCoreApplication::translate("Notes",
                                               "Nothing new can be saved: Velmora can't write to its files in %1 (%2). "
                                               "Make them writable, then restart Velmora.",
                                               "Notes page when the library's files can't be written while its folder "
                                               "takes files, but the notes can be read; %1 is the folder, %2 the "
                                               "files' names")
                .arg(m_libraryFolder, files);
        return QCoreApplication::translate("Notes",
                                           "Nothing new can be saved: Velmora can't write to its folder %1. Make the "
                                           "folder writable, then restart Velmora.",
                                           "Notes page when the library folder can't be written but the notes can be "
                                           "read; %1 is the folder")
            .arg(m_libraryFolder);
    }
    // Cases that return nothing here, and a state without a reason, end at the general text below
    // the switch.
    switch (m_state.reason().value_or(Library::UnavailableReason::Other)) {
    case Library::UnavailableReason::NewerVersion:
        return QCoreApplication::translate("Notes", "Notes can't be opened. Update Velmora to open them.",
                                           "Notes page when the library was created by a newer app version");
    case Library::UnavailableReason::Damaged:
        return QCoreApplication::translate("Notes",
                                           "Notes can't be opened: the Library in %1 is damaged. Keep a copy of that "
                                           "folder. To go back to a good copy of the Library, quit Velmora and put it "
                                           "in place of Library.sqlite; to start a new Library, quit Velmora and move "
                                           "Library.sqlite out of the folder.",
                                           "Notes page when the library file is damaged and no note can be read; %1 "
                                           "is the folder")
            .arg(m_libraryFolder);
    case Library::UnavailableReason::DiskFull:
        return QCoreApplication::translate("Notes",
                                           "Notes can't be opened: the disk holding %1 is full. Free up space there, "
                                           "then restart Velmora.",
                                           "Notes page when the library can't open because the disk is full; %1 is "
                                           "the folder")
            .arg(m_libraryFolder);
    case Library::UnavailableReason::NotWritable:
        if (const QString files = SaveFailure::refusingFiles(m_libraryFolder); !files.isEmpty())
            return QCoreApplication::translate("Notes",
                                               "Notes aren't being saved: Velmora can't write to its files in %1 (%2). "
                                               "Make them writable, then restart Velmora.",
                                               "Notes page when the library's files can't be written while its folder "
                                               "takes files; %1 is the folder, %2 the files' names")
                .arg(m_libraryFolder, files);
        return QCoreApplication::translate("Notes",
                                           "Notes aren't being saved: Velmora can't write to its folder %1. Make "
                                           "the folder writable, then restart Velmora.",
                                           "Notes page when the library folder can't be written; %1 is the folder")
            .arg(m_libraryFolder);
    case Library::UnavailableReason::InUse:
        return QCoreApplication::translate("Notes",
                                           "Notes can't be opened: another program, or another copy of Velmora, has "
                                           "the Library in %1 open. Quit it, then restart Velmora.",
                                           "Notes page when another program holds the library file; %1 is the folder")
            .arg(m_libraryFolder);
    case Library::UnavailableReason::Other: break;
    }
    return QCoreApplication::translate("Notes", "Notes can't be opened. Restart Velmora to try again.",
                                       "Notes page when the library can't open for an unknown reason");
}

// Reads the notes and sets the state: unavailable when none can be read, read-only when they can
// be shown but not changed, ready otherwise. Each wait may outlive the store, so self is checked
// after it before any member is touched. The library parameter lives in the coroutine and stays
// valid throughout. The changed callback runs after the saver's results and may be empty.
QCoro::Task<> NotesStore::load(std::shared_ptr<Library> library, std::chrono::milliseconds interval,
                               NoteSaver::Sleep sleep, std::function<void()> changed) {
    const QPointer<NotesStore> self(this);
    m_libraryFolder = QDir::toNativeSeparators(library->root());
    m_library = library;
    const auto unavailableReason = [&library] {
        return library->status().reason().value_or(Library::UnavailableReason::Other);
    };
    if (!library->isReadable()) {
        setState(State::unavailable(unavailableReason()));
        co_return;
    }
    const auto started = ContinuousClock::now();
    QList<LibraryNote> loaded;
    bool failed = false;
    try {
        auto reading = library->read([](SQLite::Database &db) { return LibraryNote::fetchOrdered(db); });
        loaded = co_await std::move(reading);
    } catch (...) {
        Log::notes().error("Load failed: %{public}s", {Log::errorCode(std::current_exception())});
        failed = true;
    }
    if (!self)
        co_return;
    // Failure alone does not end the load. If the Library now reports damage, a second, more
    // forgiving read is tried; any other reason makes the notes unavailable. Should the second
    // read fail too, the list stays empty and the load still goes on to the read-only state below.
    if (failed) {
        // A damaged file still gives what can be read of it.
        if (library->status().reason() != Library::UnavailableReason::Damaged) {
            setState(State::unavailable(unavailableReason()));
            co_return;
        }
        auto salvaging = library->read([](SQLite::Database &db) { return LibraryNote::fetchReadable(db); });
        try {
            loaded = co_await std::move(salvaging);
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
        Log::notes().notice("Read %{public}ld notes of a damaged Library", {qint64(loaded.size())});
    }
    const qint64 elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(ContinuousClock::now() - started).count();
    const qint64 count = loaded.size();
    // Anything made before load (nothing can be: the store is not ready) stays out of the way.
    for (const LibraryNote &note : loaded)
        m_stored.insert(note.id);
    setNotes(std::move(loaded));
    Log::notes().notice("Loaded %{public}ld notes in %{public}ld ms", {count, elapsed});
    // Replaced by a function that does nothing when empty, so the saver's callback can call it
    // unchecked.
    m_changed = changed ? std::move(changed) : [] {};
    // Shown, but nothing new can be saved: no saver and no draft.
    if (!library->status().isReady()) {
        setState(State::readOnly(unavailableReason()));
        co_return;
    }

    // The store is the saver's parent and deletes it. Its existence also serves as the sign that
    // edits can be written: update(), create() and leaveSelectedNote() test for it.
    m_saver = new NoteSaver(NoteSaver::libraryWrites(library), interval, sleep, this);
    const QPointer<NotesStore> store(this);
    m_saver->onResult = [store, library = std::weak_ptr<Library>(library)](bool ok) {
        if (!store)
            return;
        // After a success, ok is true only when no note is failing any more. A write that succeeds
        // beside a note still failing arrives here as false and so keeps the refusal.
        if (ok)
            store->setRefusal(std::nullopt);
        store->setSaveFailed(!ok);
        // A file found damaged takes no more writes: the page says so instead of retrying.
        if (const std::shared_ptr<Library> opened = library.lock();
            !ok && opened && opened->status().reason() == Library::UnavailableReason::Damaged)
            store->setState(State::readOnly(Library::UnavailableReason::Damaged));
        store->m_changed();
    };
    m_saver->onNoteResult = [store, library = std::weak_ptr<Library>(library)](const QUuid &id,
                                                                               const std::exception_ptr &error) {
        if (!store)
            return;
        // The cause of the latest failed try is kept until the notes are written: a write of other
        // work that fits on a full disk may take the Library's own away meanwhile.
        if (const std::shared_ptr<Library> opened = library.lock(); opened && error) {
            // An error that the Library doesn't count as a refusal leaves the earlier cause in
            // place.
            if (const std::optional<Library::UnavailableReason> refused = opened->refusalOf(error))
                store->setRefusal(refused);
        }
        // Comes after the refusal is set, so whoever hears quickNoteSaved(false) can already read
        // why.
        store->noteWriteEnded(id, !error);
    };

    auto draft =
        std::make_unique<DraftStore<QuickNoteDraft>>(library, QString::fromLatin1(QuickNoteDraft::kTool), sleep);
    // Whether the quick note counts as unsaved depends on the draft's failure and its cause, so
    // both signals are passed on as one.
    connect(draft.get(), &DraftStoreBase::saveFailedChanged, this, &NotesStore::quickNoteUnsavedChanged);
    connect(draft.get(), &DraftStoreBase::refusalChanged, this, &NotesStore::quickNoteUnsavedChanged);
    std::optional<QString> restored;
    if (m_quickNote.isEmpty()) {
        // The draft is still a local variable during this read. Text set meanwhile therefore stays
        // in m_quickNote and cannot overwrite the stored draft before it has been read.
        auto loading = draft->load();
        const std::optional<QuickNoteDraft> saved = co_await std::move(loading);
        if (!self)
            co_return;
        // Typed while the draft was read: what the user typed wins.
        if (saved && m_quickNote.isEmpty()) {
            // m_quickNoteDraft is not set yet, so this does not schedule a write of the text just
            // read. Remembering it in restored keeps the check below from doing so either.
            setQuickNote(saved->text);
            restored = saved->text;
        }
    }
    m_quickNoteDraft = std::move(draft);
    // Text typed before the Library was ready replaces the older draft, so a quit keeps it.
    if (!m_quickNote.isEmpty() && m_quickNote != restored)
        followQuickNote();
    // The draft's read may have found the file damaged.
    setState(library->status().isReady() ? State::ready() : State::readOnly(unavailableReason()));
    // Connected last, so the handlers run only once the notes, the saver and the state are in
    // place.
    connect(&library->events(), &LibraryEvents::written, this, &NotesStore::libraryWritten);
    // So may any later read or the check of the whole file: the page says so instead of writing.
    connect(&library->events(), &LibraryEvents::damaged, this, [this] {
        if (m_state.isReady())
            setState(State::readOnly(Library::UnavailableReason::Damaged));
    });
    scheduleWarmSearch();
}

// However many callers ask within one turn of the event loop, one pass is queued. The zero timer
// lets waiting events go first and is dropped if the store is destroyed.
void NotesStore::scheduleWarmSearch() {
    if (m_warmScheduled)
        return;
    m_warmScheduled = true;
    QTimer::singleShot(0, this, &NotesStore::warmSearch);
}

// Hands out up to wanted characters of the folding allowed in this turn of the event loop, and the
// first call of a turn queues the refill. With 100 left, asking for 250 gives 100 and leaves 0,
// and the next call gets 0 until the refill runs. The warm-up and warmSearched() draw on the same
// budget, so together they stay within it.
qsizetype NotesStore::takeFoldBudget(qsizetype wanted) {
    if (!m_foldBudgetTaken) {
        m_foldBudgetTaken = true;
        QTimer::singleShot(0, this, [this] {
            m_foldBudget = kFoldSlice;
            m_foldBudgetTaken = false;
        });
    }
    const qsizetype taken = std::min(wanted, m_foldBudget);
    m_foldBudget -= taken;
    return taken;
}

namespace {

// Where a piece of the text to fold may end at or before `limit` (after `start`): before a
// character that normalisation never joins to the one before it, so the pieces fold to what the
// whole text folds to. Past the limit only where no such place is found before it.
qsizetype pieceEnd(const QString &text, qsizetype start, qsizetype limit) {
    // For “e”, U+0301, “x” with start 0 and limit 1, position 1 holds a combining accent and is
    // refused. Nothing earlier is left to try, so the search goes forward and returns 2, keeping
    // the accent with its letter.
    if (limit >= text.size())
        return text.size();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    const auto boundary = [&](qsizetype at) {
        const QChar c = text.at(at);
        // A cut here would split a surrogate pair, and neither half could be folded as the
        // character it belongs to.
        if (c.isLowSurrogate())
            return false;
        // Without the normaliser, folded() leaves the text undecomposed, so any place outside a
        // surrogate pair will do.
        if (U_FAILURE(status))
            return true;
        const char32_t code = c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()
                                  ? QChar::surrogateToUcs4(c, text.at(at + 1))
                                  : c.unicode();
        return bool(nfd->hasBoundaryBefore(UChar32(code)));
    };
    for (qsizetype at = limit; at > start; --at) {
        if (boundary(at))
            return at;
    }
    qsizetype at = limit;
    while (at < text.size() && !boundary(at))
        ++at;
    return at;
}

} // namespace

// Folds the notes that aren't in the cache yet, one piece at a time, until the turn's budget is
// used up; then it queues itself and carries on from m_warming. A long note can thus take many
// turns, and its result enters the cache only once it is complete.
void NotesStore::warmSearch() {
    m_warmScheduled = false;
    for (;;) {
        if (!m_warming) {
            while (m_warmNext < m_notes.size() && isWarm(m_notes.at(m_warmNext)))
                ++m_warmNext;
            if (m_warmNext >= m_notes.size()) {
                // The flag is set by a finished fold or by a search that had to wait. Clearing it
                // here means a run of warming ends in at most one signal, and a list that was
                // already warm ends quietly.
                if (std::exchange(m_warmAnnounced, false))
                    emit searchWarmed();
                return;
            }
            const LibraryNote &note = m_notes.at(m_warmNext);
            // The copy shares the note's buffer, which is what lets setNotes() and isWarm()
            // recognise the text by its address.
            m_warming = Warming{note.id, note.text, 0, {}, {}};
        }
        Warming &warming = *m_warming;
        const qsizetype rest = warming.text.size() - warming.at;
        const qsizetype budget = takeFoldBudget(rest);
        // An empty note also gets a budget of 0 but needs none, so it passes through and is
        // cached.
        if (rest > 0 && budget == 0) {
            scheduleWarmSearch();
            return;
        }
        const qsizetype end = pieceEnd(warming.text, warming.at, warming.at + budget);
        // A full slice is let through even when it runs over, or a text with no place to cut
        // within a slice would never get done. With less than a slice the budget is handed back
        // and the next turn tries with more.
        if (end > warming.at + budget && budget < kFoldSlice) {
            // No place to cut within what is left of this turn's share: the next turn's.
            m_foldBudget += budget;
            scheduleWarmSearch();
            return;
        }
        // Settles the difference between what was taken and what was used. With 100 taken and a
        // cut at 97, 3 go back; with a cut at 105, 5 more are charged, but never below 0.
        m_foldBudget = std::max<qsizetype>(0, m_foldBudget + warming.at + budget - end);
        const QString piece = folded(QStringView(warming.text).sliced(warming.at, end - warming.at));
        // The bits of the pieces are combined with OR, which gives the same set as one pass over
        // the whole folded text.
        const Searched::Units units = Searched::unitsOf(piece);
        for (std::size_t i = 0; i < units.size(); ++i)
            warming.units[i] |= units[i];
        warming.folded += piece;
        // Counts characters of the source text; folding may change the length.
        m_foldedCharacters += end - warming.at;
        warming.at = end;
        if (warming.at < warming.text.size())
            continue;
        Folded &cached = m_folded[warming.id];
        cached.text = warming.text;
        cached.searched = {std::move(warming.folded), NoteSummary::hasTitle(warming.text), warming.units};
        m_warming.reset();
        m_warmAnnounced = true;
    }
}

// The cache holds its own reference to the text, so the buffer can't be freed and its address
// reused for other text. An edited note has another buffer and counts as cold.
bool NotesStore::isWarm(const LibraryNote &note) const {
    const auto it = m_folded.constFind(note.id);
    return it != m_folded.cend() && it->text.constData() == note.text.constData() &&
           it->text.size() == note.text.size();
}

bool NotesStore::isSearchWarm() const {
    return std::all_of(m_notes.cbegin(), m_notes.cend(), [this](const LibraryNote &note) { return isWarm(note); });
}

// Gives the folded form without holding up the caller, or none when the note has to wait its turn.
// After none, the caller can ask again on searchWarmed.
std::optional<NotesStore::Searched> NotesStore::warmSearched(const LibraryNote &note) {
    if (isWarm(note))
        return m_folded.value(note.id).searched;
    // A short note is folded at once, so a search beside an edited one waits for nothing.
    if (note.text.size() <= m_foldBudget) {
        // Charged before the fold, so several short notes in one turn can't add up to more than
        // the budget.
        takeFoldBudget(note.text.size());
        return searched(note);
    }
    // The index only moves forward during a pass, so it is set back in case this note lies behind
    // it. The flag makes sure the waiting caller hears searchWarmed even if another call folds the
    // note first.
    m_warmNext = 0;
    m_warmAnnounced = true;
    scheduleWarmSearch();
    return std::nullopt;
}

// Sets one of 256 bits for each UTF-16 unit, chosen by its low eight bits. “a” is 97, which gives
// word 1 and bit 33. U+0161 is 353 and lands on the same bit, so units 256 apart can't be told
// apart.
NotesStore::Searched::Units NotesStore::Searched::unitsOf(QStringView text) {
    Units units{};
    for (const QChar c : text)
        units[(c.unicode() >> 6) & 3] |= quint64(1) << (c.unicode() & 63);
    return units;
}

// A quick test before a real search. False proves that some unit of the term is missing from the
// text; true only means the term may be there, since different units share bits and their order
// isn't kept.
bool NotesStore::Searched::mayHold(const Units &term) const {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if ((units[i] & term[i]) != term[i])
            return false;
    }
    return true;
}

// Folds the whole note at once if the cache doesn't have it, whatever the budget says. The
// reference points into m_folded, so use it before anything changes that cache.
const NotesStore::Searched &NotesStore::searched(const LibraryNote &note) const {
    Folded &cached = m_folded[note.id];
    // The same shared buffer is the same text: no need to fold it again.
    if (cached.text.constData() != note.text.constData() || cached.text.size() != note.text.size()) {
        cached.text = note.text;
        m_foldedCharacters += note.text.size();
        QString text = folded(note.text);
        const Searched::Units units = Searched::unitsOf(text);
        cached.searched = {std::move(text), NoteSummary::hasTitle(note.text), units};
    }
    return cached.searched;
}

// A state with a reason means there is no way to keep the text; otherwise it counts as unsaved
// only once the draft's write has failed. Blank text is nothing to lose.
bool NotesStore::quickNoteUnsaved() const {
    if (NoteSummary::isBlank(m_quickNote))
        return false;
    return m_state.reason() || quickNoteSaveFailed();
}

bool NotesStore::quickNoteSaveFailed() const {
    return m_quickNoteDraft && m_quickNoteDraft->saveFailed() && !NoteSummary::isBlank(m_quickNote);
}

// Goes through the list rather than the failing ids, so the titles follow the list's order and a
// failed deletion, whose note has left the list, adds nothing.
QStringList NotesStore::unwrittenTitles() const {
    QStringList titles;
    if (!m_saver)
        return titles;
    const QList<QUuid> failing = m_saver->failing();
    for (const LibraryNote &note : m_notes) {
        if (failing.contains(note.id))
            titles.append(NoteSummary::title(note.text));
    }
    return titles;
}

// Tries the notes first and then the quick note's draft. The store may go away during the first
// wait, so self is checked before the draft is reached.
QCoro::Task<> NotesStore::writeAgain() {
    const QPointer<NotesStore> self(this);
    if (m_saver) {
        auto flushing = m_saver->flush();
        co_await std::move(flushing);
    }
    if (self && m_quickNoteDraft) {
        auto flushing = m_quickNoteDraft->flush();
        co_await std::move(flushing);
    }
}

QCoro::Task<> NotesStore::flush() {
    const QPointer<NotesStore> self(this);
    // Nothing can keep it: say so where a quit without a question (a signal, a log-out) leaves
    // a trace.
    if (quickNoteUnsaved() && m_state.reason())
        Log::notes().error("Quick note lost at quit: %{public}s", {toString(*m_state.reason())});
    // Before the writes, so that a blank note that was never stored is gone and the waiting edit
    // is queued.
    leaveSelectedNote();
    auto writing = writeAgain();
    co_await std::move(writing);
    // Checked only after the last attempt, since a draft that failed earlier may have been written
    // by it.
    if (self && m_quickNoteDraft && quickNoteUnsaved())
        Log::notes().error("Quick note lost at quit: draftNotSaved");
}

std::optional<LibraryNote> NotesStore::selectedNote() const {
    if (!m_selectedID)
        return std::nullopt;
    for (const LibraryNote &note : m_notes)
        if (note.id == *m_selectedID)
            return note;
    return std::nullopt;
}

// Makes text comparable regardless of case and accents: it is decomposed, its non-spacing marks
// are dropped and the rest is case-folded. “Élan” becomes “elan”. The length can change, “ß”
// becoming “ss”, so positions in the result don't match those in the source.
QString NotesStore::folded(QStringView text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    // This form of the constructor refers to the caller's characters without copying them, so the
    // view has to stay valid until the function returns.
    const icu::UnicodeString source(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
    if (U_FAILURE(status))
        decomposed = source;
    icu::UnicodeString bare;
    // Reserves room for the whole text and then sets the length back to 0, so the appends below
    // needn't grow the buffer.
    bare.getBuffer(decomposed.length());
    bare.releaseBuffer(0);
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        // A character outside the basic plane takes two units, so the step depends on the
        // character.
        i += U16_LENGTH(c);
    }
    bare.foldCase();
    return QString(reinterpret_cast<const QChar *>(bare.getBuffer()), bare.length());
}

QList<LibraryNote> NotesStore::filteredNotes() const {
    const QString query = m_searchText.trimmed();
    if (query.isEmpty())
        return m_notes;
    // The query is folded the same way as the notes, so “CAFÉ” finds “cafe” and the other way
    // round.
    const QString needle = folded(query);
    QList<LibraryNote> out;
    for (const LibraryNote &note : m_notes)
        if (foldedText(note).contains(needle))
            out.append(note);
    return out;
}

// The old note is left first, because leaveSelectedNote() works on m_selectedID. If that removes a
// blank note, the selection moves briefly to a neighbour before the requested id is set.
void NotesStore::select(const std::optional<QUuid> &id) {
    if (id == m_selectedID)
        return;
    leaveSelectedNote();
    setSelectedID(id);
}

// Drops the selected note if it is blank and was never stored, and queues the waiting edit now
// instead of at the end of its interval. A stored note the user has emptied stays, as it still has
// a row.
void NotesStore::leaveSelectedNote() {
    if (const std::optional<LibraryNote> note = selectedNote();
        note && NoteSummary::isBlank(note->text) && !m_stored.contains(note->id))
        remove(note->id);
    if (m_saver)
        m_saver->saveNow();
}

bool NotesStore::containsNote(const QUuid &id) const {
    return std::any_of(m_notes.cbegin(), m_notes.cend(), [&](const LibraryNote &n) { return n.id == id; });
}

// Unlike containsNote(), this asks whether the note is visible under the current search.
bool NotesStore::listsNote(const QUuid &id) const {
    const QList<LibraryNote> listed = filteredNotes();
    return std::any_of(listed.cbegin(), listed.cend(), [&](const LibraryNote &n) { return n.id == id; });
}

// Adds a blank note to the list and selects it. Nothing is written until update() brings its first
// text. The search is cleared first, since a blank note would match no search and stay hidden.
void NotesStore::newNote() {
    if (!m_state.isReady())
        return;
    setSearchText(QString());
    // A blank, unstored note that is already selected serves as the new one, so repeated calls
    // don't pile up empty notes.
    if (const std::optional<LibraryNote> note = selectedNote();
        note && NoteSummary::isBlank(note->text) && !m_stored.contains(note->id))
        return;
    const QDateTime now = libraryNow();
    const LibraryNote note{QUuid::createUuid(), QString(), now, now};
    QList<LibraryNote> notes = m_notes;
    notes.prepend(note);
    setNotes(std::move(notes));
    select(note.id);
}

std::optional<QUuid> NotesStore::create(const QString &text) {
    return create(text, QUuid::createUuid());
}

// Adds a finished note and queues its write at once. None is returned for blank text or when
// nothing can be saved. An id means that the write is queued, not that it has succeeded.
std::optional<QUuid> NotesStore::create(const QString &text, const QUuid &id) {
    if (!m_state.isReady() || !m_saver || NoteSummary::isBlank(text))
        return std::nullopt;
    const QDateTime now = libraryNow();
    const LibraryNote note{id, text, now, now};
    QList<LibraryNote> notes = m_notes;
    notes.prepend(note);
    m_stored.insert(note.id);
    setNotes(std::move(notes));
    // schedule() first queues another note's waiting edit, if there is one, so that edit keeps its
    // place ahead; saveNow() then skips the interval for this note.
    m_saver->schedule(note);
    m_saver->saveNow();
    Log::notes().notice("Created");
    return note.id;
}

// Turns the quick note into a real note, one at a time: a second call while one is under way
// returns false. True means only that the write was queued; the outcome comes later through
// quickNoteSaved.
bool NotesStore::saveQuickNote(const QString &noteText) {
    if (m_quickSave)
        return false;
    // Known as on its way before anyone hears of the note.
    const QUuid id = QUuid::createUuid();
    // Keeps the box's text and the note's text apart, since the first decides whether the box may
    // be emptied and the second whether the note was edited meanwhile.
    m_quickSave = QuickSave{id, m_quickNote, noteText};
    if (create(noteText, id))
        return true;
    m_quickSave.reset();
    return false;
}

// Settles the quick save on the first outcome of its write; results for other notes, and later
// retries of this one, are ignored.
void NotesStore::noteWriteEnded(const QUuid &id, bool written) {
    if (!m_quickSave || m_quickSave->id != id)
        return;
    // Cleared before any signal goes out, so a listener can start the next quick save right away.
    const QuickSave save = *std::exchange(m_quickSave, std::nullopt);
    if (written) {
        // Text typed into the box meanwhile is the user's next note: it stays.
        if (m_quickNote == save.quickNote)
            setQuickNote(QString());
        emit quickNoteSaved(true);
        return;
    }
    // Nothing reached the disk: the text stays where the user typed it, and the note goes
    // rather than wait in the list as a copy of it, or be written later beside the box's text.
    const bool unchanged = std::any_of(m_notes.cbegin(), m_notes.cend(), [&](const LibraryNote &note) {
        return note.id == id && note.text == save.noteText;
    });
    // A note edited since then is kept, and the saver goes on trying to write it. An unchanged one
    // is taken out without remove(), which would queue a deletion for a row that was never
    // written.
    if (unchanged) {
        takeOut(id);
        m_stored.remove(id);
        m_saver->drop(id);
        // The saver has already reported this failure and set the flag. With the note dropped, the
        // flag depends on the others: it clears if none is failing and stays if one still is.
        setSaveFailed(!m_saver->failing().isEmpty());
    }
    emit quickNoteSaved(false);
}

// Replaces a note's text, stamps the time and moves the note to the front of the list. An unknown
// id or unchanged text does nothing, so merely opening a note doesn't reorder the list.
void NotesStore::update(const QUuid &id, const QString &text) {
    if (!m_saver)
        return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_notes.size(); ++i)
        if (m_notes.at(i).id == id) {
            at = i;
            break;
        }
    if (at < 0 || m_notes.at(at).text == text)
        return;
    QList<LibraryNote> notes = m_notes;
    LibraryNote note = notes.takeAt(at);
    note.text = text;
    note.updatedAt = libraryNow();
    notes.prepend(note);
    setNotes(std::move(notes));
    m_saver->schedule(note);
    // The first text of a note made by newNote() is queued at once instead of waiting for the
    // interval. From here on the note counts as stored, so emptying it no longer makes it vanish
    // and removing it queues a deletion.
    const bool first = !m_stored.contains(id);
    m_stored.insert(id);
    if (first) {
        m_saver->saveNow();
        Log::notes().notice("Created");
    }
}

void NotesStore::remove(const QUuid &id) {
    takeOut(id);
    // True only if the note was stored; a blank one that never left memory needs no deletion.
    if (m_stored.remove(id)) {
        if (m_saver)
            m_saver->remove(id);
        Log::notes().notice("Deleted");
    }
}

// Takes a note out of memory only; deletions on disk are up to the caller. If it was selected, the
// selection moves to the next visible note, else to the previous one, else to none. With A, B, C
// shown, taking out B selects C, and taking out C selects B.
void NotesStore::takeOut(const QUuid &id) {
    if (m_selectedID == id) {
        // Looked up before the note leaves the list, because its neighbours are found from its own
        // position. If the search hides the note, no neighbour is found and the selection becomes
        // empty.
        const QList<LibraryNote> visible = filteredNotes();
        std::optional<QUuid> next;
        for (qsizetype i = 0; i < visible.size(); ++i) {
            if (visible.at(i).id != id)
                continue;
            if (i + 1 < visible.size())
                next = visible.at(i + 1).id;
            else if (i > 0)
                next = visible.at(i - 1).id;
            break;
        }
        // Set directly, since select() would first leave the note being taken out, and for a blank
        // unstored one that would call remove() again without end.
        setSelectedID(next);
    }
    QList<LibraryNote> notes = m_notes;
    notes.removeIf([&](const LibraryNote &note) { return note.id == id; });
    setNotes(std::move(notes));
    // Frees the cached folded text, which would otherwise stay for as long as the store does.
    m_folded.remove(id);
}

} // namespace velmora
