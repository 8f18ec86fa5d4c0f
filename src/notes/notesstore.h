#pragma once

// Every note while Velmora runs, loaded once from the Library, with the selection, the note
// list's search, the Home page's quick-start text (kept as a draft) and whether saving fails.
// The store never writes a note row itself: edits, first saves and deletions go through the
// NoteSaver, which reports each outcome back. Built once by the composition root; its work is
// drained by flush() at quit.

#include "library/draftstore.h"
#include "library/library.h"
#include "notes/notesaver.h"
#include "notes/quicknotedraft.h"
#include "workspace/savefailure.h"
#include "workspace/workspacenotes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class Defaults;

class NotesStore : public QObject, public WorkspaceNotes {
    Q_OBJECT
public:
    class State {
    public:
        static State loading() { return State(Kind::Loading); }
        static State ready() { return State(Kind::Ready); }
        static State unavailable(Library::UnavailableReason reason) { return State(Kind::Unavailable, reason); }
        // The notes could be read, but nothing new can be saved, for this reason.
        static State readOnly(Library::UnavailableReason reason) { return State(Kind::ReadOnly, reason); }
        bool isReady() const { return m_kind == Kind::Ready; }
        bool isLoading() const { return m_kind == Kind::Loading; }
        bool isReadOnly() const { return m_kind == Kind::ReadOnly; }
        // The reason while unavailable or read-only.
        std::optional<Library::UnavailableReason> reason() const { return m_reason; }
        bool operator==(const State &) const = default;

    private:
        enum class Kind { Unavailable, Loading, Ready, ReadOnly };
        explicit State(Kind kind, std::optional<Library::UnavailableReason> reason = std::nullopt)
            : m_kind(kind), m_reason(reason) {}
        Kind m_kind;
        std::optional<Library::UnavailableReason> m_reason;
    };

    static constexpr std::chrono::milliseconds kInterval{1000};

    // The initial search text is read here, once.
    explicit NotesStore(const Defaults &defaults, QObject *parent = nullptr);
    ~NotesStore() override;

    // Once, after the Library has been opened: reads every note and builds the saver and the
    // quick-note draft. changed is called after every note write outcome.
    QCoro::Task<> load(std::shared_ptr<Library> library, std::chrono::milliseconds interval, NoteSaver::Sleep sleep,
                       std::function<void()> changed);
    // At quit: leaves the selected note, then waits for the saver and the draft.
    QCoro::Task<> flush();

    const State &state() const { return m_state; }
    // Most recently updated first.
    const QList<LibraryNote> &notes() const { return m_notes; }
    const std::optional<QUuid> &selectedID() const { return m_selectedID; }
    std::optional<LibraryNote> selectedNote() const;
    bool saveFailed() const { return m_saveFailed; }
    // Why a note couldn't be written, when the Library says: the cause the pages name when a
    // save failed.
    std::optional<SaveFailure> saveFailure() const;
    // Why the notes can't be used, naming the Library folder where that is the cause; for an
    // unavailable store. For a read-only one: why nothing new can be saved.
    QString unavailableText() const;
    // What the pages show of it: unavailableText() with what the Library tells more (its newest
    // writes not shown, a damaged file's log kept).
    QString noticeText() const;
    // The quick-start text lives only in memory: the Library is unavailable, or its draft
    // could not be written, so a quit loses it.
    bool quickNoteUnsaved() const;
    // The quick-start text's draft couldn't be written (it is tried again until it is).
    bool quickNoteSaveFailed() const;
    // Why, when the Library says: the cause the box names.
    std::optional<SaveFailure> quickNoteFailure() const;
    // The titles of the notes whose latest text couldn't be written, in the list's order.
    QStringList unwrittenTitles() const;
    // The quick-start text's draft, once loaded.
    const DraftStoreBase *quickNoteDrafts() const { return m_quickNoteDraft.get(); }
    // Tries every unwritten note and the quick-start text's draft once more now, and waits for it.
    QCoro::Task<> writeAgain();
    const QString &searchText() const { return m_searchText; }
    const QString &quickNote() const { return m_quickNote; }
    // Whether the note has reached (or is on its way to) the Library.
    bool isStored(const QUuid &id) const { return m_stored.contains(id); }

    // The notes the list shows: all, or those whose text holds the trimmed search regardless
    // of case and accents.
    QList<LibraryNote> filteredNotes() const;

    void select(const std::optional<QUuid> &id);
    // Discards the selected note when it is blank and was never stored, then writes any
    // waiting edit now.
    void leaveSelectedNote();
    void newNote() override;
    // A note with this text, stored at once; none before load or for a blank text.
    std::optional<QUuid> create(const QString &text);
    void update(const QUuid &id, const QString &text);
    void remove(const QUuid &id);
    void setSearchText(const QString &text);
    void setQuickNote(const QString &text);
    // Makes a note of this text (the quick-start text as a note) and leaves the quick-start text
    // in place until the note's first write ends: written, the quick-start text empties (unless
    // it changed meanwhile); failed, the note is taken back (unless edited meanwhile) and the
    // text stays. quickNoteSaved tells which. False when no note could be made, or while the
    // last one is on its way.
    bool saveQuickNote(const QString &noteText);
    bool isSavingQuickNote() const { return m_quickSave.has_value(); }
    // The note saveQuickNote made, until its first write ends.
    std::optional<QUuid> quickNoteOnItsWay() const {
        return m_quickSave ? std::optional<QUuid>(m_quickSave->id) : std::nullopt;
    }

    // The notes as navigation and the text hand-off see them.
    std::optional<QUuid> selectedNoteId() const override { return m_selectedID; }
    bool containsNote(const QUuid &id) const override;
    bool listsNote(const QUuid &id) const override;
    void clearSearch() override { setSearchText(QString()); }
    void selectNote(const std::optional<QUuid> &id) override { select(id); }
    std::optional<QUuid> createNote(const QString &text) override { return create(text); }

    // Text folded for search: decomposed, without non-spacing marks, case-folded.
    static QString folded(QStringView text);
    // A note as searches look at it: its text folded, whether it has a title line, and which
    // UTF-16 units the folded text holds (by their low byte), so a search passes over a note that
    // lacks one of a term's units without reading it.
    struct Searched {
        using Units = std::array<quint64, 4>;
        QString folded;
        bool hasTitle = false;
        Units units{};
        static Units unitsOf(QStringView text);
        // Whether every unit of `term` (made by unitsOf) is among the note's.
        bool mayHold(const Units &term) const;
    };
    // A note's search form, kept while its text is the same (made when missing or stale).
    const Searched &searched(const LibraryNote &note) const;
    const QString &foldedText(const LibraryNote &note) const { return searched(note).folded; }
    // The most characters the store folds for search in one turn of the event loop outside
    // searched(): a few milliseconds of work, so keys typed meanwhile are answered.
    static constexpr qsizetype kFoldSlice = 32768;
    // A note's search form when it is made for its text, or made now within this turn's share of
    // kFoldSlice; otherwise none, and the notes are folded on the next turns (searchWarmed()).
    std::optional<Searched> warmSearched(const LibraryNote &note);
    // Every note listed has its search form.
    bool isSearchWarm() const;
    // How many characters have been folded for search so far.
    qsizetype foldedCharacters() const { return m_foldedCharacters; }

signals:
    void stateChanged();
    void notesChanged();
    void selectedIDChanged();
    // saveFailed(), or the cause saveFailure() names, changed.
    void saveFailedChanged();
    void searchTextChanged();
    void quickNoteChanged();
    // Writing the quick-start text's draft failed, or works again, or failed for another cause.
    void quickNoteUnsavedChanged();
    // The note saveQuickNote made reached the Library, or could not be written and was taken back.
    void quickNoteSaved(bool saved);
    // A write into the Library went through: a refusal of the storage that made a save fail has
    // ended, for now at least.
    void libraryWritten();
    // Every note listed has its search form now: a search that found some missing looks again.
    void searchWarmed();

private:
    void setState(const State &state);
    void setNotes(QList<LibraryNote> notes);
    void setSelectedID(const std::optional<QUuid> &id);
    void setSaveFailed(bool failed);
    void setRefusal(std::optional<Library::UnavailableReason> refusal);
    void followQuickNote();
    std::optional<QUuid> create(const QString &text, const QUuid &id);
    void noteWriteEnded(const QUuid &id, bool written);
    // Takes the note out of the list (and the selection) without writing anything.
    void takeOut(const QUuid &id);
    // Folds the notes whose search form is missing or stale, at most kFoldSlice characters a turn
    // of the event loop, a long note in pieces: the first search finds them ready.
    void warmSearch();
    void scheduleWarmSearch();
    // Takes up to `wanted` characters of this turn's folding; the share fills again next turn.
    qsizetype takeFoldBudget(qsizetype wanted);
    bool isWarm(const LibraryNote &note) const;

    State m_state = State::loading();
    QList<LibraryNote> m_notes;
    std::optional<QUuid> m_selectedID;
    bool m_saveFailed = false;
    QString m_searchText;
    QString m_quickNote;
    QString m_libraryFolder;
    std::weak_ptr<Library> m_library;
    // Why the storage refused the last failed note write, until the notes are written.
    std::optional<Library::UnavailableReason> m_refusal;
    NoteSaver *m_saver = nullptr;
    std::unique_ptr<DraftStore<QuickNoteDraft>> m_quickNoteDraft;
    // The note saveQuickNote made, until its first write ends, with the texts it was made of.
    struct QuickSave {
        QUuid id;
        QString quickNote;
        QString noteText;
    };
    std::optional<QuickSave> m_quickSave;
    QSet<QUuid> m_stored;
    std::function<void()> m_changed = [] {};

    // The search form of each note, kept while its text is the same.
    struct Folded {
        QString text;
        Searched searched;
    };
    mutable QHash<QUuid, Folded> m_folded;
    mutable qsizetype m_foldedCharacters = 0;
    // The note being folded a piece at a time, with what is folded of it so far.
    struct Warming {
        QUuid id;
        QString text;
        qsizetype at = 0;
        QString folded;
        Searched::Units units{};
    };
    std::optional<Warming> m_warming;
    qsizetype m_warmNext = 0; // the next note the warm-up looks at
    bool m_warmScheduled = false;
    bool m_warmAnnounced = false;        // searchWarmed() is due at the warm-up's end
    qsizetype m_foldBudget = kFoldSlice; // left this turn
    bool m_foldBudgetTaken = false;      // its refill is on its way
};

} // namespace velmora
