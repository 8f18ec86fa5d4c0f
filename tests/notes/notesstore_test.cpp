#include "notes/notesstore.h"

#include "core/defaults.h"
#include "core/log.h"
#include "library/fakesleep.h"
#include "library/libraryfixture.h"
#include "notes/quicknotedraft.h"
#include "support/testsupport.h"
#include "support/turnprobe.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <mutex>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::FakeSleep;

namespace {

LibraryNote storedNote(const QString &text, const QDateTime &updated) {
    return {QUuid::createUuid(), text, updated.addDays(-1), updated};
}

// A disk under the Library's note rows that refuses each write the test's rule says, asked on
// the connection's thread at every attempt: "save <text>" or "delete". Outlives the Library.
class RefusingDisk {
public:
    using Rule = std::function<bool(const QString &attempt, const QStringList &earlier)>;

    // From now on every note write and deletion asks the rule.
    void install(const std::shared_ptr<Library> &library, Rule rule) {
        {
            const std::lock_guard lock(m_mutex);
            m_rule = std::move(rule);
        }
        test::run(library->write([this](SQLite::Database &db) {
            db.createFunction("diskRefuses", 1, false, this, &RefusingDisk::ask);
            for (const char *event : {"INSERT", "UPDATE"})
                db.exec(std::string("CREATE TEMP TRIGGER refuse") + event + " BEFORE " + event +
                        " ON note WHEN diskRefuses(new.text) BEGIN SELECT RAISE(ABORT, 'full'); END");
            db.exec("CREATE TEMP TRIGGER refuseDELETE BEFORE DELETE ON note WHEN diskRefuses(NULL) "
                    "BEGIN SELECT RAISE(ABORT, 'full'); END");
        }));
    }
    QStringList attempts() const {
        const std::lock_guard lock(m_mutex);
        return m_attempts;
    }

private:
    static void ask(sqlite3_context *context, int, sqlite3_value **values) {
        auto *self = static_cast<RefusingDisk *>(sqlite3_user_data(context));
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
        const QString attempt = text ? QStringLiteral("save ") + QString::fromUtf8(text) : QStringLiteral("delete");
        const std::lock_guard lock(self->m_mutex);
        const bool refused = self->m_rule(attempt, self->m_attempts);
        self->m_attempts.append(attempt);
        sqlite3_result_int(context, refused ? 1 : 0);
    }

    mutable std::mutex m_mutex;
    Rule m_rule;
    QStringList m_attempts;
};

class NotesStoreTest : public test::LibraryTest {
protected:
    Defaults defaults{QString()};
    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
    int changes = 0;
    LogCapture log;

    // Every store ends as at a quit: flushed, so no write is still on its way when it goes.
    struct FlushFirst {
        void operator()(NotesStore *store) const {
            test::run(store->flush());
            delete store;
        }
    };
    using LoadedStore = std::unique_ptr<NotesStore, FlushFirst>;

    // A store loaded from a Library holding these notes (any order).
    LoadedStore loaded(std::shared_ptr<Library> library, const QList<LibraryNote> &notes = {},
                       std::chrono::milliseconds interval = 10s) {
        if (!notes.isEmpty())
            test::run(library->write([notes](SQLite::Database &db) {
                for (const LibraryNote &n : notes)
                    n.upsert(db);
            }));
        LoadedStore store(new NotesStore(defaults));
        test::run(store->load(library, interval, FakeSleep::function(sleeper), [this] { ++changes; }));
        return store;
    }
    QList<LibraryNote> rows(const std::shared_ptr<Library> &library) {
        return test::run(library->read([](SQLite::Database &db) { return LibraryNote::fetchOrdered(db); }));
    }
    static QStringList texts(const QList<LibraryNote> &notes) {
        QStringList out;
        for (const LibraryNote &n : notes)
            out.append(n.text);
        return out;
    }
    QStringList noteLog() const { return log.messages("notes"); }
    // Makes every note write of the Library fail, as a full disk does, until broken is false.
    static void breakWrites(const std::shared_ptr<Library> &library, bool broken) {
        test::run(library->write([broken](SQLite::Database &db) {
            if (broken) {
                db.exec(
                    "CREATE TEMP TRIGGER noteInsertFails BEFORE INSERT ON note BEGIN SELECT RAISE(ABORT, 'full'); END");
                db.exec(
                    "CREATE TEMP TRIGGER noteUpdateFails BEFORE UPDATE ON note BEGIN SELECT RAISE(ABORT, 'full'); END");
            } else {
                db.exec("DROP TRIGGER noteInsertFails");
                db.exec("DROP TRIGGER noteUpdateFails");
            }
        }));
    }
};

TEST_F(NotesStoreTest, AnUnavailableLibraryLeavesTheStoreEmptyWithItsReason) {
    struct Case {
        const char *name;
        std::function<void(const QString &root)> prepare;
        Library::UnavailableReason reason;
    };
    const std::vector<Case> cases{
        {"damaged", [](const QString &r) { test::writeFile(r + "/Library.sqlite", QByteArray(8192, 'x')); },
         Library::UnavailableReason::Damaged},
        {"other", [](const QString &r) { test::writeFile(r, "plain file"); }, Library::UnavailableReason::Other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString caseRoot = home.path() + "/" + c.name;
        c.prepare(caseRoot);
        auto store = loaded(Library::open(caseRoot));
        EXPECT_EQ(store->state(), NotesStore::State::unavailable(c.reason));
        EXPECT_TRUE(store->notes().isEmpty());
        EXPECT_EQ(store->create("text"), std::nullopt);
        store->newNote();
        EXPECT_TRUE(store->notes().isEmpty());
        store->setQuickNote("only in memory");
        test::run(store->flush());
    }
}

TEST_F(NotesStoreTest, LoadKeepsTheLibrarysOrderAndLogsIt) {
    const QDateTime now = libraryNow();
    auto store = loaded(openReady(), {storedNote("old", now.addSecs(-60)), storedNote("new", now)});
    EXPECT_TRUE(store->state().isReady());
    EXPECT_EQ(texts(store->notes()), QStringList({"new", "old"}));
    ASSERT_EQ(noteLog().size(), 1);
    EXPECT_TRUE(noteLog().first().startsWith("Loaded 2 notes in "));
}

TEST_F(NotesStoreTest, NewNoteIsOneBlankNoteInMemoryUntilTyped) {
    auto library = openReady();
    const QDateTime now = libraryNow();
    const LibraryNote other = storedNote("other", now);
    auto store = loaded(library, {other});
    store->setSearchText("zzz");
    store->newNote();
    store->setSearchText("zzz");
    store->newNote();
    EXPECT_EQ(store->notes().size(), 2);
    EXPECT_TRUE(store->searchText().isEmpty());
    const QUuid blank = *store->selectedID();
    EXPECT_FALSE(store->isStored(blank));

    // Leaving it without typing discards it without a write or a log line.
    store->select(other.id);
    EXPECT_EQ(texts(store->notes()), QStringList({"other"}));
    test::run(store->flush());
    EXPECT_EQ(rows(library).size(), 1);
    EXPECT_EQ(noteLog().size(), 1) << noteLog().join(", ").toStdString();
}

TEST_F(NotesStoreTest, TheFirstKeystrokeIsWrittenAtOnceAndLaterOnesByTheTimer) {
    auto library = openReady();
    auto store = loaded(library, {}, 100ms);
    store->newNote();
    const QUuid id = *store->selectedID();
    store->update(id, "H");
    EXPECT_TRUE(noteLog().contains("Created"));
    ASSERT_TRUE(test::waitUntil([&] { return rows(library).size() == 1; }));
    EXPECT_EQ(changes, 1);
    store->update(id, "He");
    store->update(id, "Hel");
    ASSERT_TRUE(test::waitUntil([&] { return changes == 2; }));
    EXPECT_EQ(rows(library).first().text, "Hel");
    EXPECT_FALSE(store->saveFailed());

    // The same text again: nothing moves, nothing is written.
    store->create("Second");
    const QList<LibraryNote> before = store->notes();
    store->update(id, "Hel");
    EXPECT_EQ(store->notes(), before);

    // Erasing a stored note keeps it, and New Note then makes another.
    store->select(id);
    store->update(id, "");
    store->newNote();
    EXPECT_EQ(store->notes().size(), 3);
}

TEST_F(NotesStoreTest, CreateStoresAtOnceWithoutTouchingSelectionOrSearch) {
    auto library = openReady();
    auto store = loaded(library);
    EXPECT_EQ(store->create(" \n\t"), std::nullopt);
    EXPECT_TRUE(store->notes().isEmpty());
    store->setSearchText("q");
    const std::optional<QUuid> id = store->create("From elsewhere");
    ASSERT_TRUE(id);
    EXPECT_EQ(store->notes().first().id, *id);
    EXPECT_EQ(store->selectedID(), std::nullopt);
    EXPECT_EQ(store->searchText(), "q");
    ASSERT_TRUE(test::waitUntil([&] { return rows(library).size() == 1; }));
    EXPECT_TRUE(noteLog().contains("Created"));
}

TEST_F(NotesStoreTest, DeletingTheSelectedNoteSelectsItsNeighbour) {
    const QDateTime now = libraryNow();
    const QList<LibraryNote> notes = {storedNote("a", now), storedNote("b", now.addSecs(-1)),
                                      storedNote("c", now.addSecs(-2))};
    auto library = openReady();
    auto store = loaded(library, notes);
    store->select(notes[1].id);
    store->remove(notes[1].id);
    EXPECT_EQ(store->selectedID(), notes[2].id) << "the next one";
    store->remove(notes[2].id);
    EXPECT_EQ(store->selectedID(), notes[0].id) << "the one before the last";
    store->remove(notes[0].id);
    EXPECT_EQ(store->selectedID(), std::nullopt);
    test::run(store->flush());
    EXPECT_TRUE(rows(library).isEmpty());
    EXPECT_EQ(noteLog().count("Deleted"), 3);
}

TEST_F(NotesStoreTest, DeletingASelectedNoteTheSearchHidesLeavesNoSelection) {
    const QDateTime now = libraryNow();
    const QList<LibraryNote> notes = {storedNote("apple", now), storedNote("pear", now.addSecs(-1))};
    auto store = loaded(openReady(), notes);
    store->select(notes[0].id);
    store->setSearchText("pear");
    store->remove(notes[0].id);
    EXPECT_EQ(store->selectedID(), std::nullopt);
}

TEST_F(NotesStoreTest, SearchIgnoresCaseAndAccentsAndSeesMarkers) {
    const QDateTime now = libraryNow();
    const QList<LibraryNote> notes = {storedNote(QStringLiteral("Un CAFÉ noir"), now),
                                      storedNote("## Heading\nplain", now.addSecs(-1)),
                                      storedNote(QStringLiteral("Straße"), now.addSecs(-2))};
    auto store = loaded(openReady(), notes);
    struct Case {
        QString query;
        QStringList found;
    };
    const std::vector<Case> cases{
        {"   ", {notes[0].text, notes[1].text, notes[2].text}},
        {" cafe ", {notes[0].text}},
        {QStringLiteral("Café"), {notes[0].text}},
        {"## ", {notes[1].text}},
        {"STRASSE", {notes[2].text}},
        {"missing", {}},
    };
    for (const Case &c : cases) {
        store->setSearchText(c.query);
        EXPECT_EQ(texts(store->filteredNotes()), c.found) << c.query.toStdString();
    }
    // An edited note is searched by its new text.
    store->setSearchText("tea");
    store->update(notes[2].id, "green tea");
    EXPECT_EQ(texts(store->filteredNotes()), QStringList({"green tea"}));
}

namespace {

// A note of about `size` characters whose letters fold in every way a search sees: accents
// written as marks after their letter, letters beyond the first plane (two UTF-16 units),
// letters that fold to two, and Japanese.
QString foldableNote(int seed, qsizetype size) {
    static const QStringList words = {
        QStringLiteral("Cafe\u0301"),
        QStringLiteral("STRASSE"),
        QStringLiteral("stra\u00dfe"),
        QStringLiteral("\U0001D400\U0001D4A2"),
        QStringLiteral("\u65e5\u672c\u8a9e"),
        QStringLiteral("e\u0301\u0323"),
        QStringLiteral("\uFB01ne"),
        QStringLiteral("\u01C4"),
        QStringLiteral("plain"),
    };
    QString text = QStringLiteral("Note %1\n").arg(seed);
    quint32 state = quint32(seed) * 7919u + 1;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += words.at(int((state >> 16) % quint32(words.size())));
        text += (state >> 8) % 17 == 0 ? u'\n' : u' ';
    }
    return text;
}

} // namespace

// Four notes of 2 MB beside short ones are folded for search a slice of the store's bound per
// turn of the event loop, never all at once after loading; each ends as the whole text folded.
TEST_F(NotesStoreTest, BigNotesAreFoldedForSearchASliceATurn) {
    const QDateTime now = libraryNow();
    QList<LibraryNote> notes;
    for (int i = 0; i < 4; ++i) {
        notes.append(storedNote(QStringLiteral("short %1 Caf\u00e9").arg(i), now.addSecs(-2 * i)));
        notes.append(storedNote(foldableNote(i, 2'000'000), now.addSecs(-2 * i - 1)));
    }
    auto library = openReady();
    // Megabytes to write and read: minutes on a loaded machine under the sanitisers.
    test::run(library->write([notes](SQLite::Database &db) {
        for (const LibraryNote &n : notes)
            n.upsert(db);
    }),
              5min);
    LoadedStore store(new NotesStore(defaults));
    QSignalSpy warmed(store.get(), &NotesStore::searchWarmed);
    // Watching from before the load, which starts the folding.
    test::TurnProbe folding([&] { return store->foldedCharacters(); });
    test::run(store->load(library, 10s, FakeSleep::function(sleeper), [] {}), 5min);
    ASSERT_TRUE(test::waitUntil([&] { return store->isSearchWarm(); }, 5min));
    EXPECT_LE(folding.mostInATurn(), NotesStore::kFoldSlice);
    qsizetype total = 0;
    for (const LibraryNote &note : store->notes())
        total += note.text.size();
    EXPECT_GE(folding.turns(), total / NotesStore::kFoldSlice);
    // Each note folded once, and as a whole.
    EXPECT_EQ(store->foldedCharacters(), total);
    ASSERT_TRUE(test::waitUntil([&] { return warmed.count() > 0; }));
    for (const LibraryNote &note : store->notes()) {
        const std::optional<NotesStore::Searched> searched = store->warmSearched(note);
        ASSERT_TRUE(searched.has_value());
        const QString whole = NotesStore::folded(note.text);
        EXPECT_TRUE(searched->folded == whole) << note.text.left(20).toStdString();
        EXPECT_EQ(searched->units, NotesStore::Searched::unitsOf(whole));
        EXPECT_TRUE(searched->hasTitle);
    }
    EXPECT_EQ(store->foldedCharacters(), total);
    store->setSearchText(QStringLiteral("strasse"));
    EXPECT_EQ(store->filteredNotes().size(), 4);
}

TEST_F(NotesStoreTest, QuickStartTextTypedBeforeLoadWinsOverTheSavedDraft) {
    auto library = openReady();
    {
        DraftStore<QuickNoteDraft> draft(library, "quickNote");
        draft.schedule({"older draft"});
        test::run(draft.flush());
    }
    auto store = std::make_unique<NotesStore>(defaults);
    store->setQuickNote("typed early");
    test::run(store->load(library, 10s, FakeSleep::function(sleeper), [] {}));
    EXPECT_EQ(store->quickNote(), "typed early");
    test::run(store->flush());

    // The next launch brings back what was typed, not the older draft.
    auto next = loaded(library);
    EXPECT_EQ(next->quickNote(), "typed early");
    // Erasing it deletes the stored draft.
    next->setQuickNote("  ");
    test::run(next->flush());
    EXPECT_EQ(loaded(library)->quickNote(), "");
}

TEST_F(NotesStoreTest, NoNoteIsLostThroughAFailingDiskItsRecoveryAndAQuit) {
    auto library = openReady();
    auto store = loaded(library, {}, 50ms);
    breakWrites(library, true);
    const std::optional<QUuid> a = store->create("first");
    ASSERT_TRUE(a);
    ASSERT_TRUE(test::waitUntil([&] { return store->saveFailed(); }));
    EXPECT_EQ(changes, 1);

    // The disk recovers during the first retry wait; the retry writes the note.
    breakWrites(library, false);
    ASSERT_TRUE(sleeper->endWait(1));
    ASSERT_TRUE(test::waitUntil([&] { return !store->saveFailed(); }));
    EXPECT_EQ(texts(rows(library)), QStringList({"first"}));

    // It fails again; a quit in the middle of the retries still tries the latest text once more,
    // and with the disk back it reaches the Library.
    breakWrites(library, true);
    store->update(*a, "first, edited");
    ASSERT_TRUE(store->create("second"));
    ASSERT_TRUE(test::waitUntil([&] { return sleeper->waits.size() >= 2; }));
    EXPECT_TRUE(store->saveFailed());
    breakWrites(library, false);
    test::run(store->flush());
    EXPECT_FALSE(store->saveFailed());
    // Both may change within one millisecond, the Library's resolution: their order is not the point.
    QStringList stored = texts(rows(library));
    stored.sort();
    EXPECT_EQ(stored, QStringList({"first, edited", "second"}));
}

// The disk refuses every write while the note's write "a1" is tried and retried; meanwhile the
// user types on ("a2" queues behind it) or deletes the note; the disk comes back at that later
// write's first attempt or its retry. Whatever the order, the older text never lands after it:
// the Library ends with "a2" or without the note, the next launch shows that, and the store no
// longer says that saving fails.
TEST_F(NotesStoreTest, AnOlderWriteRetriedOnARefusingDiskNeverLandsAfterTheEditOrDeletionQueuedBehindIt) {
    struct Case {
        const char *name;
        bool deleted;
        // The attempt of the later write at which the disk takes writes again.
        int diskBackAt;
    };
    const std::vector<Case> cases{
        {"typed on, the disk back at a2's first attempt", false, 1},
        {"typed on, the disk back at a2's retry", false, 2},
        {"deleted, the disk back at the deletion", true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RefusingDisk disk;
        auto library = Library::open(home.path() + "/" + QString::number(&c - cases.data()));
        ASSERT_TRUE(library->status().isReady());
        auto sleeps = std::make_shared<FakeSleep>();
        const LibraryNote a = storedNote("a0", libraryNow());
        test::run(library->write([a](SQLite::Database &db) { a.upsert(db); }));
        std::unique_ptr<NotesStore> store = std::make_unique<NotesStore>(defaults);
        test::run(store->load(library, 10s, FakeSleep::function(sleeps), [] {}));

        const QString later = c.deleted ? QStringLiteral("delete") : QStringLiteral("save a2");
        disk.install(library, [&](const QString &attempt, const QStringList &earlier) {
            return earlier.count(later) + (attempt == later ? 1 : 0) < c.diskBackAt;
        });
        store->select(a.id);
        store->update(a.id, "a1");
        store->leaveSelectedNote();
        ASSERT_TRUE(test::waitUntil([&] { return sleeps->waits.size() == 1; }));
        EXPECT_TRUE(store->saveFailed());

        if (c.deleted) {
            store->remove(a.id);
        } else {
            store->update(a.id, "a2");
            store->leaveSelectedNote();
        }
        // Every retry wait ends as soon as it begins, as if its minutes had passed.
        size_t ended = 0;
        ASSERT_TRUE(test::waitUntil([&] {
            while (ended < sleeps->waits.size())
                sleeps->waits.at(ended++)->done.resolve();
            return disk.attempts().count(later) >= c.diskBackAt && !store->saveFailed();
        })) << disk.attempts().join(", ").toStdString();
        test::run(store->flush());
        const QStringList attempts = disk.attempts();
        EXPECT_LT(attempts.lastIndexOf("save a1"), attempts.indexOf(later)) << attempts.join(", ").toStdString();
        const QStringList expected = c.deleted ? QStringList() : QStringList({"a2"});
        EXPECT_EQ(texts(rows(library)), expected);
        EXPECT_FALSE(store->saveFailed());
        store.reset();
        EXPECT_EQ(texts(loaded(library)->notes()), expected) << "at the next launch";
    }
}

} // namespace
