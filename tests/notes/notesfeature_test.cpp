/*
 * One test takes a NotesFeature from construction with launch arguments, through attaching an open
 * Library and two edits by way of its store, to the final flush. It then reads the rows back from
 * that Library.
 */
#include "notes/notesfeature.h"

#include "core/defaults.h"
#include "library/libraryfixture.h"

#include "support/testsupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using NotesFeatureTest = test::LibraryTest;

// Given the Library, the feature's store loads; each note write counts as a History write, and
// the quit writes what is still waiting.
TEST_F(NotesFeatureTest, LoadsOnAttachReportsWritesAsHistoryAndFlushesAtQuit) {
    Defaults defaults{QString()};
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-noteQuery"), QStringLiteral("plans")});
    auto library = openReady();
    // The arguments are set before this line because the search text is checked right after
    // construction, before a Library is attached.
    NotesFeature feature(defaults);
    EXPECT_EQ(feature.id(), "notes");
    EXPECT_TRUE(feature.flushesAtQuit());
    EXPECT_EQ(feature.store().searchText(), "plans");
    EXPECT_TRUE(feature.store().state().isLoading());

    // Spying begins before the attach, so the final count of 2 also shows that loading emits
    // nothing.
    QSignalSpy written(&feature, &Feature::historyWritten);
    test::run(feature.attach(library));
    ASSERT_TRUE(feature.store().state().isReady());
    const std::optional<QUuid> id = feature.store().create(QStringLiteral("Plans\nfor the week"));
    ASSERT_TRUE(id);
    // Waiting here gives the creation its own write, so the update can't be merged into it.
    ASSERT_TRUE(written.wait(test::kPatienceMs));
    feature.store().update(*id, QStringLiteral("Plans\nfor the month"));
    test::run(feature.flush());
    EXPECT_EQ(written.count(), 2);
    const QList<LibraryNote> rows =
        test::run(library->read([](SQLite::Database &db) { return LibraryNote::fetchOrdered(db); }));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().text, QStringLiteral("Plans\nfor the month"));
}

} // namespace
