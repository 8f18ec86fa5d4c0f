/*
 * Drives Home's history card against an open library and a real feed. A test records a run through
 * a tool's history, reads it back from the feed as an entry, and builds a card for it inside one
 * window. It then checks the card's labels and size, or sends it clicks and menu actions and looks
 * for the effect in navigation, the clipboard, the receiving tools or the feed. The library has to
 * be given to the feed before a run is recorded, since the entry a card needs is looked up there.
 */
#include "home/homehistorycard.h"

#include "history/historyfeed.h"
#include "home/homehistorycardfactory.h"
#include "library/libraryfixture.h"
#include "library/texttaskhistory.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "workspace/handofffakes.h"
#include "workspace/menutitles.h"
#include "workspace/sendtoitems.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Lists the titles in menu order and leaves separators out, so regrouping a menu does not break
// the expected lists. A submenu counts as its title alone; its own items need a second call on
// that submenu.
QStringList actionTexts(const QMenu *menu) {
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    return texts;
}

// Looks a button up by its role, so the tests do not depend on its wording or place. The first
// match wins, and the result is null when the box has no such button.
QAbstractButton *button(QMessageBox *box, QMessageBox::ButtonRole role) {
    for (QAbstractButton *b : box->buttons()) {
        if (box->buttonRole(b) == role)
            return b;
    }
    return nullptr;
}

class HomeHistoryCardTest : public LibraryTest, protected HandoffFakes {
protected:
    void SetUp() override {
        library = openReady();
        // The feed reads the same library that record() writes to, which is how a run recorded by
        // a test becomes an entry.
        feed.setLibrary(library);
    }

    // A run recorded the way a tool records it; the entry as the feed lists it.
    HistoryEntry record(const QString &tool, const QString &output,
                        ActivityEvent::Outcome outcome = ActivityEvent::Outcome::Completed) {
        TextTaskHistory::Run run;
        run.input = QStringLiteral("input");
        run.output = output;
        run.outcome = outcome;
        // The qualifier is needed: the local variable run hides the helper of the same name. The
        // id it yields tells this run from others recorded earlier in the same test.
        const QUuid id = test::run(TextTaskHistory(library, tool).record(run, std::nullopt));
        for (const HistoryEntry &entry : test::run(feed.entries(std::nullopt, std::nullopt, std::nullopt))) {
            if (entry.id == id)
                return entry;
        }
        // ADD_FAILURE is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns an entry. The test is marked failed but goes on with an empty
        // entry.
        ADD_FAILURE() << "the run is not listed";
        return {};
    }

    // The window is the parent and so owns the card: tests never delete one, and cards built in a
    // loop stay until the fixture goes.
    HomeHistoryCard *card(const HistoryEntry &entry, bool showsTool, std::optional<WorkspaceTool> sendFrom) {
        return new HomeHistoryCard(entry, showsTool, sendFrom, {&feed, &navigation, &handoff}, &window);
    }

    std::shared_ptr<Library> library;
    HistoryFeed feed;
    // Declared last so that it is destroyed first, taking its cards with it while the feed they
    // point to still exists. Navigation and handoff belong to a base class and outlive all the
    // members.
    QWidget window;
};

} // namespace

TEST_F(HomeHistoryCardTest, TheTopLineNamesTheToolOnlyWhenAskedAndKnown) {
    const HistoryEntry translation = record("translate", "Good morning");
    // Changed in memory after the feed listed it, so the text and time stay those of a real run
    // and only the tool is unknown.
    HistoryEntry unknown = translation;
    unknown.tool = QStringLiteral("someFutureTool");
    const struct {
        const char *name;
        HistoryEntry entry;
        bool showsTool;
        bool namesTool;
    } cases[] = {
        {"Home", translation, true, true},
        {"a tool page", translation, false, false},
        {"a tool of another build", unknown, true, false},
    };
    for (const auto &c : cases) {
        HomeHistoryCard *shown = card(c.entry, c.showsTool, std::nullopt);
        EXPECT_EQ(shown->namesTool(), c.namesTool) << c.name;
        // The tool label is read only where a name is expected; for the other cases namesTool()
        // being false is the whole check.
        if (c.namesTool) {
            EXPECT_EQ(shown->toolLabel()->text(), "Translate") << c.name;
        }
        EXPECT_FALSE(shown->timeLabel()->text().isEmpty()) << c.name;
        EXPECT_EQ(shown->textLabel()->text(), "Good morning") << c.name;
        // No colour of its own means the label keeps its normal one; a placeholder is told apart
        // by having the secondary text colour set.
        EXPECT_EQ(shown->textLabel()->color(), std::nullopt) << c.name;
    }
}

TEST_F(HomeHistoryCardTest, TheTextShowsItsLinesUpToFive) {
    const HistoryEntry entry = record("translate", "first\nsecond");
    HomeHistoryCard *shown = card(entry, false, WorkspaceTool::Translate);
    // The newline is turned into a line separator, which breaks the line without starting a new
    // paragraph, so both lines stay in one block of text.
    EXPECT_EQ(shown->textLabel()->text(), QString("first") + QChar::LineSeparator + "second");
    // The limit is set on the label whatever the text: this one has two lines and still gets five.
    EXPECT_EQ(shown->textLabel()->maximumLineCount(), 5);
}

// A card shows a result as its page draws it: bullets for the list lines of a Summarize result
// (its feature registers that with the feed), and a Proofread text (no bullets on its page) as
// written.
TEST_F(HomeHistoryCardTest, AResultsListLinesShowTheBulletsItsPageDraws) {
    // Registered before the cards are built, and for this tool alone, so "- first" turns into a
    // bulleted line while the Proofread text below keeps its dash.
    feed.addBulletedTool(QStringLiteral("summarize"));
    const QChar line = QChar::LineSeparator;
    HomeHistoryCard *summary = card(record("summarize", "- first\n- second"), true, std::nullopt);
    EXPECT_EQ(summary->textLabel()->text(), QStringLiteral("\u2022 first") + line + QStringLiteral("\u2022 second"));
    HomeHistoryCard *proofread = card(record("proofread", "- as typed"), false, WorkspaceTool::Proofread);
    EXPECT_EQ(proofread->textLabel()->text(), "- as typed");
}

// A long run: the card lays out only the start a card can show, which still fills more than its
// five lines, so the last is cut short as with the whole text; screen readers get all of it.
TEST_F(HomeHistoryCardTest, ALongRunLaysOutOnlyWhatItsLinesCanShow) {
    QString text;
    // Each round adds five characters, so the text ends at exactly 5000. It must stay at least as
    // long as kShownCharacters and kExcerptLength, because first() requires a length within the
    // string.
    while (text.size() < 5000)
        text += QStringLiteral("word ");
    const HistoryEntry entry = record("translate", text);
    HomeHistoryCard *shown = card(entry, false, WorkspaceTool::Translate);
    EXPECT_EQ(shown->textLabel()->text(), text.first(HomeHistoryCard::kShownCharacters));
    // A second label with the same text and type style but no line limit tells how tall the text
    // would be; the card's own label is capped at five lines and could not show that there is
    // more.
    StyledLabel unbounded(shown->textLabel()->text(), Typography::Body);
    unbounded.setWordWrap(true);
    EXPECT_GT(unbounded.heightForWidth(HomeHistoryCard::kWidth - 32), 5 * shown->textLabel()->lineHeight());
    // Screen readers are read the start the card was given, never the whole of a long output.
    EXPECT_EQ(entry.text, text.first(HistoryEntry::kExcerptLength));
    // Only the end is compared, which leaves the card free to put other words ahead of the output.
    EXPECT_TRUE(shown->text().endsWith(*entry.text));
    EXPECT_EQ(HomeHistoryCard::shownText(QStringLiteral("short")), QStringLiteral("short"));
}

TEST_F(HomeHistoryCardTest, ARunWithoutTextShowsItsPlaceholderAndOffersOnlyDeletion) {
    // The tool's own placeholder, as its feature registers it with the feed.
    feed.addPlaceholder(QStringLiteral("translate"),
                        [](const HistoryEntry &) { return QStringLiteral("Translation failed."); });
    // A failed translation stores an empty output; a run may also have none at all.
    const HistoryEntry empty = record("translate", QString(), ActivityEvent::Outcome::Failed);
    // record() always stores an output, so the run is recorded with words and its text is then
    // removed from the entry. No placeholder is registered for dictation here, yet the card still
    // has one to show.
    HistoryEntry absent = record("dictation", "words", ActivityEvent::Outcome::Interrupted);
    absent.text.reset();
    const std::pair<HistoryEntry, QString> cases[] = {
        {empty, "Translation failed."},
        {absent, "Recording interrupted."},
    };
    for (const auto &[entry, placeholder] : cases) {
        HomeHistoryCard *shown = card(entry, false, WorkspaceTool::Translate);
        EXPECT_EQ(shown->textLabel()->text(), placeholder);
        EXPECT_EQ(shown->textLabel()->color(), ColorName::TextSecondary);
        // createContextMenu() hands the menu to the caller, who has to delete it; nothing needs to
        // be shown on screen for its items to be read or triggered.
        std::unique_ptr<QMenu> menu(shown->createContextMenu());
        EXPECT_EQ(actionTexts(menu.get()), QStringList{"Delete…"});
    }
}

TEST_F(HomeHistoryCardTest, AClickOpensTheRunInHistory) {
    const HistoryEntry entry = record("translate", "Good morning");
    HomeHistoryCard *shown = card(entry, false, WorkspaceTool::Translate);
    window.show();
    QTest::mouseClick(shown, Qt::LeftButton);
    EXPECT_EQ(navigation.page(), WorkspacePage::history());
    // The page alone is not enough: the selection shows that History was opened at this run and
    // not just at its list.
    EXPECT_EQ(navigation.historySelection(), entry.id);
}

TEST_F(HomeHistoryCardTest, CopyAndSendToLeaveOutThePagesOwnTool) {
    const HistoryEntry entry = record("translate", "Good morning");
    // The tool in sendFrom is the one dropped: Translate leaves Summarize and Proofread. Dictation
    // is not among the three targets looked for, so a card on its page offers all of them, just
    // like a card with no page tool.
    const struct {
        std::optional<WorkspaceTool> sendFrom;
        QStringList tools;
    } cases[] = {
        {WorkspaceTool::Translate, {"Summarize", "Proofread"}},
        {WorkspaceTool::Dictation, {"Translate", "Summarize", "Proofread"}},
        {std::nullopt, {"Translate", "Summarize", "Proofread"}},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QMenu> menu(card(entry, false, c.sendFrom)->createContextMenu());
        EXPECT_EQ(actionTexts(menu.get()), (QStringList{"Copy", SendToItems::sendToTitle(), "Delete…"}));
        QAction *sendTo = menuItemTitled(*menu, SendToItems::sendToTitle());
        ASSERT_TRUE(sendTo && sendTo->menu());
        const QStringList offered = actionTexts(sendTo->menu());
        // Each tool is checked both ways, so one that is offered by mistake fails as surely as one
        // that is missing. Other items in the submenu are not looked at.
        for (const QString &tool :
             {QStringLiteral("Translate"), QStringLiteral("Summarize"), QStringLiteral("Proofread")})
            EXPECT_EQ(offered.contains(tool), c.tools.contains(tool)) << tool.toStdString();
    }
    std::unique_ptr<QMenu> menu(card(entry, false, WorkspaceTool::Translate)->createContextMenu());
    menuItemTitled(*menu, "Copy")->trigger();
    EXPECT_EQ(clipboard.paste(), QByteArray("Good morning"));
    QAction *sendTo = menuItemTitled(*menu, SendToItems::sendToTitle());
    menuItemTitled(*sendTo->menu(), "Proofread")->trigger();
    // value(0) gives an empty pair when nothing was received, so a handoff that never came shows
    // up as a failed comparison and not as an access past the end of the list.
    EXPECT_EQ(proofreadTarget.received.value(0).first, "Good morning");
}

// A long output reaches the card as its start alone; the right-click reads the whole, which Copy
// and Send to then offer.
TEST_F(HomeHistoryCardTest, TheMenuOfALongRunOffersTheWholeOutput) {
    QString output;
    while (output.size() < 3 * HistoryEntry::kExcerptLength)
        output += QStringLiteral("Good morning. ");
    const HistoryEntry entry = record("translate", output);
    // These two checks make the rest meaningful: had the entry held the whole output, Copy could
    // pass without any further read.
    ASSERT_TRUE(entry.textCut);
    ASSERT_EQ(entry.text->size(), HistoryEntry::kExcerptLength);
    HomeHistoryCard *shown = card(entry, false, WorkspaceTool::Translate);
    window.show();
    // The event goes to the card itself instead of calling createContextMenu(), because the whole
    // output is fetched on the way from the right-click to the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), shown->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(shown, &event);
    QMenu *menu = nullptr;
    // The menu comes up only after that read, so the test polls for it. A menu found below the
    // card counts as it is; one found among the top-level widgets must also be visible.
    ASSERT_TRUE(waitUntil([&] {
        for (QMenu *popup : shown->findChildren<QMenu *>())
            menu = popup;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *popup = qobject_cast<QMenu *>(top); popup && popup->isVisible())
                menu = popup;
        return menu != nullptr;
    }));
    menuItemTitled(*menu, "Copy")->trigger();
    EXPECT_EQ(clipboard.paste(), output.toUtf8());
    QAction *sendTo = menuItemTitled(*menu, SendToItems::sendToTitle());
    menuItemTitled(*sendTo->menu(), "Proofread")->trigger();
    EXPECT_EQ(proofreadTarget.received.value(0).first, output);
    menu->close();
}

TEST_F(HomeHistoryCardTest, DeletingAsksFirstThenForgetsTheStepsAndDeletesThroughTheFeed) {
    const HistoryEntry kept = record("translate", "Keep me");
    const HistoryEntry gone = record("translate", "Delete me");
    // Opening the entry and then moving on to a tool page puts the entry's step into the Back
    // list, where the deletion has to find it.
    navigation.openHistoryEntry(gone.id);
    navigation.open(WorkspacePage::tool(WorkspaceTool::Translate));
    // Fetches the steps afresh at each call, so the same check serves before and after the
    // deletion.
    const auto remembers = [&] {
        const QList<NavigationStep> &steps = navigation.history().backSteps();
        return std::any_of(steps.begin(), steps.end(), [&](const NavigationStep &s) { return s.item == gone.id; });
    };
    ASSERT_TRUE(remembers());
    HomeHistoryCard *shown = card(gone, false, WorkspaceTool::Translate);
    window.show();
    // Taken after both runs are recorded, so the deletion alone accounts for any later change.
    const qint64 before = feed.revision();

    // Cancelled: nothing happens.
    shown->askToDelete();
    // The question is already up when askToDelete() returns, and the call does not wait for an
    // answer; otherwise the test could never reach the button.
    ASSERT_TRUE(shown->confirmation());
    EXPECT_EQ(shown->deleting(), gone);
    EXPECT_EQ(shown->confirmation()->text(), "Delete this entry?");
    EXPECT_EQ(shown->confirmation()->informativeText(), "This can't be undone.");
    button(shown->confirmation(), QMessageBox::RejectRole)->click();
    // The box goes away through the event loop and not within the click, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !shown->confirmation(); }));
    EXPECT_FALSE(shown->deleting());
    EXPECT_EQ(feed.revision(), before);
    EXPECT_EQ(test::run(feed.entries(std::nullopt, std::nullopt, std::nullopt)).size(), 2);

    // Confirmed: the steps leave Back at once, the run goes, and the revision moves.
    std::unique_ptr<QMenu> menu(shown->createContextMenu());
    // The second round starts from the menu item, which shows that it leads to the same question
    // as the direct call.
    menuItemTitled(*menu, "Delete…")->trigger();
    ASSERT_TRUE(shown->confirmation());
    QAbstractButton *remove = button(shown->confirmation(), QMessageBox::DestructiveRole);
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(), "Delete");
    remove->click();
    // Checked right after the click with no wait, so the steps must go before the deletion has
    // finished. Back could otherwise lead to a run that is on its way out.
    EXPECT_FALSE(remembers());
    // One deletion moves the revision by exactly one, and only then is the feed read again.
    ASSERT_TRUE(waitUntil([&] { return feed.revision() == before + 1; }));
    const QList<HistoryEntry> left = test::run(feed.entries(std::nullopt, std::nullopt, std::nullopt));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().id, kept.id);
    EXPECT_FALSE(shown->deleting());
}

TEST_F(HomeHistoryCardTest, TheCardGrowsInHeightWithTheTextSizeOnly) {
    const HistoryEntry entry = record("translate", "Good morning");
    const std::pair<TextSize, QSize> cases[] = {
        {TextSize::Standard, {232, 168}},
        {TextSize::Large, {232, 192}},
        {TextSize::Larger, {232, 220}},
        {TextSize::Largest, {232, 244}},
    };
    HomeHistoryCard *shown = card(entry, false, WorkspaceTool::Translate);
    for (const auto &[size, expected] : cases) {
        // The size is set on the window, not on the card, and the card's size is read with no wait
        // between: it must follow its window's setting at once. The width stays 232 while the
        // height runs from 168 to 244.
        Environment::setTextSize(&window, size);
        EXPECT_EQ(shown->size(), expected) << toString(size).toStdString();
    }
}

// A page builds its Recent section before the window holds it: the cards still take the
// window's size when they are first shown.
TEST_F(HomeHistoryCardTest, ACardBuiltApartFromTheWindowTakesItsTextSizeWhenShown) {
    const HistoryEntry entry = record("translate", "Good morning");
    for (const auto &[size, height] : {std::pair{TextSize::Standard, 168}, std::pair{TextSize::Largest, 244}}) {
        SCOPED_TRACE(toString(size).toStdString());
        // Has no parent while the card is built, so the card cannot learn a text size from a
        // window yet. The root takes ownership below and deletes both at the end of each round.
        auto *part = new QWidget;
        auto *shown = new HomeHistoryCard(entry, false, WorkspaceTool::Translate, {&feed, &navigation, &handoff}, part);
        QWidget root;
        Environment::setTextSize(&root, size);
        part->setParent(&root);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        // The card is built the same way in both rounds, so one that kept the size it was built
        // with could not give both 168 and 244.
        EXPECT_EQ(shown->size(), QSize(232, height));
    }
}

TEST_F(HomeHistoryCardTest, TheFactoryMakesToolPageCards) {
    const HistoryEntry entry = record("translate", "Good morning");
    HomeHistoryCardFactory factory({&feed, &navigation, &handoff});
    // The factory's result is of a more general type; the cast checks that it really made this
    // kind of card. The tool it is given must reach the card as the page's own, which the menu
    // without Translate shows.
    auto *made = qobject_cast<HomeHistoryCard *>(factory.createCard(entry, WorkspaceTool::Translate, &window));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->parentWidget(), &window);
    EXPECT_FALSE(made->namesTool());
    std::unique_ptr<QMenu> menu(made->createContextMenu());
    EXPECT_FALSE(actionTexts(menuItemTitled(*menu, SendToItems::sendToTitle())->menu()).contains("Translate"));
}
