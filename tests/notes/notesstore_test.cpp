#include "notes/notesstore.h"

#include "core/defaults.h"
#include "core/log.h"
#include "library/libraryfixture.h"
#include "notes/fakesleep.h"
#include "notes/quicknotedraft.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::FakeSleep;

namespace {

LibraryNote storedNote(const QString &text, const QDateTime &updated) {
    return {QUuid::createUuid(), text, updated.addDays(-1), updated};
}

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

} // namespace
