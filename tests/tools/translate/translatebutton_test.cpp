/*
 * Drives the button that starts and stops a translation, as the translate panes build it over the
 * fixture's session and model. Tests change the session's text or the model's state and read the
 * button's label and enabled state, or press it and watch the session. Key presses are sent to the
 * window rather than the button, so those tests first show the window and wait until it is active.
 */
#include "translatepagefixture.h"

#include "tools/texttool/texttoolrunbutton.h"
#include "tools/translate/translatepanes.h"

#include <QShortcut>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kJapanese = QStringLiteral("今日は晴れています。");

} // namespace

TEST_F(TranslatePageTest, TheButtonNeedsATranslatableTextAndAReadyModel) {
    // The button as the page's source pane holds it.
    TranslatePanes panes(session(), model(), handoff);
    TextToolRunButton &button = *panes.translateButton();
    EXPECT_EQ(button.text(), "Translate");
    EXPECT_FALSE(button.isEnabled());
    session().setText(kJapanese);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(std::get<PrimaryButtonStyle>(button.buttonStyle()), (PrimaryButtonStyle{false, "Ctrl+\u21A9"}));

    // Over the limit.
    session().setText(QString(5001, u'あ'));
    EXPECT_FALSE(button.isEnabled());
    // The limit is inclusive: 5000 characters pass and 5001 do not.
    session().setText(QString(5000, u'あ'));
    EXPECT_TRUE(button.isEnabled());

    // A model still downloading has no files yet; one that failed is not even asked for them.
    setModelState(ModelStore::State::Kind::Downloading, false);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.text(), "Translate");
    setModelState(ModelStore::State::failed(ModelFailure::Checksum), true);
    // The count is taken after the state change, so the comparison covers only the explicit
    // refresh.
    const int asked = filesAsked;
    button.refresh();
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(filesAsked, asked);
    setModelState(ModelStore::State::Kind::Ready, true);
    EXPECT_TRUE(button.isEnabled());
}

TEST_F(TranslatePageTest, WhileRunningTheButtonStopsTheRunByClickOrByCtrlReturn) {
    // One second between tokens keeps the reply under way while the test checks the button and
    // stops it.
    write({{"tokens", QJsonArray{"one ", "two ", "three ", "four ", "five"}}, {"tokenDelayMs", 1000}});
    QWidget window;
    auto *button = (new TranslatePanes(session(), model(), handoff, &window))->translateButton();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    session().setText(kJapanese);

    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(session().isRunning());
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_EQ(button->symbol(), "stop.fill");
    // The session refuses a new translation during a run, yet the button stays enabled because it
    // now stops the run. Its enabled state therefore cannot follow canTranslate alone.
    EXPECT_FALSE(session().canTranslate());
    EXPECT_TRUE(button->isEnabled());
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitForEnd());
    // How much arrived before the stop depends on timing, so only the complete reply is ruled out.
    EXPECT_NE(session().result(), "one two three four five");
    EXPECT_EQ(button->text(), "Translate");

    // Started through the session, so that the click is tested only as a stop.
    session().start();
    ASSERT_TRUE(session().isRunning());
    button->click();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(button->text(), "Translate");
}

TEST_F(TranslatePageTest, CtrlReturnDoesNothingWhileTheButtonIsDisabled) {
    QWidget window;
    auto *button = (new TranslatePanes(session(), model(), handoff, &window))->translateButton();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Each row breaks one condition: too long a text with a ready model, then a valid text with a
    // model still downloading.
    for (const auto &[text, ready] : {std::pair{QString(5001, u'あ'), true}, std::pair{kJapanese, false}}) {
        session().setText(text);
        setModelState(ready ? ModelStore::State::Kind::Ready : ModelStore::State::Kind::Downloading, ready);
        EXPECT_FALSE(button->isEnabled());
        QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(session().isRunning());
    }
    // A run that began and ended quickly could slip past isRunning, but it would have left a
    // request behind.
    EXPECT_TRUE(requests().isEmpty());
}
