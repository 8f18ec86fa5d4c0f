/*
 * Exercises the session with a checker steered by hand, a fake model that counts holds and an undo
 * stack. Suggestions reach the page directly through addSuggestions() or as results of a running
 * check, and edits then move or drop them. Three sets of positions matter: those of the text when
 * the check began, in which results arrive; those of the text now; and those an undo brings back.
 * Positions count UTF-16 units, while the size limit counts user-perceived characters.
 */
#include "proofreadsessionfixture.h"

#include "tools/proofread/proofreadmeasurements.h"

#include <QJsonDocument>

using namespace velmora;
using namespace velmora::test;
using Phase = ProofreadSession::Phase;

namespace {

// Thirty-six different characters: position and character determine each other, so a range that is
// off by one picks the wrong text and shows up in the comparison.
const QString kLetters = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");

// Every open suggestion still covers its original: what the page shows stays true.
void expectSuggestionsFitText(const ProofreadSession &session) {
    for (const ProofreadSuggestion &s : session.suggestions()) {
        // Needed before the comparison, as mid() cuts a range that runs past the end instead of
        // failing. A failed ASSERT leaves this helper, not the calling test.
        ASSERT_LE(s.range.end, session.text().size());
        EXPECT_EQ(session.text().mid(s.range.start, s.range.length()), s.original);
    }
}

// Whether a line of the "proofread" log begins so.
bool logged(const LogCapture &log, const QString &start) {
    const QStringList lines = log.messages(QStringLiteral("proofread"));
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.startsWith(start); });
}

} // namespace

// MARK: - Typing, accept and ignore

TEST_F(ProofreadSessionTest, TypingMovesDropsOrKeepsEachSuggestionByTheOverlapRule) {
    // Ranges are half-open. A suggestion over text is dropped when the edit reaches into it; an
    // edit that merely touches its start or end leaves it whole. One after the edit moves by
    // inserted minus removed units: "XYZ" over 2 to 4 adds 1, so 10 to 14 becomes 11 to 15. An
    // insertion has an empty range, so touching it is enough to drop it: deleting 3 to 5 removes
    // one at 5, while typing at 4 moves it to 6.
    const struct {
        const char *name;
        TextRange suggestion;
        TextRange edit;
        QString typed;
        std::optional<TextRange> after;
    } cases[] = {
        {"typing inside", {10, 14}, {12, 12}, "x", std::nullopt},
        {"typing at its first position", {10, 14}, {10, 10}, "x", TextRange{11, 15}},
        {"typing just after its last position", {10, 14}, {14, 14}, "x", TextRange{10, 14}},
        {"typing before it", {10, 14}, {0, 0}, "x", TextRange{11, 15}},
        {"an emoji typed before it", {10, 14}, {0, 0}, QStringLiteral("😀"), TextRange{12, 16}},
        {"pasting three over two before it", {10, 14}, {2, 4}, "XYZ", TextRange{11, 15}},
        {"deleting across its start", {10, 14}, {8, 11}, "", std::nullopt},
        {"deleting across its end", {10, 14}, {13, 16}, "", std::nullopt},
        {"deleting up to its start", {10, 14}, {7, 10}, "", TextRange{7, 11}},
        {"deleting from its end", {10, 14}, {14, 16}, "", TextRange{10, 14}},
        {"retyping it whole", {10, 14}, {10, 14}, "KLMN", std::nullopt},
        {"an insertion: deleting up to it", {5, 5}, {3, 5}, "", std::nullopt},
        {"an insertion: deleting from it", {5, 5}, {5, 7}, "", std::nullopt},
        {"an insertion: typing at it", {5, 5}, {5, 5}, "x", std::nullopt},
        {"an insertion: typing before it", {5, 5}, {4, 4}, "x", TextRange{6, 6}},
        {"an insertion: typing after it", {5, 5}, {6, 6}, "x", TextRange{5, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session().reset();
        type(kLetters);
        const ProofreadSuggestion s = suggestion(c.suggestion.start, c.suggestion.end, QStringLiteral("r"));
        session().addSuggestions({s});
        ASSERT_EQ(session().selectedId(), s.id);
        edit(c.edit.start, c.edit.end, c.typed);
        if (c.after) {
            ASSERT_EQ(session().suggestions().size(), 1);
            EXPECT_EQ(session().suggestions().first().range, *c.after);
            EXPECT_EQ(session().selectedId(), s.id);
            expectSuggestionsFitText(session());
        } else {
            EXPECT_TRUE(session().suggestions().isEmpty());
            // The selection does not pass to a neighbour when typing removes it.
            EXPECT_EQ(session().selectedId(), std::nullopt);
        }
        // The found count records what turned up; dropping a suggestion does not lower it.
        EXPECT_EQ(session().foundCount(), 1);
        EXPECT_FALSE(undo.canUndo()) << "typing is the text view's step, not the session's";
    }
}

TEST_F(ProofreadSessionTest, AcceptAndIgnoreMoveTheSelectionToTheNextOrTheNewLast) {
    enum class Op { Accept, Ignore };
    const struct {
        const char *name;
        int selected; // index of a, b, c; -1 none
        Op op;
        int target;
        int after; // index into the original three; -1 none
    } cases[] = {
        {"ignoring the selected middle one selects the next", 1, Op::Ignore, 1, 2},
        {"accepting the selected middle one selects the next", 1, Op::Accept, 1, 2},
        {"ignoring the selected last one selects the new last", 2, Op::Ignore, 2, 1},
        {"accepting the selected last one selects the new last", 2, Op::Accept, 2, 1},
        {"ignoring another keeps the selection", 0, Op::Ignore, 2, 0},
        {"accepting another keeps the selection", 2, Op::Accept, 0, 2},
        {"nothing selected stays so", -1, Op::Ignore, 1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session().reset();
        type(QStringLiteral("one two three four"));
        // The ids are fixed when the list is built, so the checks below can name a suggestion
        // after its range has moved or it has left the page.
        const QList<ProofreadSuggestion> three = {suggestion(0, 3, "One"), suggestion(4, 7, "Two"),
                                                  suggestion(8, 13, "Three")};
        session().addSuggestions(three);
        session().setSelectedId(c.selected < 0 ? std::nullopt : std::optional<QUuid>(three[c.selected].id));
        if (c.op == Op::Accept)
            session().accept(three[c.target].id);
        else
            session().ignore(three[c.target].id);
        EXPECT_EQ(session().suggestions().size(), 2);
        EXPECT_EQ(session().selectedId(), c.after < 0 ? std::nullopt : std::optional<QUuid>(three[c.after].id));
        expectSuggestionsFitText(session());
        EXPECT_EQ(session().foundCount(), 3);
    }

    session().reset();
    type(QStringLiteral("only"));
    const ProofreadSuggestion only = suggestion(0, 4, "Only");
    session().addSuggestions({only});
    session().ignore(only.id);
    EXPECT_EQ(session().selectedId(), std::nullopt);
    // The first id has just left the page and the second was never on it. Had the accept added a
    // step, the name below would be "Accept Suggestion".
    session().ignore(only.id);
    session().accept(QUuid::createUuid());
    EXPECT_EQ(undo.undoName(), QStringLiteral("Ignore Suggestion")) << "unknown ids add no step";
}

TEST_F(ProofreadSessionTest, AcceptReplacesTheRangeAndShiftsWhatFollows) {
    type(QStringLiteral("She dont know it. We recieve 😀 then."));
    const ProofreadSuggestion dont = suggestion(4, 8, QStringLiteral("doesn't"));
    const ProofreadSuggestion recieve = suggestion(21, 28, QStringLiteral("received"));
    // An insertion: the range is empty and sits before the full stop. The emoji at 29 takes two
    // units, so "then" runs from 32 to 36.
    const ProofreadSuggestion comma = suggestion(36, 36, QStringLiteral(","));
    session().addSuggestions({recieve, comma, dont});
    EXPECT_EQ(session().suggestions().first().id, dont.id) << "kept in order of location";
    EXPECT_EQ(session().selectedId(), dont.id);

    session().accept(dont.id);
    EXPECT_EQ(session().text(), QStringLiteral("She doesn't know it. We recieve 😀 then."));
    // Four units became seven, so what follows moves by 3: 21 to 28 becomes 24 to 31, and 36
    // becomes 39.
    EXPECT_EQ(ranges(), (QList<TextRange>{{24, 31}, {39, 39}}));
    expectSuggestionsFitText(session());
    // The later one is accepted first. Text before an accepted range does not move, so "recieve"
    // stays at 24.
    session().accept(comma.id);
    EXPECT_EQ(session().text(), QStringLiteral("She doesn't know it. We recieve 😀 then,."));
    session().accept(recieve.id);
    EXPECT_EQ(session().text(), QStringLiteral("She doesn't know it. We received 😀 then,."));
    EXPECT_TRUE(session().suggestions().isEmpty());
    EXPECT_EQ(session().foundCount(), 3);
}

TEST_F(ProofreadSessionTest, AStaleOrOverlappingAcceptOnlyRemovesTheSuggestion) {
    type(QStringLiteral("I has a apple."));
    const ProofreadSuggestion has = suggestion(2, 7, QStringLiteral("have an")); // "has a"
    const ProofreadSuggestion a = suggestion(6, 7, QStringLiteral("an"));        // "a", inside it
    session().addSuggestions({has, a});
    // The accepted range, 2 to 7, contains the other one, 6 to 7, so no shift would fit it. It
    // keeps its numbers, which now cover the space in "have an" and no longer its original "a".
    session().accept(has.id);
    EXPECT_EQ(session().text(), QStringLiteral("I have an apple."));
    ASSERT_EQ(session().suggestions().size(), 1);
    EXPECT_EQ(session().suggestions().first().range, (TextRange{6, 7})) << "an overlapping one keeps its place";
    EXPECT_EQ(undo.undoName(), QStringLiteral("Accept Suggestion"));

    undo.clear();
    session().accept(a.id);
    EXPECT_EQ(session().text(), QStringLiteral("I have an apple."));
    EXPECT_TRUE(session().suggestions().isEmpty());
    EXPECT_FALSE(undo.canUndo());

    // A range past the end, and a composed original matching its decomposed text.
    session().reset();
    type(QStringLiteral("Cafe\u0301 ok"));
    // The text is 8 units long, with "ok" at 6 to 8. Cutting out 6 to 12 with mid() would still
    // yield "ok" and match the original, so the end of the range has to be checked as well.
    const ProofreadSuggestion past{QUuid::createUuid(), {6, 12}, QStringLiteral("ok"), QStringLiteral("OK")};
    // The original has one composed é, the text a letter and a combining accent. The two are
    // canonically equal, so the accept goes through and replaces all 5 units.
    const ProofreadSuggestion composed{QUuid::createUuid(), {0, 5}, QStringLiteral("Café"), QStringLiteral("Cafés")};
    session().addSuggestions({composed, past});
    session().accept(past.id);
    EXPECT_EQ(session().text(), QStringLiteral("Cafe\u0301 ok"));
    EXPECT_FALSE(undo.canUndo());
    session().accept(composed.id);
    EXPECT_EQ(session().text(), QStringLiteral("Cafés ok"));
}

// MARK: - Undo and redo

TEST_F(ProofreadSessionTest, UndoAndRedoPutBackTextSuggestionsAndSelection) {
    type(QStringLiteral("She dont know. We recieve it."));
    const ProofreadSuggestion dont = suggestion(4, 8, QStringLiteral("doesn't"));
    const ProofreadSuggestion recieve = suggestion(18, 25, QStringLiteral("received"));
    session().addSuggestions({dont, recieve});

    session().accept(dont.id);
    EXPECT_EQ(session().selectedId(), recieve.id);
    // The accept moved the selection to this one. Ignoring it empties the list, so the undo that
    // follows has to bring back the suggestion and the selection together.
    session().ignore(recieve.id);
    EXPECT_EQ(undo.undoName(), QStringLiteral("Ignore Suggestion"));

    undo.undo();
    EXPECT_EQ(session().suggestions().size(), 1);
    EXPECT_EQ(session().suggestions().first().id, recieve.id);
    EXPECT_EQ(session().selectedId(), recieve.id);
    EXPECT_EQ(undo.undoName(), QStringLiteral("Accept Suggestion"));
    EXPECT_EQ(undo.redoName(), QStringLiteral("Ignore Suggestion"));

    undo.undo();
    EXPECT_EQ(session().text(), QStringLiteral("She dont know. We recieve it."));
    // Compares whole suggestions, not just ids: the second must be back at 18 to 25 after having
    // moved to 21 to 28.
    EXPECT_EQ(session().suggestions(), (QList<ProofreadSuggestion>{dont, recieve}));
    EXPECT_EQ(session().selectedId(), dont.id);
    EXPECT_EQ(undo.redoName(), QStringLiteral("Accept Suggestion"));

    undo.redo();
    EXPECT_EQ(session().text(), QStringLiteral("She doesn't know. We recieve it."));
    ASSERT_EQ(session().suggestions().size(), 1);
    EXPECT_EQ(session().suggestions().first().range, (TextRange{21, 28}));
    EXPECT_EQ(session().selectedId(), recieve.id);
    undo.redo();
    EXPECT_TRUE(session().suggestions().isEmpty());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(session().foundCount(), 2) << "found count stays through undo and redo";

    // A new step forgets what could be redone.
    undo.undo();
    // The ignore has just been undone and could be redone; a fresh step in its place must clear
    // that.
    session().ignore(recieve.id);
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(ProofreadSessionTest, HidingAndClearingDropOnlyTheSessionsSteps) {
    type(QStringLiteral("a b c"));
    session().addSuggestions({suggestion(0, 1, "A"), suggestion(2, 3, "B")});
    int typingUndone = 0;
    const int typist = 0;
    undo.registerStep(&typist, nullptr, [&] { ++typingUndone; });
    session().ignore(session().suggestions().first().id);
    ASSERT_EQ(undo.undoName(), QStringLiteral("Ignore Suggestion"));

    session().setVisible(true);
    // Going out of sight removes the steps the session owns. The top of the stack is then the
    // typing step, so undo leaves the ignore in force and one suggestion remains.
    session().setVisible(false);
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(typingUndone, 1) << "the typing step below stays";
    EXPECT_EQ(session().suggestions().size(), 1);

    undo.registerStep(&typist, nullptr, [&] { ++typingUndone; });
    session().ignore(session().suggestions().first().id);
    const int resets = session().resets();
    session().reset();
    EXPECT_EQ(session().resets(), resets + 1);
    undo.undo();
    EXPECT_EQ(typingUndone, 2);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(session().text().isEmpty());
}

TEST_F(ProofreadSessionTest, WithoutAnUndoStackAcceptAndIgnoreStillAct) {
    // The stack is optional. No step is registered then, but text and list change as usual; "teh"
    // becoming "the" keeps its length, so the second suggestion stays at 4.
    session().setUndoStack(nullptr);
    type(QStringLiteral("teh cat"));
    const ProofreadSuggestion teh = suggestion(0, 3, "the");
    session().addSuggestions({teh, suggestion(4, 7, "cats")});
    session().accept(teh.id);
    session().ignore(session().suggestions().first().id);
    EXPECT_EQ(session().text(), QStringLiteral("the cat"));
    EXPECT_TRUE(session().suggestions().isEmpty());
    EXPECT_FALSE(undo.canUndo());
}

// MARK: - Edits during a check

TEST_F(ProofreadSessionTest, ChunksArrivingAfterEditsLandWhereTheTextNowIs) {
    enum class Act { Edit, AcceptFirst, UndoAccept };
    struct Step {
        Act act;
        TextRange range = {};
        QString typed = {};
    };
    // Results name places in the text as the check began, so edits made since then have to be
    // applied to them. With "abc" typed at 0, 10 to 14 lands at 13 to 17, and the insertion at 0
    // is dropped because it was touched. Accepting "2-3-" over 2 to 4 adds 2: 10 to 14 becomes 12
    // to 16, while 3 to 5 overlaps and goes. Undoing that accept takes 10 to 14 back, but 3 to 5
    // stays lost although the text is the old one.
    const struct {
        const char *name;
        QList<Step> steps;
        QList<TextRange> later; // in the text as the check began
        QList<TextRange> after; // where each survivor is now
    } cases[] = {
        {"three characters typed at the start",
         {{Act::Edit, {0, 0}, "abc"}},
         {{10, 14}, {0, 0}, {5, 5}, {35, 36}},
         {{8, 8}, {13, 17}, {38, 39}}},
        {"a word deleted inside a later suggestion",
         {{Act::Edit, {11, 13}, ""}},
         {{10, 14}, {13, 16}, {7, 11}},
         {{7, 11}, {11, 14}}},
        {"a range deleted beside suggestions",
         {{Act::Edit, {10, 13}, ""}},
         {{13, 16}, {7, 10}, {10, 10}, {13, 13}, {20, 22}},
         {{7, 10}, {10, 13}, {17, 19}}},
        {"an emoji pasted over one character",
         {{Act::Edit, {4, 5}, QStringLiteral("😀")}},
         {{2, 4}, {4, 5}, {5, 6}},
         {{2, 4}, {6, 7}}},
        {"a suggestion accepted mid-check", {{Act::AcceptFirst}}, {{3, 5}, {10, 14}, {1, 2}}, {{1, 2}, {12, 16}}},
        {"an accept undone mid-check", {{Act::AcceptFirst}, {Act::UndoAccept}}, {{3, 5}, {10, 14}}, {{10, 14}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session().reset();
        ASSERT_NO_FATAL_FAILURE(startCheck(kLetters));
        // Kept apart from the page, whose text the steps change: the later originals have to be
        // cut from the text the check was given.
        const QString source = kLetters;
        // The first chunk: one suggestion at (2, 4), "23" to "2-3-".
        deliver({suggestion(2, 4, QStringLiteral("2-3-"))});
        const QUuid first = session().suggestions().first().id;
        for (const Step &step : c.steps) {
            switch (step.act) {
            case Act::Edit: edit(step.range.start, step.range.end, step.typed); break;
            case Act::AcceptFirst: session().accept(first); break;
            case Act::UndoAccept: undo.undo(); break;
            }
        }
        QList<ProofreadSuggestion> later;
        for (TextRange r : c.later)
            later.append({QUuid::createUuid(), r, source.mid(r.start, r.length()), QStringLiteral("!")});
        deliver(later);
        QList<TextRange> now;
        for (const ProofreadSuggestion &s : session().suggestions())
            if (s.id != first)
                now.append(s.range);
        EXPECT_EQ(now, c.after);
        expectSuggestionsFitText(session());
        EXPECT_EQ(session().tally().suggestions, 1 + c.later.size()) << "the tally counts what arrived";
        endCheck();
        // The edits are kept for placing results still to come; with the check over they are let
        // go.
        EXPECT_TRUE(session().editLog().isEmpty());
    }
}

TEST_F(ProofreadSessionTest, UndoDuringTheCheckKeepsLaterSuggestionsAndAfterANewCheckOnlyTheOld) {
    const QString source = QStringLiteral("She dont know. We recieve it. A cat sit.");
    ASSERT_NO_FATAL_FAILURE(startCheck(source));
    const ProofreadSuggestion dont = suggestion(4, 8, QStringLiteral("doesn't"));
    deliver({dont});
    session().accept(dont.id);
    // Arrived after the accept, placed in the text as the check began.
    deliver({{QUuid::createUuid(), {18, 25}, QStringLiteral("recieve"), QStringLiteral("received")},
             {QUuid::createUuid(), {32, 39}, QStringLiteral("cat sit"), QStringLiteral("cat sits")}});
    ASSERT_EQ(ranges(), (QList<TextRange>{{21, 28}, {35, 42}}));

    // Two suggestions came after the accept, so undo cannot simply put back the list as it was
    // then. It has to keep them, moved back by 3, beside the restored one.
    undo.undo();
    EXPECT_EQ(session().text(), source);
    EXPECT_EQ(ranges(), (QList<TextRange>{{4, 8}, {18, 25}, {32, 39}}));
    EXPECT_EQ(session().suggestions().first().id, dont.id);
    EXPECT_EQ(session().selectedId(), dont.id);
    expectSuggestionsFitText(session());
    endCheck();

    // Redone, then a newer check: undo brings back the old text with only the old suggestions.
    undo.redo();
    EXPECT_EQ(ranges(), (QList<TextRange>{{21, 28}, {35, 42}}));
    session().start();
    ASSERT_TRUE(waitUntil([this] { return checker->running == 1; }));
    // "He" was found in the text after the accept. Undo reaches back past the start of this newer
    // check, so the suggestion is discarded while the three from the earlier check return.
    deliver({suggestion(0, 3, QStringLiteral("He"))});
    undo.undo();
    EXPECT_EQ(session().text(), source);
    EXPECT_EQ(ranges(), (QList<TextRange>{{4, 8}, {18, 25}, {32, 39}}));
    endCheck();
}

// MARK: - The check's course

TEST_F(ProofreadSessionTest, CanCheckCountsUserPerceivedCharacters) {
    // The limit is 5,000 user-perceived characters, whatever space they take up: 5,000 flags are
    // 20,000 UTF-16 units and still pass, an accent joins its letter, and CR LF adds no more than
    // one. An empty page is refused as well.
    const struct {
        const char *name;
        QString text;
        bool can;
    } cases[] = {
        {"empty", QString(), false},
        {"5,000 letters", QString(5000, u'a'), true},
        {"5,001 letters", QString(5001, u'a'), false},
        {"5,000 emoji", QStringLiteral("😀").repeated(5000), true},
        {"5,000 flags", QStringLiteral("🇯🇵").repeated(5000), true},
        {"5,001 flags", QStringLiteral("🇯🇵").repeated(5001), false},
        {"5,000 combined letters", QStringLiteral("e\u0301").repeated(5000), true},
        {"4,999 and a CRLF", QString(4999, u'a') + QStringLiteral("\r\n"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session().reset();
        type(c.text);
        EXPECT_EQ(session().canCheck(), c.can);
    }
}

TEST_F(ProofreadSessionTest, MinimalEditTakesThePrefixFirst) {
    // The edit is what remains after cutting the common start and then the common end: the range
    // to remove and the length to insert. Taking the start first settles ties: "aaa" to "aa"
    // matches two letters at the front, so the third is deleted, 2 to 3. Units are UTF-16, so the
    // two emoji, which share their first unit, differ in the second alone and give 3 to 4.
    const struct {
        QString from;
        QString to;
        TextEdit edit;
    } cases[] = {
        {"abcd", "abcXd", {{3, 3}, 1}},
        {"aaa", "aa", {{2, 3}, 0}},
        {"same", "same", {{4, 4}, 0}},
        {"", "new", {{0, 0}, 3}},
        {"gone", "", {{0, 4}, 0}},
        {"aXa", "aa", {{1, 2}, 0}},
        {QStringLiteral("ab😀"), QStringLiteral("ab😃"), {{3, 4}, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.toStdString() + " -> " + c.to.toStdString());
        EXPECT_EQ(ProofreadSession::minimalEdit(c.from, c.to), c.edit);
    }
}

TEST_F(ProofreadSessionTest, ACheckEndsFinishedPartialOrStoppedHoldingTheModelMeanwhile) {
    ASSERT_NO_FATAL_FAILURE(startCheck(QStringLiteral("One sentence. Two sentence. Three sentence.")));
    EXPECT_EQ(model.holds, 1);
    EXPECT_TRUE(session().isHolding());
    EXPECT_EQ(session().language(), ProofreadLanguage::English);
    EXPECT_TRUE(log.contains("proofread", QStringLiteral("Proofread started: 43 chars, en, 1 chunks")));
    EXPECT_FALSE(session().canCheck());
    deliver({suggestion(4, 12, QStringLiteral("sentences"))});
    endCheck();
    EXPECT_EQ(session().checkEnd(), ProofreadCheckEnd::Finished);
    EXPECT_EQ(model.releases, 1);
    EXPECT_FALSE(session().isHolding());
    EXPECT_TRUE(logged(log, QStringLiteral("Proofread finished: finished, 1 suggestions, 0 failed "
                                           "and 0 cached chunks, tokens 10/4, first result ")));

    // A failed chunk makes it partial, and the next start begins a new tally.
    session().start();
    ASSERT_TRUE(waitUntil([this] { return checker->running == 1; }));
    // The figures and the list are emptied before the new check has a result, so the findings of
    // two checks do not mix.
    EXPECT_EQ(session().tally().received, 0);
    EXPECT_TRUE(session().suggestions().isEmpty());
    EXPECT_EQ(session().foundCount(), 0);
    checker->fail();
    endCheck();
    EXPECT_EQ(session().checkEnd(), ProofreadCheckEnd::Partial);

    // Stopped mid-check: a later result never arrives and the end is logged once.
    log.clear();
    // The log was emptied first, because both earlier checks left a finishing line and the count
    // below must see this one alone.
    session().start();
    ASSERT_TRUE(waitUntil([this] { return checker->running == 1; }));
    session().stop();
    EXPECT_EQ(session().checkEnd(), ProofreadCheckEnd::Stopped);
    EXPECT_EQ(session().phase(), Phase::Done);
    ASSERT_TRUE(waitUntil([this] { return checker->running == 0; }));
    // This answer comes after the stop. Running the posted events gives it the chance to reach the
    // session, so the empty list shows that it was ignored and not merely late.
    checker->deliver({suggestion(0, 3, QStringLiteral("On"))});
    drainPostedEvents();
    EXPECT_TRUE(session().suggestions().isEmpty());
    EXPECT_EQ(log.messages("proofread").filter(QStringLiteral("Proofread finished")).size(), 1);
    EXPECT_TRUE(logged(log, QStringLiteral("Proofread finished: stopped, 0 suggestions, 0 failed and 0 "
                                           "cached chunks, tokens 0/0, first result - ms, total ")));
    EXPECT_EQ(model.holds, 3);
    EXPECT_EQ(model.releases, 3);
}

TEST_F(ProofreadSessionTest, ATextWithoutChunksFinishesAtOnceAndSaysNothingWasChecked) {
    // Fenced code and bare numbers hold nothing to check, so there is no chunk to wait for and the
    // phase is Done as soon as start() returns.
    type(QStringLiteral("```\nlet a = 1;\n```\n123 456"));
    session().start();
    EXPECT_EQ(session().phase(), Phase::Done);
    EXPECT_EQ(session().checkEnd(), ProofreadCheckEnd::Finished);
    EXPECT_EQ(session().tally().firstResult, std::nullopt);
    EXPECT_TRUE(session().checkedNothing());
    EXPECT_FALSE(session().isClean()) << "nothing was checked, so nothing can be called clean";
    EXPECT_TRUE(logged(log, QStringLiteral("Proofread finished: finished, 0 suggestions, 0 failed and 0 "
                                           "cached chunks, tokens 0/0, first result - ms, total ")));
    EXPECT_EQ(model.holds, model.releases);

    type(QStringLiteral("A checked text."));
    session().start();
    ASSERT_TRUE(waitUntil([this] { return checker->running == 1; }));
    // An empty result counts as checked. That separates a clean text from one where nothing was
    // looked at, though both end as Finished with no suggestions.
    deliver({});
    endCheck();
    EXPECT_TRUE(session().isClean());
    EXPECT_FALSE(session().checkedNothing());
}

TEST_F(ProofreadSessionTest, ClearDuringACheckStopsItAndLeavesAnEmptyIdlePage) {
    ASSERT_NO_FATAL_FAILURE(startCheck(QStringLiteral("Clear me now.")));
    deliver({suggestion(0, 5, QStringLiteral("Clean"))});
    session().ignore(session().suggestions().first().id);
    const int resets = session().resets();
    // Called with a hold taken, a tally under way and an undo step on the stack; all of these have
    // to be wound up, not just the text.
    session().reset();
    EXPECT_EQ(session().phase(), Phase::Idle);
    EXPECT_TRUE(session().text().isEmpty());
    EXPECT_TRUE(session().suggestions().isEmpty());
    EXPECT_EQ(session().language(), std::nullopt);
    EXPECT_EQ(session().checkEnd(), std::nullopt);
    EXPECT_EQ(session().foundCount(), 0);
    EXPECT_EQ(session().resets(), resets + 1);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(session().isHolding());
    // The line reports 1 suggestion although it had been ignored, because the tally counts what
    // arrived and not what is still open.
    EXPECT_TRUE(logged(log, QStringLiteral("Proofread finished: stopped, 1 suggestions, 0 failed and 0 "
                                           "cached chunks, tokens 10/4, first result ")));
}

TEST_F(ProofreadSessionTest, ReceivedTextReplacesThePageAndChecksWhenAskedAndAllowed) {
    type(QStringLiteral("old"));
    session().addSuggestions({suggestion(0, 3, "new")});
    // Both CR LF and a lone CR become LF, and the old suggestion goes with the text it belonged
    // to.
    run(session().receive(QStringLiteral("Line one.\r\nLine two.\rEnd."), false));
    EXPECT_EQ(session().text(), QStringLiteral("Line one.\nLine two.\nEnd."));
    EXPECT_EQ(session().phase(), Phase::Idle);
    EXPECT_TRUE(session().suggestions().isEmpty());

    // One character over the limit: the text is still taken in whole, but the wish to check it is
    // passed over and the checker gets no plan.
    run(session().receive(QString(5001, u'a'), true));
    EXPECT_EQ(session().text().size(), 5001);
    EXPECT_EQ(session().phase(), Phase::Idle);
    EXPECT_TRUE(checker->plans.isEmpty());

    run(session().receive(QStringLiteral("Check this."), true));
    EXPECT_EQ(session().phase(), Phase::Checking);
    ASSERT_EQ(checker->plans.size(), 1);
    // Received again mid-check: the running check stops first.
    run(session().receive(QStringLiteral("Another."), false));
    EXPECT_EQ(session().phase(), Phase::Idle);
    EXPECT_EQ(session().text(), QStringLiteral("Another."));
    EXPECT_EQ(model.holds, model.releases);
}

// MARK: - Sample states

TEST_F(ProofreadSessionTest, SampleStatesFillThePageWithoutHoldingTheModel) {
    const struct {
        std::optional<QString> state;
        bool sampleText;
        bool cleanText;
        int open;
        qsizetype found;
        std::optional<ProofreadCheckEnd> end;
        Phase phase;
    } cases[] = {
        {std::nullopt, false, false, 0, 0, std::nullopt, Phase::Idle},
        {"empty", false, false, 0, 0, std::nullopt, Phase::Idle},
        {"missing", true, false, 0, 0, std::nullopt, Phase::Idle},
        {"checking", true, false, 2, 2, std::nullopt, Phase::Checking},
        {"stopped", true, false, 2, 2, ProofreadCheckEnd::Stopped, Phase::Done},
        {"suggestions", true, false, 3, 3, ProofreadCheckEnd::Finished, Phase::Done},
        {"reviewed", true, false, 0, 3, ProofreadCheckEnd::Finished, Phase::Done},
        {"failed", true, false, 0, 3, ProofreadCheckEnd::Partial, Phase::Done},
        {"clean", false, true, 0, 0, ProofreadCheckEnd::Finished, Phase::Done},
        {"somethingElse", true, false, 0, 0, ProofreadCheckEnd::Finished, Phase::Done},
    };
    // The sample suggestions are offsets into this text, so a change to its length shows up here
    // before their ranges are compared.
    EXPECT_EQ(ProofreadSession::sampleText().size(), 270);
    EXPECT_EQ(ProofreadSession::cleanSampleText().size(), 136);
    QList<TextRange> sampleRanges;
    for (const ProofreadSuggestion &s : ProofreadSession::sampleSuggestions())
        sampleRanges.append(s.range);
    EXPECT_EQ(sampleRanges, (QList<TextRange>{{3, 10}, {97, 101}, {211, 215}}));

    for (const auto &c : cases) {
        SCOPED_TRACE(c.state.value_or("none").toStdString());
        ProofreadSession::Dependencies deps;
        deps.llm = &model;
        deps.checker = checker;
        ProofreadSession sample(std::move(deps));
        sample.applyPreviewState(c.state);
        EXPECT_EQ(sample.text(), c.sampleText  ? ProofreadSession::sampleText()
                                 : c.cleanText ? ProofreadSession::cleanSampleText()
                                               : QString());
        EXPECT_EQ(sample.suggestions().size(), c.open);
        EXPECT_EQ(sample.foundCount(), c.found);
        EXPECT_EQ(sample.checkEnd(), c.end);
        EXPECT_EQ(sample.phase(), c.phase);
        EXPECT_EQ(sample.isPreview(), c.state.has_value());
        // True even for "checking": that phase is set for show, with no hold on the model behind
        // it.
        EXPECT_FALSE(sample.isHolding());
        // A value no state names still ends as a finished check that found nothing.
        EXPECT_EQ(sample.isClean(), c.state == QStringLiteral("clean") || c.state == QStringLiteral("somethingElse"));
        if (c.open > 0) {
            EXPECT_EQ(sample.selectedId(), sample.suggestions().first().id);
        }
        expectSuggestionsFitText(sample);
        // The page works as usual from there: Clear empties it.
        sample.reset();
        EXPECT_EQ(sample.phase(), Phase::Idle);
        EXPECT_TRUE(sample.text().isEmpty());
    }
    EXPECT_EQ(model.holds, 0);

    // A sample page is never attached to the Library.
    ProofreadSession::Dependencies deps;
    deps.llm = &model;
    ProofreadSession sample(std::move(deps));
    sample.applyPreviewState(QStringLiteral("empty"));
    // The Library is opened as usual, so the null recorder and drafts come from the preview state.
    // Unlike a session attached to null, this page does not report history as unavailable.
    run(sample.attach(Library::open(Library::defaultRoot()), ProofreadSession::kEditDelay, {}));
    EXPECT_EQ(sample.history(), nullptr);
    EXPECT_EQ(sample.drafts(), nullptr);
    EXPECT_FALSE(sample.isHistoryUnavailable());
}
