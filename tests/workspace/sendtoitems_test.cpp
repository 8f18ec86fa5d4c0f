/*
 * Covers the way from a SendableText to menu items and on to the hand-off that carries them out.
 * The text describes what may be sent: its source tool, an optional original, a file name, and
 * whether notes and files are allowed. SendToItems turns this into groups of items, leaving out
 * targets that the hand-off cannot reach, and ItemContextMenu wraps them with Copy and Delete for
 * a row. Many tests trigger the items and look at the fakes to see that what was offered really
 * arrives.
 */
#include "workspace/sendtoitems.h"

#include "handofffakes.h"
#include "menutitles.h"
#include "support/testsupport.h"
#include "workspace/itemcontextmenu.h"

#include <QMenu>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

class SendToTest : public ::testing::Test, protected HandoffFakes {
protected:
    // Not among the targets the hand-off has at the start, which is why Humanize shows up just in
    // the case that sets it.
    FakeTextTool humanizeTarget;
};

// Carries both an original and a source tool, so its menu has the extra note item and no
// Translate.
SendableText translation() {
    SendableText t;
    t.text = "Hello";
    t.original = QString::fromUtf8("こんにちは");
    t.fileName = "Translate";
    t.from = WorkspaceTool::Translate;
    return t;
}

} // namespace

// Any tool may take text (the hand-off knows which do); the source never does.
TEST(SendableTextTest, TargetsLeaveOutTheSource) {
    SendableText t;
    // Without a source nothing is left out.
    EXPECT_EQ(t.targets(), allTools());
    for (WorkspaceTool from : {WorkspaceTool::Summarize, WorkspaceTool::Dictation}) {
        t.from = from;
        QList<WorkspaceTool> others = allTools();
        // Removing from the full list keeps the order of the others, so the check covers the order
        // of the targets as well.
        others.removeOne(from);
        EXPECT_EQ(t.targets(), others);
    }
}

TEST(SendableTextTest, FromEntriesAndNotes) {
    HistoryEntry entry;
    entry.tool = "translate";
    EXPECT_FALSE(SendableText::fromEntry(entry, std::nullopt)); // no text
    // An empty text counts as text; it is the missing one above that gives no result.
    entry.text = QString("");
    auto empty = SendableText::fromEntry(entry, WorkspaceTool::Translate);
    ASSERT_TRUE(empty);
    // The file name is the tool's title, not the stored id "translate".
    EXPECT_EQ(empty->fileName, "Translate");
    EXPECT_EQ(empty->from, WorkspaceTool::Translate);
    EXPECT_TRUE(empty->allowsNewNote && empty->allowsFiles);
    entry.tool = "someFutureTool";
    // An id that matches no known tool is used as the file name unchanged, so such an entry can
    // still be sent and saved.
    EXPECT_EQ(SendableText::fromEntry(entry, std::nullopt)->fileName, "someFutureTool");

    EXPECT_FALSE(SendableText::fromNote(" \n\t", "New Note"));
    auto note = SendableText::fromNote("- ", "New Note"); // markers only: not blank
    ASSERT_TRUE(note);
    EXPECT_EQ(note->fileName, "New Note");
    // The text is a note already, so a new note from it is not offered, while saving and sharing
    // stay.
    EXPECT_FALSE(note->allowsNewNote);
    EXPECT_TRUE(note->allowsFiles);
}

TEST_F(SendToTest, ItemsOfTheCommonSources) {
    QMenu result;
    SendToItems::addTo(&result, translation(), handoff);
    EXPECT_EQ(menuTitles(result), (QStringList{"New Note", "New Note with Original Text", "—", "Summarize", "Proofread",
                                               "—", "Save as File…", "Share…"}));

    HistoryEntry entry;
    entry.tool = "summarize";
    entry.text = "row";
    QMenu row;
    // The source is passed as nullopt, and Summarize is offered although the entry came from that
    // tool: the source is taken from the argument, not from the entry.
    SendToItems::addTo(&row, *SendableText::fromEntry(entry, std::nullopt), handoff);
    EXPECT_EQ(menuTitles(row),
              (QStringList{"New Note", "—", "Translate", "Summarize", "Proofread", "—", "Save as File…", "Share…"}));

    QMenu note;
    SendToItems::addTo(&note, *SendableText::fromNote("note", "note"), handoff);
    // With no note item the menu starts directly with the tools, without a separator in front.
    EXPECT_EQ(menuTitles(note), (QStringList{"Translate", "Summarize", "Proofread", "—", "Save as File…", "Share…"}));
}

// Only what the hand-off can carry out is offered: a tool without a session or a new note
// without a notes store would take the text and lose it. Separators stand only between groups.
TEST_F(SendToTest, OnlyBuiltTargetsAreOffered) {
    // notes and targets say what the hand-off can reach, and expected lists the titles for the
    // same translation each time.
    struct Case {
        const char *name;
        bool notes;
        ToolHandoff::Targets targets;
        QStringList expected;
    };
    const Case cases[] = {
        {"everything built",
         true,
         {{WorkspaceTool::Translate, &translateTarget},
          {WorkspaceTool::Summarize, &summarizeTarget},
          {WorkspaceTool::Proofread, &proofreadTarget}},
         {"New Note", "New Note with Original Text", "—", "Summarize", "Proofread", "—", "Save as File…", "Share…"}},
        {"only the source tool", false, {{WorkspaceTool::Translate, &translateTarget}}, {"Save as File…", "Share…"}},
        {"no notes",
         false,
         {{WorkspaceTool::Translate, &translateTarget}, {WorkspaceTool::Proofread, &proofreadTarget}},
         {"Proofread", "—", "Save as File…", "Share…"}},
        {"no tools", true, {}, {"New Note", "New Note with Original Text", "—", "Save as File…", "Share…"}},
        {"a tool a further feature adds, in its catalogue place",
         false,
         {{WorkspaceTool::Humanize, &humanizeTarget}, {WorkspaceTool::Proofread, &proofreadTarget}},
         {"Proofread", "Humanize", "—", "Save as File…", "Share…"}},
    };
    for (const Case &c : cases) {
        // Both are set before the menu is built, since the items are chosen at that moment.
        notes.built = c.notes;
        handoff.setTargets(c.targets);
        QMenu menu;
        SendToItems::addTo(&menu, translation(), handoff);
        EXPECT_EQ(menuTitles(menu), c.expected) << c.name;
        // Goes over the separators too, which do nothing when triggered.
        for (QAction *action : menu.actions())
            action->trigger();
        // Whatever was offered and chosen reached its target.
        EXPECT_EQ(notes.created.size(), c.notes ? 2 : 0) << c.name;
        // value() gives a null pointer for a tool that is not in the case's targets, so the
        // expected count is 1 just where a target was set.
        EXPECT_EQ(proofreadTarget.received.size(), c.targets.value(WorkspaceTool::Proofread) ? 1 : 0) << c.name;
        EXPECT_EQ(humanizeTarget.received.size(), c.targets.value(WorkspaceTool::Humanize) ? 1 : 0) << c.name;
        // The fakes are shared by all cases, so what they recorded must be emptied or the next
        // case would count it again.
        notes.created.clear();
        proofreadTarget.received.clear();
        humanizeTarget.received.clear();
    }
    // A note's text with nothing to send to offers only the file items.
    notes.built = false;
    handoff.setTargets({});
    QMenu note;
    SendToItems::addTo(&note, *SendableText::fromNote("note", "note"), handoff);
    EXPECT_EQ(menuTitles(note), (QStringList{"Save as File…", "Share…"}));
}

TEST_F(SendToTest, ItemsActThroughTheHandoff) {
    QMenu menu;
    SendToItems::addTo(&menu, translation(), handoff);
    const auto actions = menu.actions();
    // Separators take up an index: 0 and 1 are the notes, 3 and 4 the tools, 6 and 7 the file
    // items.
    actions[1]->trigger(); // New Note with Original Text
    // The original comes first, then a blank line, then the translation.
    EXPECT_EQ(notes.created, QStringList{QString::fromUtf8("こんにちは\n\nHello")});
    EXPECT_EQ(navigation.page(), WorkspacePage::notes());
    actions[4]->trigger(); // Proofread
    EXPECT_EQ(proofreadTarget.received.value(0).first, "Hello");
    actions[6]->trigger(); // Save as File…
    // The proposed name is the text's fileName with ".txt" added.
    EXPECT_EQ(prompts.proposed, QStringList{"Translate.txt"});
    actions[7]->trigger(); // Share…
    EXPECT_TRUE(prompts.shownMenu);
}

TEST_F(SendToTest, RowMenusWithAndWithoutTextAndDelete) {
    int deletes = 0;
    SendableText text;
    text.text = "copied";
    QMenu both;
    // Delete is passed as a callback, and the counter shows that the item calls it once and does
    // not act by itself.
    ItemContextMenu::addTo(&both, text, handoff, [&] { ++deletes; });
    EXPECT_EQ(menuTitles(both), (QStringList{"Copy", "Send to", "—", "Delete…"}));
    both.actions()[0]->trigger();
    // value_or() turns an empty clipboard into an empty string, so a Copy that did nothing fails
    // the comparison.
    EXPECT_EQ(QString::fromUtf8(clipboard.paste().value_or(QByteArray())), "copied");
    both.actions()[3]->trigger();
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(menuTitles(*both.actions()[1]->menu()).first(), "New Note");

    QMenu onlyDelete;
    // Without text both Copy and Send to go, and the separator with them, as there is nothing left
    // to divide.
    ItemContextMenu::addTo(&onlyDelete, std::nullopt, handoff, [&] { ++deletes; });
    EXPECT_EQ(menuTitles(onlyDelete), QStringList{"Delete…"});
    QMenu noDelete;
    // No callback means no Delete item, and again no separator at the end.
    ItemContextMenu::addTo(&noDelete, text, handoff);
    EXPECT_EQ(menuTitles(noDelete), (QStringList{"Copy", "Send to"}));
    QMenu nothing;
    ItemContextMenu::addTo(&nothing, std::nullopt, handoff);
    EXPECT_TRUE(nothing.actions().isEmpty());
}

TEST_F(SendToTest, TheNextMenuFollowsTheInterfaceLanguage) {
    std::optional<test::JapaneseTranslators> translators(std::in_place);
    QMenu menu;
    SendToItems::addTo(&menu, translation(), handoff);
    // The translators are removed before the titles are read, so the Japanese texts must have been
    // fixed when the menu was built. A menu made after this would follow the new language.
    translators.reset();
    EXPECT_EQ(menuTitles(menu), (QStringList{QString::fromUtf8("新規メモ"), QString::fromUtf8("原文付きの新規メモ"),
                                             "—", QString::fromUtf8("要約"), QString::fromUtf8("校正"), "—",
                                             QString::fromUtf8("ファイルとして保存…"), QString::fromUtf8("共有…")}));
}
