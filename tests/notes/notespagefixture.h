#pragma once

// A notes store loaded from a Library in a temporary home, with the navigation over it, the
// text hand-off over fakes and the editor focus: what the Notes page's views are built with.

#include "core/defaults.h"
#include "library/fakesleep.h"
#include "library/libraryfixture.h"
#include "notes/noteeditorfocus.h"
#include "notes/notesstore.h"
#include "workspace/appnavigation.h"
#include "workspace/handofffakes.h"

#include <memory>

namespace velmora::test {

class NotesPageTest : public LibraryTest {
protected:
    ~NotesPageTest() override {
        // As at a quit: no write is still on its way when the store goes.
        if (store)
            run(store->flush());
    }
    // A store loaded with these notes; the navigation selects through it.
    void load(const QList<LibraryNote> &notes = {}) {
        // The Library keeps its file to itself: the store before lets go of it first.
        navigation.reset();
        store.reset();
        auto library = openReady();
        if (!notes.isEmpty())
            run(library->write([notes](SQLite::Database &db) {
                for (const LibraryNote &n : notes)
                    n.upsert(db);
            }));
        store = std::make_unique<NotesStore>(defaults);
        navigation = std::make_unique<AppNavigation>(defaults, *store);
        run(store->load(library, std::chrono::seconds(10), FakeSleep::function(sleeper), [] {}));
    }
    static LibraryNote note(const QString &text, const QDateTime &updated) {
        return {QUuid::createUuid(), text, updated.addDays(-30), updated};
    }

    Defaults defaults{QString()};
    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
    HandoffFakes fakes{false};
    NoteEditorFocus focus;
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<AppNavigation> navigation;
};

} // namespace velmora::test
