/*
 * Tests the history list's source against a real Library in a temporary folder, and the labels
 * shown for its entries. The Library tests write runs with seed, hand the Library to the feed with
 * setLibrary and then read through the feed, comparing ids in order. A revision number, watched by
 * a signal spy, stands for "read again": it moves on each hand-over, write and delete. The label
 * tests need no Library and fill HistoryEntry values by hand.
 */
#include "history/historyfeed.h"

#include "core/log.h"
#include "history/historyentrylabels.h"
#include "library/libraryfixture.h"
#include "library/seededrun.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <unicode/timezone.h>

using namespace velmora;
using velmora::test::LibraryTest;

namespace {

// Minutes after 10:00 UTC on a fixed day, so at(5) is 10:05. Lists are ordered by this time and
// not by the order in which the runs were written.
QDateTime at(int minute) {
    return QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC).addSecs(minute * 60);
}

// A run written straight into the Library at a chosen minute.
struct Seed {
    // Tests fill these fields by position, as in {"translate", 6, std::nullopt, Status::Active},
    // so their order must stay as it is.
    QString tool;
    int minute = 0;
    // Runs have an output unless a test passes std::nullopt.
    std::optional<QString> output = QStringLiteral("output");
    LibraryTask::Status status = LibraryTask::Status::Completed;
    bool deleted = false;
    std::optional<QString> audio = std::nullopt;
};

// Returns the new run's id for later comparison. A deleted run stays in the Library with a
// deletion time, here the same as its start, so the feed has to filter it out.
QUuid seed(Library &library, const Seed &s) {
    return test::seedRun(library, {.tool = s.tool,
                                   .at = at(s.minute),
                                   .output = s.output,
                                   .status = s.status,
                                   .deletedAt = s.deleted ? std::optional(at(s.minute)) : std::nullopt,
                                   .audio = s.audio});
}

QList<QUuid> idsOf(const QList<HistoryEntry> &entries) {
    QList<QUuid> ids;
    for (const HistoryEntry &e : entries)
        ids.append(e.id);
    return ids;
}

class HistoryFeedTest : public LibraryTest {
protected:
    HistoryFeed feed;
    // Declared after feed because it connects to it. It listens from the start of each test, so
    // its count covers the first setLibrary as well.
    QSignalSpy changes{&feed, &RecentHistorySource::revisionChanged};
};

} // namespace

// The feed must be usable before any Library is handed over: reads finish with nothing, and a
// delete neither moves the revision nor logs an error.
TEST_F(HistoryFeedTest, BeforeTheLibraryEveryReadIsEmptyAndDeletingDoesNothing) {
    EXPECT_EQ(feed.revision(), 0);
    EXPECT_TRUE(test::run(feed.entries(std::nullopt, std::nullopt, 12)).isEmpty());
    EXPECT_TRUE(test::run(feed.recentTools(3)).isEmpty());
    EXPECT_TRUE(test::run(feed.usedTools()).isEmpty());
    EXPECT_FALSE(test::run(feed.detail(QUuid::createUuid())));
    LogCapture log;
    test::run(feed.deleteEntry(QUuid::createUuid()));
    EXPECT_EQ(feed.revision(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(log.messages("library").isEmpty());
    EXPECT_FALSE(feed.audioUrl(QStringLiteral("Assets/x/a.m4a")));
}

TEST_F(HistoryFeedTest, AnUnavailableLibraryReadsEmptyAndAFailedDeleteIsLoggedAndStillCounts) {
    // 8192 bytes of 'x' are not an SQLite database, so the Library opens but does not become
    // ready. The file has to be there before the open.
    test::writeFile(dbPath(), QByteArray(8192, 'x'));
    auto library = Library::open(root);
    ASSERT_FALSE(library->status().isReady());
    feed.setLibrary(library);
    // Handing over a Library that cannot be read counts as a change too.
    EXPECT_EQ(feed.revision(), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(test::run(feed.entries(std::nullopt, std::nullopt, std::nullopt)).isEmpty());
    EXPECT_TRUE(test::run(feed.usedTools()).isEmpty());
    EXPECT_TRUE(test::run(feed.recentTools(3)).isEmpty());

    LogCapture log;
    test::run(feed.deleteEntry(QUuid::createUuid()));
    // The revision moves though nothing was deleted, so whoever watches it reads the list again.
    EXPECT_EQ(feed.revision(), 2);
    const QStringList lines = log.messages("library");
    // One line for the one failure: the three reads above, made before the capture, are not part
    // of this count.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith("History delete failed: ")) << lines.first().toStdString();
    EXPECT_TRUE(log.contains("library", LogLevel::Error, lines.first()));
}

TEST_F(HistoryFeedTest, TheRevisionMovesOnlyOnChangeAndOnEveryHandOverAndWrite) {
    auto library = openReady();
    feed.setLibrary(library);
    feed.setLibrary(library); // the same Library again still counts
    EXPECT_EQ(feed.revision(), 2);
    // Setting the value it already has sends no signal, which is why the count below is still 2.
    feed.setRevision(2);
    EXPECT_EQ(changes.count(), 2);
    feed.historyWritten();
    EXPECT_EQ(feed.revision(), 3);
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(HistoryFeedTest, EntriesAreTheFinishedRunsOfTheToolsNewestFirstUpToTheLimit) {
    auto library = openReady();
    // Written out of time order on purpose: proofread comes last but belongs at minute 3, between
    // the two translations. A list in order of writing would fail.
    const QUuid oldTranslation = seed(*library, {"translate", 1});
    const QUuid dictation = seed(*library, {"dictation", 2});
    const QUuid newTranslation = seed(*library, {"translate", 5});
    // Still active, so in no list, although it is newer than the four expected runs. The next one
    // is finished but deleted, and just as absent.
    seed(*library, {"translate", 6, std::nullopt, LibraryTask::Status::Active});
    seed(*library, {"translate", 7, QStringLiteral("gone"), LibraryTask::Status::Completed, true});
    const QUuid proofread = seed(*library, {"proofread", 3});
    feed.setLibrary(library);

    using Tools = std::optional<QSet<WorkspaceTool>>;
    // No set of tools means no filter, while an empty set lets nothing through. The limit is
    // applied after sorting: a limit of 2 keeps the newest translation and proofread.
    const struct {
        const char *name;
        Tools tools;
        std::optional<int> limit;
        QList<QUuid> expected;
    } cases[] = {
        {"every tool", std::nullopt, std::nullopt, {newTranslation, proofread, dictation, oldTranslation}},
        {"one tool", QSet{WorkspaceTool::Translate}, 12, {newTranslation, oldTranslation}},
        {"two tools", QSet{WorkspaceTool::Dictation, WorkspaceTool::Proofread}, std::nullopt, {proofread, dictation}},
        {"limited", std::nullopt, 2, {newTranslation, proofread}},
        {"an empty set matches nothing", QSet<WorkspaceTool>{}, std::nullopt, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsOf(test::run(feed.entries(c.tools, std::nullopt, c.limit))), c.expected) << c.name;

    // A query of spaces filters nothing, so all four finished runs are listed.
    EXPECT_EQ(idsOf(test::run(feed.entries(std::nullopt, QStringLiteral("   "), std::nullopt))).size(), 4);
    const QList<HistoryEntry> first = test::run(feed.entries(QSet{WorkspaceTool::Dictation}, std::nullopt, 1));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.first().text, "output");
    EXPECT_EQ(first.first().createdAt, at(2));
}

TEST_F(HistoryFeedTest, AnAnchorIsWhereTheRunStandsInTheSameListAndAWindowIsReadAroundIt) {
    // Newest first, the visible runs are summarize (5), newTokyo (3), dictation (2) and oldTokyo
    // (1). So oldTokyo has three runs before it, and the deleted one at minute 4 is not counted.
    auto library = openReady();
    const QUuid oldTokyo = seed(*library, {"translate", 1, QStringLiteral("Tokyo meeting notes")});
    const QUuid dictation = seed(*library, {"dictation", 2, QStringLiteral("groceries")});
    const QUuid newTokyo = seed(*library, {"dictation", 3, QStringLiteral("back from tokyo")});
    const QUuid gone = seed(*library, {"translate", 4, QStringLiteral("tokyo"), LibraryTask::Status::Completed, true});
    seed(*library, {"summarize", 5});
    feed.setLibrary(library);

    using Tools = std::optional<QSet<WorkspaceTool>>;
    // With the query "tokyo" only newTokyo and oldTokyo are left, which puts oldTokyo at 1. The
    // match ignores case, as the older text has a capital T. A run that the filter leaves out has
    // no anchor at all.
    const struct {
        const char *name;
        Tools tools;
        QString query;
        QUuid id;
        std::optional<int> expected;
    } cases[] = {
        {"every run", std::nullopt, "", oldTokyo, 3},
        {"the newest of a tool", QSet{WorkspaceTool::Dictation}, "", newTokyo, 0},
        {"behind another of its tool", QSet{WorkspaceTool::Dictation}, "  ", dictation, 1},
        {"filtered out", QSet{WorkspaceTool::Translate}, "", dictation, std::nullopt},
        {"among the matches", std::nullopt, "tokyo", oldTokyo, 1},
        {"not matching", std::nullopt, "tokyo", dictation, std::nullopt},
        {"deleted", std::nullopt, "", gone, std::nullopt},
        {"unknown", std::nullopt, "", QUuid::createUuid(), std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<HistoryEntry::Anchor> anchor = test::run(feed.anchor(c.tools, c.query, c.id));
        EXPECT_EQ(anchor ? std::optional(anchor->before) : std::nullopt, c.expected) << c.name;
        // Nothing more to check for a run without an anchor. The second condition keeps the test
        // from reading a missing one after the check above failed.
        if (!c.expected || !anchor)
            continue;
        const QList<QUuid> listed = idsOf(test::run(feed.entries(c.tools, c.query, std::nullopt)));
        // The anchor must agree with the run's index in the full list read with the same tools and
        // query.
        EXPECT_EQ(listed.indexOf(c.id), *c.expected) << c.name;
        // The run with the one before it, then as many after it as the list holds, up to three.
        const HistoryEntry::Window window = test::run(feed.around(c.tools, c.query, *anchor, 1, 3, {}));
        // One run before is asked for, but the first in the list has none: expected 0 gives 0, and
        // 3 gives 1.
        const int before = std::min(*c.expected, 1);
        EXPECT_EQ(window.before, before) << c.name;
        // For oldTokyo at index 3 this is mid(2, 3), which yields two runs, dictation and
        // oldTokyo, because the list ends there.
        EXPECT_EQ(idsOf(window.entries), listed.mid(*c.expected - before, 3)) << c.name;
    }
}

TEST_F(HistoryFeedTest, ASearchTermHoldingANulFindsNoRunAndNoAnchor) {
    auto library = openReady();
    const QUuid run = seed(*library, {.tool = "translate", .minute = 1, .output = QStringLiteral("e")});
    feed.setLibrary(library);
    // The plain "e" must find the run through all three reads first. Only then do the empty
    // answers below say something about the NUL.
    ASSERT_EQ(idsOf(test::run(feed.entries(std::nullopt, QStringLiteral("e"), 12))), QList<QUuid>{run});
    const std::optional<HistoryEntry::Anchor> at = test::run(feed.anchor(std::nullopt, QStringLiteral("e"), run));
    ASSERT_TRUE(at);
    ASSERT_EQ(test::run(feed.around(std::nullopt, QStringLiteral("e"), *at, 5, 10, {})).entries.size(), 1);
    // Text cut off at the NUL would turn the first query into "e", which matches, and the second
    // into an empty one, which filters nothing. Both would wrongly find the run.
    for (const QString &query :
         {QStringLiteral("e") + QChar(0), QString(QChar(0)), QStringLiteral("output") + QChar(0)}) {
        EXPECT_TRUE(test::run(feed.entries(std::nullopt, query, 12)).isEmpty());
        EXPECT_FALSE(test::run(feed.anchor(std::nullopt, query, run)));
        // Uses the anchor from the valid search, so the window has a real place to read around and
        // is empty because of the query alone.
        EXPECT_TRUE(test::run(feed.around(std::nullopt, query, *at, 5, 10, {})).entries.isEmpty());
    }
}

TEST_F(HistoryFeedTest, ACancelledReadAnswersEmpty) {
    auto library = openReady();
    seed(*library, {"translate", 1});
    feed.setLibrary(library);
    CancellationSource cancel;
    // Cancelled before the read starts. The answer is an empty list and not an exception.
    cancel.cancel();
    EXPECT_TRUE(test::run(feed.entries(std::nullopt, QStringLiteral("output"), 10, cancel.token())).isEmpty());
    // The same read with a live token finds the run, so the empty list above comes from the
    // cancellation.
    EXPECT_EQ(test::run(feed.entries(std::nullopt, QStringLiteral("output"), 10, CancellationSource().token())).size(),
              1);
}

TEST_F(HistoryFeedTest, AWindowThatCannotBeReadFailsWhereEntriesAnswersEmpty) {
    auto library = openReady();
    seed(*library, {"translate", 1});
    seed(*library, {"translate", 2});
    feed.setLibrary(library);
    // While the Library is readable, a window of one run is the start of the list that entries
    // gives.
    EXPECT_EQ(idsOf(test::run(feed.window(std::nullopt, QString(), 1, CancellationSource().token()))),
              idsOf(test::run(feed.entries(std::nullopt, std::nullopt, 10))).mid(0, 1));
    CancellationSource cancel;
    cancel.cancel();
    // Cancelling is not a failure: the window is empty here and does not throw.
    EXPECT_TRUE(test::run(feed.window(std::nullopt, QString(), 10, cancel.token())).isEmpty());

    // With its table renamed, reading the runs fails while the Library itself stays open.
    test::run(library->write([](SQLite::Database &db) { db.exec("ALTER TABLE task RENAME TO taskAway"); }));
    // The window passes the error on, so its caller can tell a failed read from a history without
    // runs. From the list that entries returns, the two look the same.
    EXPECT_ANY_THROW(test::run(feed.window(std::nullopt, QString(), 10, CancellationSource().token())));
    EXPECT_TRUE(test::run(feed.entries(std::nullopt, std::nullopt, 10)).isEmpty());
}

TEST_F(HistoryFeedTest, ToolListsKeepOnlyToolsOfTheCatalogue) {
    auto library = openReady();
    seed(*library, {"summarize", 1});
    seed(*library, {"dictation", 2});
    // A name that the catalogue does not know. Of the finished runs, the three newest tools are
    // translate, this one and dictation; it is dropped afterwards, so two are left and summarize
    // does not move up.
    seed(*library, {"someFutureTool", 3});
    seed(*library, {"translate", 4});
    // The newest run, but not finished, so proofread counts as neither recent nor used.
    seed(*library, {"proofread", 5, std::nullopt, LibraryTask::Status::Active});
    feed.setLibrary(library);
    // Newest first; the unknown name takes one of the three places.
    EXPECT_EQ(test::run(feed.recentTools(3)), (QList{WorkspaceTool::Translate, WorkspaceTool::Dictation}));
    // Catalogue order, whatever the order of the runs.
    EXPECT_EQ(test::run(feed.usedTools()),
              (QList{WorkspaceTool::Dictation, WorkspaceTool::Translate, WorkspaceTool::Summarize}));
}

TEST_F(HistoryFeedTest, DetailAndDeletion) {
    auto library = openReady();
    const QUuid kept = seed(*library, {"translate", 1});
    const QUuid active = seed(*library, {"translate", 2, std::nullopt, LibraryTask::Status::Active});
    feed.setLibrary(library);
    const std::optional<HistoryEntryDetail> detail = test::run(feed.detail(kept));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->tool, "translate");
    // A run still under way has no detail, just like an unknown id.
    EXPECT_FALSE(test::run(feed.detail(active)));
    EXPECT_FALSE(test::run(feed.detail(QUuid::createUuid())));

    LogCapture log;
    test::run(feed.deleteEntry(kept));
    // One step for the hand-over and one for the delete.
    EXPECT_EQ(feed.revision(), 2);
    EXPECT_TRUE(log.messages("library").isEmpty());
    // After the delete the run is gone from the detail as well as from the list.
    EXPECT_FALSE(test::run(feed.detail(kept)));
    EXPECT_TRUE(test::run(feed.entries(std::nullopt, std::nullopt, std::nullopt)).isEmpty());
}

TEST_F(HistoryFeedTest, AKeptRecordingHasAUrlOnlyWhileItsFileIsThere) {
    auto library = openReady();
    feed.setLibrary(library);
    const QString path = QStringLiteral("Assets/run/recording.m4a");
    test::writeFile(root + "/" + path, "audio");
    // The stored path is relative to the Library's folder, and the URL is made by joining the two.
    EXPECT_EQ(feed.audioUrl(path), QUrl::fromLocalFile(root + "/" + path));
    QFile::remove(root + "/" + path);
    // The file is looked for on each call, so a URL given earlier does not keep the answer alive.
    EXPECT_FALSE(feed.audioUrl(path));
}

TEST_F(HistoryFeedTest, ARecordingPathLeadingOutOfTheLibraryOrToAFolderIsRefused) {
    auto library = openReady();
    feed.setLibrary(library);
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // A real file, so the paths that lead to it are refused for where it lies and not because
    // nothing is there.
    test::writeFile(outside.path() + "/secret.m4a", "audio");
    test::writeFile(root + "/Assets/run/inside.m4a", "audio");
    // By its name this link lies inside the Library; only following it shows that the file is
    // outside. The link below it ends inside and is accepted, so links as such are not refused.
    ASSERT_TRUE(QFile::link(outside.path() + "/secret.m4a", root + "/Assets/run/link.m4a"));
    ASSERT_TRUE(QFile::link(root + "/Assets/run/inside.m4a", root + "/Assets/run/inner-link.m4a"));
    const QString climb = QDir(root).relativeFilePath(outside.path() + "/secret.m4a");
    // The case needs a path that climbs out of the Library. If the relative path did not start
    // with "..", it would test something else.
    ASSERT_TRUE(climb.startsWith("..")) << climb.toStdString();

    // Beyond the plain climb, one path starts in a real folder and then climbs, and one is
    // absolute. The last names an existing file followed by a NUL: a file call that stops at the
    // NUL would find it.
    const struct {
        QString path;
        bool found;
    } cases[] = {
        {"Assets/run/inside.m4a", true},
        {"Assets/run/inner-link.m4a", true},
        {climb, false},
        {"Assets/../" + climb, false},
        {outside.path() + "/secret.m4a", false},
        {"Assets/run/link.m4a", false},
        {"Assets/run", false},
        {"", false},
        {QStringLiteral("Assets/run/inside.m4a") + QChar(0), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(feed.audioUrl(c.path).has_value(), c.found) << c.path.toStdString();
}

// A tool's own placeholder stands for its entries without text; the others', and a tool's that
// gives none for an entry, tell by the outcome and whether a recording was kept.
TEST(HistoryEntryLabels, PlaceholderFollowsTheToolTheOutcomeAndTheKeptRecording) {
    using Outcome = ActivityEvent::Outcome;
    HistoryFeed feed;
    feed.addPlaceholder(QStringLiteral("translate"),
                        [](const HistoryEntry &) { return QStringLiteral("Translation failed."); });
    // Answers only for entries without a recording. With one it returns std::nullopt, and the feed
    // falls back to its general text.
    feed.addPlaceholder(QStringLiteral("checker"), [](const HistoryEntry &entry) -> std::optional<QString> {
        if (entry.audioPath)
            return std::nullopt;
        return QStringLiteral("Nothing checked.");
    });
    // In the general text, Failed and Partial read the same, Interrupted has its own wording, and
    // Completed or no outcome gives "No text.". The note about the kept audio is added just for
    // the first three: a completed dictation with a recording still reads "No text.".
    const struct {
        QString tool;
        std::optional<Outcome> outcome;
        bool audio;
        QString expected;
    } cases[] = {
        {"translate", Outcome::Completed, false, "Translation failed."},
        {"translate", std::nullopt, true, "Translation failed."},
        {"checker", Outcome::Failed, false, "Nothing checked."},
        {"checker", Outcome::Failed, true, "Transcription failed. The audio was kept."},
        {"summarize", Outcome::Failed, false, "Transcription failed."},
        {"dictation", std::nullopt, false, "No text."},
        {"dictation", Outcome::Completed, true, "No text."},
        {"dictation", Outcome::Partial, true, "Transcription failed. The audio was kept."},
        {"voiceCompose", Outcome::Failed, false, "Transcription failed."},
        {"dictation", Outcome::Interrupted, false, "Recording interrupted."},
        {"someFutureTool", Outcome::Interrupted, true, "Recording interrupted. The audio was kept."},
    };
    for (const auto &c : cases) {
        HistoryEntry entry;
        entry.tool = c.tool;
        entry.outcome = c.outcome;
        if (c.audio)
            entry.audioPath = QStringLiteral("Assets/a.m4a");
        EXPECT_EQ(feed.placeholderText(entry), c.expected) << c.tool.toStdString();
        // The function returned by placeholders() has to give the same text as asking the feed
        // itself.
        EXPECT_EQ(feed.placeholders()(entry), c.expected) << c.tool.toStdString();
    }
}

// A tool registered as drawing bullets has its entries' own text previewed with them, from the
// feed and from the copy a list keeps; another text of the entry (an input that matched a search)
// and an unregistered tool's text stay as written.
TEST(HistoryEntryLabels, PreviewsDrawBulletsOnlyForTheRegisteredToolsOwnText) {
    HistoryFeed feed;
    feed.addBulletedTool(QStringLiteral("checker"));
    // Two levels, to show that the dash is replaced on each line while the indent in front of it
    // stays.
    const QString list = QStringLiteral("- one\n  - two");
    const QString drawn = QStringLiteral("\u2022 one\n  \u2022 two");
    const struct {
        QString tool;
        bool ownText;
        QString expected;
    } cases[] = {
        {"checker", true, drawn},
        {"checker", false, list},
        {"summarize", true, list},
        {"dictation", true, list},
    };
    for (const auto &c : cases) {
        HistoryEntry entry;
        entry.tool = c.tool;
        // What makes a text the entry's own is that it equals entry.text. In the other case the
        // entry holds "- output" and the list passed below is some other text.
        entry.text = c.ownText ? list : QStringLiteral("- output");
        const std::string name = c.tool.toStdString() + (c.ownText ? " own" : " input");
        EXPECT_EQ(feed.previewText(entry, list), c.expected) << name;
        EXPECT_EQ(feed.previews()(entry, list), c.expected) << name;
    }
}

// Labels get more exact about the day as an entry ages: time alone for today, then "Yesterday",
// the weekday, the date, and the date with its year. Each check also looks for parts that must not
// appear yet. The current time is passed in, so the result does not depend on the day of the run.
TEST(HistoryEntryLabels, ShortTimeLabelNarrowsWithAge) {
    UErrorCode status = U_ZERO_ERROR;
    // createInstance takes ownership of the time zone it is given, while getGMT returns one that
    // ICU keeps for itself, hence the clone.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("en_US"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Ten minutes past midnight, so that counting calendar days and counting hours give different
    // answers.
    const QDateTime now(QDate(2026, 5, 14), QTime(0, 10), Qt::UTC); // a Thursday
    const auto label = [&](const QDateTime &created) {
        return HistoryEntryLabels::shortTimeLabel(created, now, *calendar, english);
    };
    const QString today = label(QDateTime(QDate(2026, 5, 14), QTime(0, 5), Qt::UTC));
    // 00:05 in the twelve-hour form of US English.
    EXPECT_TRUE(today.contains("12:05")) << today.toStdString();
    EXPECT_FALSE(today.contains("Thu") || today.contains("May")) << today.toStdString();

    // Only 20 minutes before now but on the day before, so it has to read "Yesterday".
    const QString yesterday = label(QDateTime(QDate(2026, 5, 13), QTime(23, 50), Qt::UTC));
    EXPECT_TRUE(yesterday.startsWith("Yesterday 11:50")) << yesterday.toStdString();

    // The oldest entry whose weekday is still clear: it was a Friday, and now is a Thursday.
    const QString sixDays = label(QDateTime(QDate(2026, 5, 8), QTime(9, 30), Qt::UTC));
    EXPECT_TRUE(sixDays.startsWith("Fri") && sixDays.contains("9:30")) << sixDays.toStdString();
    EXPECT_FALSE(sixDays.contains("May")) << sixDays.toStdString();

    // Seven days back is a Thursday again, which could be taken for today, so the date replaces
    // the weekday. The year is left out because it is the current one.
    const QString sevenDays = label(QDateTime(QDate(2026, 5, 7), QTime(9, 30), Qt::UTC));
    EXPECT_TRUE(sevenDays.contains("May 7") && sevenDays.contains("9:30")) << sevenDays.toStdString();
    EXPECT_FALSE(sevenDays.contains("2026") || sevenDays.contains("Thu")) << sevenDays.toStdString();

    // Less than five months old, but from another calendar year, so the year has to be shown.
    const QString lastYear = label(QDateTime(QDate(2025, 12, 30), QTime(9, 30), Qt::UTC));
    EXPECT_TRUE(lastYear.contains("Dec 30") && lastYear.contains("2025")) << lastYear.toStdString();
}
