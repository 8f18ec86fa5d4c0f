/*
 * Checks how an item of the Quick Switcher becomes a row of its list, and when two answers count
 * as the same rows. The helpers derive an item's id from its title, so two calls with one title
 * give the same id. The first test runs rowOf over a table of items and terms with the time, zone
 * and locale fixed, and compares the texts of the row. The second holds one list of sections
 * against several variants through sameRows.
 */
#include "quickswitcher/quickswitcherlist.h"

#include "quickswitcher/quickswitcherdates.h"
#include "workspace/workspacepage.h"

#include <gtest/gtest.h>

#include <unicode/timezone.h>

using namespace velmora;

namespace {

// The run is dated on the same day as the row test's now, so its trailing text is a time and not a
// day.
QuickSwitcherItem history(const QString &title) {
    const QUuid id = QUuid::createUuidV5(QUuid(), title);
    return {.kind = QuickSwitcherItem::Kind::history(WorkspaceTool::Summarize, id),
            .title = title,
            .detail = {},
            .date = QDateTime(QDate(2026, 3, 10), QTime(9, 41), Qt::UTC),
            .noteText = {}};
}

// February 1 is an earlier day than the row test's now, so the trailing text expected of a note is
// its date.
QuickSwitcherItem note(const QString &title, const QString &detail) {
    const QUuid id = QUuid::createUuidV5(QUuid(), title);
    return {.kind = QuickSwitcherItem::Kind::note(id),
            .title = title,
            .detail = detail,
            .date = QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC),
            .noteText = {}};
}

TEST(QuickSwitcherList, RowsShowTheTitleAndTheDetailAroundTheWordsTheTitleLacks) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes over the time zone created here, and the unique_ptr owns the calendar.
    // UTC matches the dates of the items, so 9:41 stays 9:41 whatever zone the machine is in.
    std::unique_ptr<icu::Calendar> utc(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"), icu::Locale("en_US"), status));
    const QuickSwitcherDates dates{QLocale("en_US")};
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0), Qt::UTC);
    // 80 characters with the match at the very end: the title must drop the run of x and begin at
    // the next word, behind an ellipsis.
    const QString preamble = QString(60, u'x') + " and then the budget";
    const QuickSwitcherItem summarize = QuickSwitcherItem::page(WorkspacePage::tool(WorkspaceTool::Summarize));
    struct Case {
        const char *name;
        QuickSwitcherItem item;
        QStringList terms;
        QString title;
        QString subtitle;
        QString meta;
        QString trailing;
    };
    // Terms match whatever their case, and the detail shows only for a term the title lacks. For
    // Trip plan with trip and train, the title holds trip, so the detail is cut around train: pack
    // falls away and the line break becomes a space.
    const QList<Case> cases{
        {"a tool without terms: its name alone", summarize, {}, summarize.title, "", "", ""},
        {"a tool whose name holds every term", summarize, {"SUMM"}, summarize.title, "", "", ""},
        {"a tool found by its description", summarize, {"points"}, summarize.title, summarize.detail, "", ""},
        {"a note: the detail around the word the title lacks",
         note("Trip plan", "pack the tent\nbook the train"),
         {"trip", "train"},
         "Trip plan",
         QStringLiteral("…the tent book the train"),
         "",
         "Feb 1"},
        {"a note without terms shows no detail", note("Trip plan", "pack"), {}, "Trip plan", "", "", "Feb 1"},
        {"a note whose detail lacks the word shows none", note("Trip", "pack"), {"zzz"}, "Trip", "", "", "Feb 1"},
        {"a run: its text around the match, its tool and its time",
         history(preamble),
         {"budget"},
         QStringLiteral("…and then the budget"),
         "",
         toolName(WorkspaceTool::Summarize),
         "9:41\u202FAM"},
        {"a run without terms: the whole text on one line",
         history("line one\n\tline two"),
         {},
         "line one line two",
         "",
         toolName(WorkspaceTool::Summarize),
         "9:41\u202FAM"},
        {"a run's Unicode white space: one line all the same",
         history(QStringLiteral("one\u2028two\u2029three\u00A0four\u3000five\u0085six")),
         {},
         "one two three four five six",
         "",
         toolName(WorkspaceTool::Summarize),
         "9:41\u202FAM"},
        {"a run whose text lacks the word keeps it whole",
         history("nothing here"),
         {"budget"},
         "nothing here",
         "",
         toolName(WorkspaceTool::Summarize),
         "9:41\u202FAM"},
    };
    for (const Case &c : cases) {
        const ListItem row = QuickSwitcherList::rowOf(c.item, "s", "S", c.terms, dates, now, *utc);
        EXPECT_EQ(row.id, c.item.id()) << c.name;
        EXPECT_EQ(row.title, c.title) << c.name;
        EXPECT_EQ(row.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(row.meta, c.meta) << c.name;
        EXPECT_EQ(row.trailing, c.trailing) << c.name;
        EXPECT_EQ(row.symbol, c.item.symbol()) << c.name;
    }
}

} // namespace

// Sameness rests on the section and on the kind of the item in each place, not on the texts.
TEST(QuickSwitcherList, TheSameRowsAreTheSameSectionsAndKindsInOrder) {
    const QList<QuickSwitcherItem> runs{history("first"), history("second")};
    const QList<QuickSwitcherSection> shown{QuickSwitcherSection::of(QuickSwitcherScope::Notes, {note("Trip", "")}),
                                            QuickSwitcherSection::of(QuickSwitcherScope::History, runs)};
    // A fresh list of equal items: another answer with the same runs.
    QList<QuickSwitcherItem> again{history("first"), history("second")};
    // The kind keeps the id made from the old title, so this still counts as the same run.
    again[1].title = "second, as the Library answers now";
    struct Case {
        const char *name;
        QList<QuickSwitcherSection> after;
        bool same;
    };
    // The variant under Tools holds the very same runs, so the section alone tells it apart.
    const QList<Case> cases{
        {"the same results", shown, true},
        {"the same runs answered again with new texts",
         {shown.at(0), QuickSwitcherSection::of(QuickSwitcherScope::History, again)},
         true},
        {"another run in a place",
         {shown.at(0), QuickSwitcherSection::of(QuickSwitcherScope::History, {runs.at(0), history("third")})},
         false},
        {"the runs in another order",
         {shown.at(0), QuickSwitcherSection::of(QuickSwitcherScope::History, {runs.at(1), runs.at(0)})},
         false},
        {"a run fewer", {shown.at(0), QuickSwitcherSection::of(QuickSwitcherScope::History, {runs.at(0)})}, false},
        {"the same items under another section",
         {shown.at(0), QuickSwitcherSection::of(QuickSwitcherScope::Tools, runs)},
         false},
        {"a section fewer", {shown.at(1)}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QuickSwitcherList::sameRows(shown, c.after), c.same) << c.name;
    }
}
