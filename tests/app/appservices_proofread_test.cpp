#include "app/applifetime.h"
#include "app/fakeappplatform.h"
#include "app/screenshotwindow.h"
#include "app/standinmodels.h"
#include "app/standinoptions.h"
#include "models/localmodels.h"
#include "models/modelstore.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtextview.h"
#include "tools/proofread/proofreadview.h"
#include "tools/proofread/suggestionspane.h"
#include "ui/sectionedlistview.h"
#include "workspace/appnavigation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QUuid>

#include <chrono>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Opens the Proofread page in the window and finds its two panes.
void openPage(test::ScreenshotWindow &shots, SuggestionsPane *&pane, ProofreadTextView *&editor) {
    shots.services.navigation().open(WorkspacePage::tool(WorkspaceTool::Proofread), true);
    auto *page = shots.window.findChild<ProofreadView *>();
    ASSERT_NE(page, nullptr);
    pane = page->panes()->suggestionsPane();
    editor = page->panes()->editor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shots.window));
}

// The Proofread page as the program assembles it, with three open suggestions on its text.
class ProofreadPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.libraryRoot = home.dataHome() + QStringLiteral("/com.velmora.app");
        options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        shots.emplace(defaults, options);
        test::run(shots->services.libraryHandedOff());
        session = &shots->services.feature<ProofreadFeature>()->session();
        session->applyUserEdit({0, 0}, text, text);
        for (const auto &[original, replacement] :
             {std::pair{"teh", "the"}, std::pair{"adn", "and"}, std::pair{"becuase", "because"}}) {
            const qsizetype at = text.indexOf(QLatin1String(original));
            suggestions.append({QUuid::createUuid(),
                                {at, at + qsizetype(qstrlen(original))},
                                QString::fromLatin1(original),
                                QString::fromLatin1(replacement)});
        }
        session->addSuggestions(suggestions);
        openPage(*shots, pane, editor);
        ASSERT_EQ(pane->suggestionCount(), 3);
    }

    bool showsCard(const QUuid &id) const { return !pane->cardRect(id).isEmpty(); }
    void clickCard(const QUuid &id) const {
        ASSERT_TRUE(showsCard(id));
        QTest::mouseClick(pane->list()->viewport(), Qt::LeftButton, {}, pane->cardRect(id).topLeft() + QPoint(4, 4));
    }
    // A button shown on the card of this suggestion, none when the card has none.
    QAbstractButton *button(const QUuid &id, const char *name) const {
        QWidget *actions = pane->actions();
        if (pane->actionsFor() != id || !actions->isVisible() || !pane->cardRect(id).contains(actions->geometry()))
            return nullptr;
        return actions->findChild<QAbstractButton *>(QLatin1String(name));
    }

    test::TempHome home;
    Defaults defaults{QString()};
    AppServices::Options options;
    std::optional<test::ScreenshotWindow> shots;
    const QString text = QStringLiteral("one teh x\ntwo adn y\nthree becuase z");
    QList<ProofreadSuggestion> suggestions;
    ProofreadSession *session = nullptr;
    SuggestionsPane *pane = nullptr;
    ProofreadTextView *editor = nullptr;
};

} // namespace

// Clicking a card selects its suggestion; a key typed into another suggestion's word drops that
// one and keeps the selection where it was.
TEST_F(ProofreadPageTest, TypingKeepsTheSelectedSuggestionWhenItSurvives) {
    EXPECT_EQ(session->selectedId(), suggestions[0].id);
    clickCard(suggestions[2].id);
    ASSERT_EQ(session->selectedId(), suggestions[2].id);
    EXPECT_NE(button(suggestions[2].id, "accept"), nullptr);
    EXPECT_EQ(button(suggestions[0].id, "accept"), nullptr);

    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(int(text.indexOf(QStringLiteral("teh")) + 1));
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_X);
    ASSERT_TRUE(test::waitUntil([&] { return pane->suggestionCount() == 2; }));
    EXPECT_EQ(session->text(), QStringLiteral("one txeh x\ntwo adn y\nthree becuase z"));
    EXPECT_FALSE(showsCard(suggestions[0].id));
    EXPECT_EQ(session->selectedId(), suggestions[2].id);
    EXPECT_NE(button(suggestions[2].id, "accept"), nullptr);
}

// Accept and Ignore on the selected card change the text and the list as the session does, and
// the next suggestion takes the selection.
TEST_F(ProofreadPageTest, AcceptAndIgnoreOnTheSelectedCard) {
    QAbstractButton *accept = button(suggestions[0].id, "accept");
    ASSERT_NE(accept, nullptr);
    QTest::mouseClick(accept, Qt::LeftButton);
    EXPECT_EQ(session->text(), QStringLiteral("one the x\ntwo adn y\nthree becuase z"));
    ASSERT_EQ(pane->suggestionCount(), 2);
    ASSERT_EQ(session->selectedId(), suggestions[1].id);

    QAbstractButton *ignore = button(suggestions[1].id, "ignore");
    ASSERT_NE(ignore, nullptr);
    QTest::mouseClick(ignore, Qt::LeftButton);
    EXPECT_EQ(session->text(), QStringLiteral("one the x\ntwo adn y\nthree becuase z"));
    ASSERT_EQ(pane->suggestionCount(), 1);
    EXPECT_EQ(session->selectedId(), suggestions[2].id);
    EXPECT_EQ(editor->rawText(), session->text());
}

namespace {

// The Proofread page as the program assembles it with the stand-in writing model, which takes
// doubled words out; the user types, checks and moves about with the mouse and the keyboard.
class ProofreadCheckPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::placeStandInModels();
        defaults.setArguments(QStringList{QStringLiteral("velmora"), QStringLiteral("-modelManifests"),
                                          QLatin1String(StandIns::kModelSet)});
        options = test::standInOptions(home);
        options.llmLoadTimeout = std::chrono::seconds(20);
        launch();
    }

    void launch() {
        shots.emplace(defaults, options);
        test::run(shots->services.libraryHandedOff());
        ASSERT_TRUE(test::waitUntil(
            [&] { return shots->services.models().text().state().kind == ModelStore::State::Kind::Ready; }));
        session = &shots->services.feature<ProofreadFeature>()->session();
        openPage(*shots, pane, editor);
    }

    void quit() {
        EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(shots->services.lifetime()),
                                                    std::chrono::seconds(10)))
                        .isEmpty());
        shots.reset();
    }

    // What the program's event loop does after each input: an input made outside a running loop
    // leaves the widgets it let go of for later, where a user's would see them gone at once.
    static void afterInput() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Ctrl+Return where the keyboard is, and the check to its end.
    void check() {
        // A text checked before comes back from the cache before the key returns.
        int began = 0;
        const QMetaObject::Connection counting = QObject::connect(session, &ProofreadSession::phaseChanged, [&] {
            if (session->phase() == ProofreadSession::Phase::Checking)
                ++began;
        });
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : editor, Qt::Key_Return, Qt::ControlModifier);
        afterInput();
        const bool ended =
            test::waitUntil([&] { return began == 1 && session->phase() == ProofreadSession::Phase::Done; });
        QObject::disconnect(counting);
        ASSERT_TRUE(ended);
    }

    // A click in the editor's empty area below the last line.
    void clickBelowTheText() const {
        QWidget *viewport = editor->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() / 2, viewport->height() - 8));
        afterInput();
    }

    // The Accept button shown on the selected card, none while no card shows it.
    QAbstractButton *shownAccept() const {
        const std::optional<QUuid> id = pane->actionsFor();
        QWidget *actions = pane->actions();
        if (!id || !actions->isVisible() || !pane->cardRect(*id).contains(actions->geometry()))
            return nullptr;
        return actions->findChild<QAbstractButton *>(QStringLiteral("accept"));
    }

    // The text typed into the empty page and checked: two suggestions, the first selected with
    // its buttons.
    void typeAndCheck() {
        editor->setFocus();
        QTest::keyClicks(editor, text);
        afterInput();
        ASSERT_EQ(session->text(), text);
        check();
        ASSERT_EQ(pane->suggestionCount(), 2);
        ASSERT_NE(shownAccept(), nullptr);
    }

    // More words typed where the cursor is (the end of the text).
    void typeMore() {
        QTest::keyClicks(editor, more);
        afterInput();
        ASSERT_EQ(session->text(), text + more);
    }

    void acceptShown() {
        QAbstractButton *accept = shownAccept();
        ASSERT_NE(accept, nullptr);
        QTest::mouseClick(accept, Qt::LeftButton);
        afterInput();
    }

    QStringList offered() const {
        QStringList list;
        for (const ProofreadSuggestion &suggestion : session->suggestions())
            list.append(suggestion.original + QStringLiteral(" -> ") + suggestion.replacement);
        return list;
    }

    test::TempHome home;
    Defaults defaults{QString()};
    AppServices::Options options;
    std::optional<test::ScreenshotWindow> shots;
    ProofreadSession *session = nullptr;
    SuggestionsPane *pane = nullptr;
    ProofreadTextView *editor = nullptr;
    const QString text = QStringLiteral("The colour colour of the wall is grey. The centre centre is open.");
    const QString more = QStringLiteral(" Again again.");
};

} // namespace

// A check after the selected suggestion lost its selection to a click in the text shows the
// new suggestions with their buttons, and keeps every word typed in between.
TEST_F(ProofreadCheckPageTest, ACheckAfterTheSelectionWasLostShowsTheNewSuggestions) {
    typeAndCheck();
    clickBelowTheText();
    ASSERT_EQ(session->selectedId(), std::nullopt);
    EXPECT_EQ(shownAccept(), nullptr);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    afterInput();
    typeMore();
    check();
    EXPECT_EQ(session->text(), text + more);
    ASSERT_EQ(pane->suggestionCount(), session->suggestions().size());
    ASSERT_GE(pane->suggestionCount(), 2);
    EXPECT_EQ(session->selectedId(), session->suggestions().first().id);

    // The buttons are there and work, also after a second loss of the selection.
    acceptShown();
    EXPECT_TRUE(session->text().startsWith(QStringLiteral("The colour of the wall"))) << session->text().toStdString();
    clickBelowTheText();
    check();
    ASSERT_NE(shownAccept(), nullptr);
    quit();
}

// The buttons move from card to card with the selection and stay the pane's: a check after a
// few clicks on the cards shows them on the first new card.
TEST_F(ProofreadCheckPageTest, TheButtonsFollowClicksOnTheCardsAcrossChecks) {
    typeAndCheck();
    for (const int index : {1, 0, 1}) {
        const QUuid id = pane->suggestionId(index);
        QTest::mouseClick(pane->list()->viewport(), Qt::LeftButton, {}, pane->cardRect(id).topLeft() + QPoint(4, 4));
        afterInput();
        ASSERT_EQ(session->selectedId(), id);
        ASSERT_NE(shownAccept(), nullptr);
    }
    check();
    ASSERT_EQ(pane->suggestionCount(), 2);
    acceptShown();
    EXPECT_EQ(pane->suggestionCount(), 1);
    EXPECT_NE(shownAccept(), nullptr);
    quit();
}

// After a restart that brings the suggestions back, a click in the text, a word typed and a
// check do the same.
TEST_F(ProofreadCheckPageTest, ACheckAfterARestartWithSuggestionsShowsTheNewSuggestions) {
    typeAndCheck();
    const QStringList before = offered();
    quit();

    launch();
    ASSERT_TRUE(test::waitUntil([&] { return offered() == before; }));
    ASSERT_TRUE(test::waitUntil([&] { return pane->suggestionCount() == 2; }));
    // A click just after the end of the text: in the text, on no suggestion.
    editor->setFocus();
    QTextCursor end = editor->textCursor();
    end.movePosition(QTextCursor::End);
    const QRect last = editor->cursorRect(end);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, last.center() + QPoint(2, 0));
    afterInput();
    ASSERT_EQ(session->selectedId(), std::nullopt);
    typeMore();
    check();
    EXPECT_EQ(session->text(), text + more);
    ASSERT_GE(pane->suggestionCount(), 2);
    EXPECT_NE(shownAccept(), nullptr);
    quit();
    // Nothing typed is lost.
    launch();
    EXPECT_TRUE(test::waitUntil([&] { return session->text() == text + more; }));
    quit();
}
