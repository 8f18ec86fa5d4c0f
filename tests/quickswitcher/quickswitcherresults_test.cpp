/*
 * Feeds notes, runs and suggested tools to QuickSwitcherResults::build and compares the sections
 * it returns for a query and a scope. Tools and notes are matched against the folded terms of the
 * query, while runs are taken as they come. A results object may carry work from one build to the
 * next, so some tests reuse one object to catch stale or wrongly narrowed answers, and others take
 * a fresh one for each query. The last test covers the stored form of the scopes.
 */
#include "quickswitcher/quickswitcherresults.h"

#include "workspace/workspacepage.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QUuid>

using namespace velmora;

namespace {

// The number gives both the id and the age: each step is a minute older, so note 1 dates from
// 11:59 and note 7 from 11:53. Lists built with rising numbers are therefore newest first, and the
// same number always gives the same id.
LibraryNote note(int n, const QString &text) {
    const QDateTime at = QDateTime(QDate(2026, 1, 28), QTime(12, 0), Qt::UTC).addSecs(-60 * n);
    return LibraryNote{
        .id = QUuid::createUuidV5(QUuid(), QString::number(n)), .text = text, .createdAt = at, .updatedAt = at};
}

// The run prefix keeps these ids apart from those of the notes, which are made from the bare
// number.
QuickSwitcherItem historyItem(int n, const QString &title) {
    const QUuid id = QUuid::createUuidV5(QUuid(), QStringLiteral("run%1").arg(n));
    return QuickSwitcherItem{.kind = QuickSwitcherItem::Kind::history(WorkspaceTool::Translate, id),
                             .title = title,
                             .detail = {},
                             .date = QDateTime(QDate(2026, 1, 28), QTime(9, 0), Qt::UTC),
                             .noteText = {}};
}

// Each section as its id and the titles of its items.
using Shape = QList<std::pair<QString, QStringList>>;

// Titles are read through summarized(), because a note's title comes from its text: the first line
// "# Trip plan" gives "Trip plan". Order counts, for the sections as well as for the items in
// them.
Shape shapeOf(const QList<QuickSwitcherSection> &sections) {
    Shape shape;
    for (const QuickSwitcherSection &section : sections) {
        QStringList titles;
        for (const QuickSwitcherItem &item : section.items)
            titles.append(item.summarized().title);
        shape.append({section.id, titles});
    }
    return shape;
}

// Expected names come from toolName, so the cases hold the tools and their order, not a copy of
// their wording.
QStringList toolNames(const QList<WorkspaceTool> &tools) {
    QStringList names;
    for (WorkspaceTool tool : tools)
        names.append(toolName(tool));
    return names;
}

class QuickSwitcherResultsTest : public ::testing::Test {
protected:
    // Five of the seven have a title. Note 2 is blank and note 6 holds only an empty checkbox, so
    // neither may ever be listed. The heading, list, bold and quote marks of the others must not
    // show up in titles or details.
    QList<LibraryNote> notes{
        note(1, "# Trip plan\n- pack the **tent**\n- book the train"),
        note(2, "\n\n   \n"),
        note(3, "Meeting notes\nAgenda: budget, hiring"),
        note(4, "> Shopping\nmilk"),
        note(5, "Plans for Monday"),
        note(6, "- [ ] \n  \n"),
        note(7, "Café list\nthe cafe by the station"),
    };
    // Five runs, one more than the All scope shows without terms, so the limit of four can be
    // seen.
    QList<QuickSwitcherItem> history{historyItem(1, "first plan"), historyItem(2, "second"), historyItem(3, "third"),
                                     historyItem(4, "fourth"), historyItem(5, "fifth")};
    // Four suggestions, one more than the three shown, so Humanize must be missing from the All
    // scope.
    QList<WorkspaceTool> suggested{WorkspaceTool::Dictation, WorkspaceTool::ExtractText, WorkspaceTool::Translate,
                                   WorkspaceTool::Humanize};
    // One object serves all builds of a test, so a query must give the right answer whatever was
    // asked before it. Each test gets a new one with its fixture.
    QuickSwitcherResults results;
};

TEST_F(QuickSwitcherResultsTest, SectionsByScopeWithAndWithoutTerms) {
    // Runs in the order given. Once a query has terms, the All scope lists them all, even those
    // without the word, because the feed has already searched them.
    const QStringList allHistory{"first plan", "second", "third", "fourth", "fifth"};
    struct Case {
        const char *name;
        QString query;
        QuickSwitcherScope scope;
        Shape shape;
    };
    // Every term must be found, but not in one place: for "Tent trip" the title holds trip and the
    // body holds tent. Without terms All is cut to three tools, four notes and four runs, which
    // leaves out Café list and fifth. The Tools scope splits into four groups without terms and
    // becomes a single tools section with them. A section without items is left out, so a query
    // that matches nothing gives an empty list.
    const QList<Case> cases{
        {"all, empty: three suggested tools, four notes, four runs",
         "",
         QuickSwitcherScope::All,
         {{"tools", toolNames({WorkspaceTool::Dictation, WorkspaceTool::ExtractText, WorkspaceTool::Translate})},
          {"notes", {"Trip plan", "Meeting notes", "Shopping", "Plans for Monday"}},
          {"history", {"first plan", "second", "third", "fourth"}}}},
        {"all, blank query has no terms",
         " \t ",
         QuickSwitcherScope::All,
         {{"tools", toolNames({WorkspaceTool::Dictation, WorkspaceTool::ExtractText, WorkspaceTool::Translate})},
          {"notes", {"Trip plan", "Meeting notes", "Shopping", "Plans for Monday"}},
          {"history", {"first plan", "second", "third", "fourth"}}}},
        {"all, set: the Settings page and nothing else of the catalogue",
         "set",
         QuickSwitcherScope::All,
         {{"pages", {"Settings"}}, {"history", allHistory}}},
        {"all, meeting: tools by name or description, notes by title",
         "MEETING",
         QuickSwitcherScope::All,
         {{"tools",
           toolNames({WorkspaceTool::RecordMeeting, WorkspaceTool::MeetingMinutes, WorkspaceTool::ActionItems})},
          {"notes", {"Meeting notes"}},
          {"history", allHistory}}},
        {"all, two words in either order, one only in the body",
         "Tent trip",
         QuickSwitcherScope::All,
         {{"notes", {"Trip plan"}}, {"history", allHistory}}},
        {"all, a word deep in the body",
         "hiring",
         QuickSwitcherScope::All,
         {{"notes", {"Meeting notes"}}, {"history", allHistory}}},
        {"all, plan in titles; History as loaded",
         "plan",
         QuickSwitcherScope::All,
         {{"notes", {"Trip plan", "Plans for Monday"}}, {"history", allHistory}}},
        {"accents count", "cafe", QuickSwitcherScope::Notes, {{"notes", {"Café list"}}}},
        {"accented term finds only accented text",
         QStringLiteral("CAFÉ"),
         QuickSwitcherScope::Notes,
         {{"notes", {"Café list"}}}},
        {"tools, empty: the four groups",
         "",
         QuickSwitcherScope::Tools,
         {{"audio", toolNames({WorkspaceTool::Dictation, WorkspaceTool::VoiceCompose, WorkspaceTool::TranscribeFile})},
          {"meetings",
           toolNames({WorkspaceTool::RecordMeeting, WorkspaceTool::MeetingMinutes, WorkspaceTool::ActionItems})},
          {"documents", toolNames({WorkspaceTool::Translate, WorkspaceTool::Summarize, WorkspaceTool::Redact,
                                   WorkspaceTool::ExtractText})},
          {"writing", toolNames({WorkspaceTool::Proofread, WorkspaceTool::Humanize})}}},
        {"tools, japanese: by description",
         "japanese",
         QuickSwitcherScope::Tools,
         {{"tools", toolNames({WorkspaceTool::Translate, WorkspaceTool::Proofread})}}},
        {"tools, nothing matches", "zebra", QuickSwitcherScope::Tools, {}},
        {"notes, a note of block markers alone has no title, with a query too", "[", QuickSwitcherScope::Notes, {}},
        {"notes, empty: every note that has a title",
         "",
         QuickSwitcherScope::Notes,
         {{"notes", {"Trip plan", "Meeting notes", "Shopping", "Plans for Monday", "Café list"}}}},
        {"history, empty: every run loaded", "", QuickSwitcherScope::History, {{"history", allHistory}}},
        {"history, a query: the feed searched already",
         "zebra",
         QuickSwitcherScope::History,
         {{"history", allHistory}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shapeOf(results.build(c.query, c.scope, suggested, notes, history)), c.shape) << c.name;

    // Without notes, runs or suggestions nothing is left but what the catalogue matches.
    EXPECT_EQ(shapeOf(results.build("", QuickSwitcherScope::All, suggested, {}, {})),
              (Shape{{"tools",
                      toolNames({WorkspaceTool::Dictation, WorkspaceTool::ExtractText, WorkspaceTool::Translate})}}));
    // A scope with nothing to show gives no section at all, not a heading over an empty one.
    EXPECT_TRUE(results.build("", QuickSwitcherScope::History, suggested, notes, {}).isEmpty());
    EXPECT_TRUE(results.build("", QuickSwitcherScope::Notes, suggested, {}, history).isEmpty());
}

TEST_F(QuickSwitcherResultsTest, NotesScopeKeepsFiftyWithoutTermsAndEveryMatchWithThem) {
    QList<LibraryNote> many;
    for (int n = 0; n < 60; ++n)
        many.append(note(n, QStringLiteral("Note %1\nbody").arg(n)));
    // The limit of fifty keeps the front of the list, which is the newest notes: 0 to 49 of the
    // 60.
    const QList<QuickSwitcherSection> recent = results.build("", QuickSwitcherScope::Notes, suggested, many, {});
    // Stops the test before first() is called on an empty list.
    ASSERT_EQ(recent.size(), 1);
    ASSERT_EQ(recent.first().items.size(), 50);
    EXPECT_EQ(recent.first().items.first().summarized().title, "Note 0");
    EXPECT_EQ(recent.first().items.last().summarized().title, "Note 49");
    // All 60 bodies hold the word in small letters, so capitals must match them and the limit must
    // not apply.
    const QList<QuickSwitcherSection> found = results.build("BODY", QuickSwitcherScope::Notes, suggested, many, {});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().items.size(), 60);
}

TEST_F(QuickSwitcherResultsTest, OneCharacterTermsFindTheNotesHoldingThemFolded) {
    // Capitals and accents are folded on both sides: É finds every titled note with an e, accented
    // or not. The notes without a title stay out even here.
    const struct {
        QString query;
        QStringList titles;
    } cases[] = {
        {"k", {"Trip plan", "Shopping"}},
        {"É", {"Trip plan", "Meeting notes", "Café list"}},
        {"M", {"Meeting notes", "Shopping", "Plans for Monday"}},
        {"mi", {"Shopping"}},
        {"e k", {"Trip plan"}},
        {"z", {}},
    };
    // Each query typed afresh, then each grown from the one before.
    for (bool grown : {false, true}) {
        // Kept through the whole table, so each query meets what the one before left behind. Only
        // M to mi narrows. From k to É the result gains Meeting notes, which k did not match, so
        // looking only through the last matches would lose it.
        QuickSwitcherResults typed;
        for (const auto &c : cases) {
            QuickSwitcherResults &built = grown ? typed : results;
            // The empty query comes between the cases, so that none of them follows directly on
            // another search.
            if (!grown)
                built.build("", QuickSwitcherScope::Notes, suggested, notes, {});
            QStringList titles;
            for (const QuickSwitcherSection &section :
                 built.build(c.query, QuickSwitcherScope::Notes, suggested, notes, {}))
                for (const QuickSwitcherItem &item : section.items)
                    titles.append(item.summarized().title);
            EXPECT_EQ(titles, c.titles) << c.query.toStdString() << (grown ? " grown" : "");
        }
    }
}

// A note is found by the units of its folded text, whatever their place or kind: letters that
// fold from capitals and accented ones, ideographs, surrogate pairs, a word far into a long note.
TEST_F(QuickSwitcherResultsTest, TermsFindTheNotesWhoseFoldedTextsHoldThem) {
    // Grows in steps of four from 10 characters to 20002, so zebra starts beyond the first 20000.
    // The filler has no z, which leaves the last word as the only place where zeb and z can match.
    QString longNote = "Long note\n";
    while (longNote.size() < 20000)
        longNote += "x y ";
    longNote += "zebra";
    const QList<LibraryNote> texts{note(1, "会議の資料\nagenda"), note(2, "Smile 🙂 today"), note(3, "ĀBC title"),
                                   note(4, longNote), note(5, "Plain text")};
    // The two smileys share their first UTF-16 unit and differ in the second, so a search that
    // went by single units would wrongly find 😀 in the note with 🙂. The term ā folds to a and so
    // finds all five notes, the long one only through the end of zebra.
    const struct {
        QString query;
        QStringList titles;
    } cases[] = {
        {"会", {"会議の資料"}},
        {"資料 AGENDA", {"会議の資料"}},
        {"🙂", {"Smile 🙂 today"}},
        {"😀", {}},
        {"abc", {"ĀBC title"}},
        {"ā", {"会議の資料", "Smile 🙂 today", "ĀBC title", "Long note", "Plain text"}},
        {"zeb", {"Long note"}},
        {"z", {"Long note"}},
        {"T", {"Smile 🙂 today", "ĀBC title", "Long note", "Plain text"}},
    };
    for (const auto &c : cases) {
        // A new object for each query, so that no match can come from an earlier search.
        QuickSwitcherResults fresh;
        QStringList titles;
        for (const QuickSwitcherSection &section :
             fresh.build(c.query, QuickSwitcherScope::Notes, suggested, texts, {}))
            for (const QuickSwitcherItem &item : section.items)
                titles.append(item.summarized().title);
        EXPECT_EQ(titles, c.titles) << c.query.toStdString();
    }
}

TEST_F(QuickSwitcherResultsTest, ItemsCarryStableIdsKindsDetailsAndDates) {
    // No tool matches trip and no runs are passed in, so the note's section is the only one in
    // both scopes.
    const QList<QuickSwitcherSection> all = results.build("trip", QuickSwitcherScope::All, suggested, notes, {});
    const QList<QuickSwitcherSection> scoped = results.build("trip", QuickSwitcherScope::Notes, suggested, notes, {});
    ASSERT_EQ(all.size(), 1);
    ASSERT_EQ(scoped.size(), 1);
    const QuickSwitcherItem &trip = all.first().items.first();
    // The same note must be an equal item whichever scope found it.
    EXPECT_EQ(trip, scoped.first().items.first());
    // The id is the prefix and the UUID without braces, in capitals.
    EXPECT_EQ(trip.id(), "note-" + notes.first().id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(trip.kind, QuickSwitcherItem::Kind::note(notes.first().id));
    // The detail is the text after the title line, without its list and bold marks but with its
    // line break kept.
    EXPECT_EQ(trip.summarized().detail, "pack the tent\nbook the train");
    EXPECT_EQ(trip.date, notes.first().updatedAt);
    EXPECT_EQ(trip.symbol(), "note.text");

    const QuickSwitcherItem translate = QuickSwitcherItem::page(WorkspacePage::tool(WorkspaceTool::Translate));
    EXPECT_EQ(translate.id(), "page-translate");
    EXPECT_EQ(translate.detail, toolSummary(WorkspaceTool::Translate));
    // A page has no time of its own, unlike a note or a run.
    EXPECT_EQ(translate.date, std::nullopt);
    EXPECT_EQ(translate.symbol(), "character.bubble");
    EXPECT_EQ(QuickSwitcherItem::page(WorkspacePage::settings()).id(), "page-settings");
    EXPECT_EQ(QuickSwitcherItem::page(WorkspacePage::settings()).symbol(), "gearshape");
    EXPECT_EQ(QuickSwitcherItem::page(WorkspacePage::home()).detail, "");
    // A run shows the symbol of the tool that made it, here the same as the Translate page.
    EXPECT_EQ(history.first().symbol(), "character.bubble");
    // The tool is part of a run's identity: one UUID under two tools makes two different kinds.
    EXPECT_NE(QuickSwitcherItem::Kind::history(WorkspaceTool::Translate, notes.first().id),
              QuickSwitcherItem::Kind::history(WorkspaceTool::Summarize, notes.first().id));
}

TEST_F(QuickSwitcherResultsTest, AnEditedOrDeletedNoteIsSummarisedAfresh) {
    // This first search gives the object a summary of the note that it could wrongly use again
    // below.
    ASSERT_EQ(shapeOf(results.build("tent", QuickSwitcherScope::Notes, suggested, notes, {})),
              (Shape{{"notes", {"Trip plan"}}}));
    // Same id and the same time, new text: the summary follows the text.
    notes[0].text = "# Trip plan\n- pack the stove";
    // Neither the id nor updatedAt tells that the note has changed, so only a look at the text
    // itself keeps the old word from being found.
    EXPECT_TRUE(results.build("tent", QuickSwitcherScope::Notes, suggested, notes, {}).isEmpty());
    EXPECT_EQ(shapeOf(results.build("stove", QuickSwitcherScope::Notes, suggested, notes, {})),
              (Shape{{"notes", {"Trip plan"}}}));
    // A note emptied to nothing leaves the list.
    notes[0].text = "  ";
    // This time the date moves along with the text, the way an ordinary edit would look.
    notes[0].updatedAt = notes[0].updatedAt.addSecs(5);
    EXPECT_TRUE(results.build("trip", QuickSwitcherScope::Notes, suggested, notes, {}).isEmpty());
    notes.removeFirst();
    // The blank note 2 is now at the front of the list, but it has no title, so the first item is
    // Meeting notes.
    EXPECT_EQ(
        results.build("", QuickSwitcherScope::Notes, suggested, notes, {}).first().items.first().summarized().title,
        "Meeting notes");
}

TEST_F(QuickSwitcherResultsTest, BadQueriesGiveResultsOrNothingNeverACrash) {
    QString thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += QStringLiteral("word%1 ").arg(i);
    // A null character, bare quotes, a surrogate pair, a lone combining mark, right-to-left text,
    // a thousand terms and one very long term. What they find is left open.
    for (const QString &query : {QString(QChar(0)), QStringLiteral("\"\""), QStringLiteral("😀"),
                                 QStringLiteral("\u0301"), QStringLiteral("שלום"), thousand, QString(5000, u'a')}) {
        for (QuickSwitcherScope scope : allQuickSwitcherScopes()) {
            const QList<QuickSwitcherSection> sections = results.build(query, scope, suggested, notes, history);
            // Whatever the query, a section that is returned holds at least one item.
            for (const QuickSwitcherSection &section : sections)
                EXPECT_FALSE(section.items.isEmpty()) << section.id.toStdString();
        }
    }
    // The accent folds away in the term and in the note, so a query of nothing else finds no note,
    // not even one that spells é as a letter and a mark.
    EXPECT_EQ(shapeOf(results.build(QStringLiteral("\u0301"), QuickSwitcherScope::Notes, suggested,
                                    {note(1, QStringLiteral("Cafe\u0301"))}, {})),
              (Shape{}));
}

TEST_F(QuickSwitcherResultsTest, ATermOfMarksAloneNarrowsNoLaterSearch) {
    // Each search after the first may look only through the last one's matches; a term that folds to
    // nothing matched no note and must not stand for every term after it.
    const QList<QStringList> sequences{
        {"plan", QStringLiteral("plan \u0301"), "plan monday"},
        {QStringLiteral("\u0301"), "monday"},
        {QStringLiteral("\u0301 \u0300"), "plan", "plan monday"},
    };
    // In the first sequence the second query finds nothing. If plan monday then looked only
    // through those matches, it would find nothing either, although Plans for Monday holds both
    // words.
    for (const QStringList &queries : sequences) {
        QuickSwitcherResults fresh;
        // Overwritten by each query, so only the answer to the last one is checked; the earlier
        // ones serve to set up the object.
        QList<QuickSwitcherSection> last;
        for (const QString &query : queries)
            last = fresh.build(query, QuickSwitcherScope::Notes, suggested, notes, {});
        // Each sequence ends with a query that holds monday, and only one of the notes has that
        // word.
        EXPECT_EQ(shapeOf(last), (Shape{{"notes", {"Plans for Monday"}}})) << queries.join(" | ").toStdString();
    }
}

// Every scope must come back from its own string, so that a stored choice can be read again.
// Reading is exact: a capital letter or a missing one gives no scope, and neither does pages,
// which is the id of a section and not a scope.
TEST(QuickSwitcherScope, StoredFormsRoundTripAndOthersAreNone) {
    for (QuickSwitcherScope scope : allQuickSwitcherScopes())
        EXPECT_EQ(quickSwitcherScopeFromString(toString(scope)), scope);
    for (const char *raw : {"", "All", "tool", "pages"})
        EXPECT_EQ(quickSwitcherScopeFromString(raw), std::nullopt) << raw;
}

} // namespace
