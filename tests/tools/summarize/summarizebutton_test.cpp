/*
 * Checks when the run button of the summarize pane can be pressed and what it says. Three things
 * decide it while idle: the length of the text, the state of the model with its files, and the
 * preview state of the page. During a run the button turns into Stop and ignores the length. The
 * tests change the session and the model after the pane is built, so the button has to follow by
 * itself.
 */
#include "summarizepagefixture.h"

#include "tools/summarize/summarizetextpane.h"
#include "tools/texttool/texttoolrunbutton.h"

#include <QApplication>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

QString repeated(const QString &piece, int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

TEST_F(SummarizePageTest, TheButtonNeedsASummarizableTextAndAReadyModel) {
    using Kind = ModelStore::State::Kind;
    // An e with a combining accent and a thumbs-up with a skin tone are one character each.
    const QString accented = QStringLiteral("e\u0301");
    // The accented e is 2 UTF-16 units and the thumbs-up is 4, so the 5,000-character text has
    // 4999 * 2 + 4 = 10002 units and is still allowed. Counting units instead of characters would
    // refuse it.
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
    const struct {
        const char *name;
        std::optional<QString> preview;
        QString text;
        ModelStore::State model;
        bool files;
        bool enabled;
    } cases[] = {
        {"empty", std::nullopt, QString(), Kind::Ready, true, false},
        {"one character", std::nullopt, QStringLiteral("a"), Kind::Ready, true, true},
        // Not trimmed: white space is text.
        {"spaces and line breaks", std::nullopt, QStringLiteral("  \n \n"), Kind::Ready, true, true},
        {"5,000 combined characters", std::nullopt, repeated(accented, 4999) + thumbs, Kind::Ready, true, true},
        {"5,001 combined characters", std::nullopt, repeated(accented, 5000) + thumbs, Kind::Ready, true, false},
        {"model downloading", std::nullopt, QStringLiteral("a"), Kind::Downloading, false, false},
        {"model checking", std::nullopt, QStringLiteral("a"), Kind::Checking, false, false},
        {"ready without verified files", std::nullopt, QStringLiteral("a"), Kind::Ready, false, false},
        {"model failed", std::nullopt, QStringLiteral("a"), ModelStore::State::failed(ModelFailure::Checksum), true,
         false},
        {"model unavailable", std::nullopt, QStringLiteral("a"), Kind::Unavailable, false, false},
        {"model cancelled", std::nullopt, QStringLiteral("a"), Kind::Canceled, false, false},
        // The preview of a missing model disables it whatever the store says.
        {"preview missing", QStringLiteral("missing"), QStringLiteral("a"), Kind::Ready, true, false},
        {"preview typing", QStringLiteral("typing"), QStringLiteral("a"), Kind::Ready, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the relaunch, so that the new page starts in this state. The pane is built
        // afterwards and ends with the round, before the next relaunch.
        previewState = c.preview;
        relaunchPage();
        // The button as the page's text pane holds it.
        SummarizeTextPane pane(session(), model(), handoff);
        TextToolRunButton &button = *pane.runButton();
        setModelState(c.model, c.files);
        session().setText(c.text);
        EXPECT_EQ(button.isEnabled(), c.enabled);
        EXPECT_EQ(button.text(), "Summarize");
        EXPECT_EQ(button.symbol(), QString());
    }
}

TEST_F(SummarizePageTest, ADownloadThatFinishesEnablesTheButtonByItself) {
    SummarizeTextPane pane(session(), model(), handoff);
    TextToolRunButton &button = *pane.runButton();
    // The text is set first and not touched again, so the change of the model is all that can
    // enable the button.
    session().setText(QStringLiteral("The launch moves to May."));
    setModelState(ModelStore::State::Kind::Downloading, false);
    EXPECT_FALSE(button.isEnabled());
    setModelState(ModelStore::State::Kind::Ready, true);
    EXPECT_TRUE(button.isEnabled());
}

TEST_F(SummarizePageTest, WhileRunningTheButtonIsStopEvenPastTheLimitAndCtrlReturnStops) {
    // Five tokens with a second between them keep the summary running long enough for the checks
    // and the second key press.
    write({{"tokens", QJsonArray{"one ", "two ", "three ", "four ", "five"}}, {"tokenDelayMs", 1000}});
    QWidget window;
    // The window is the pane's parent and deletes it, so nothing here does.
    auto *button = (new SummarizeTextPane(session(), model(), handoff, &window))->runButton();
    window.show();
    QApplication::setActiveWindow(&window);
    // Shortcuts reach only an active window, and the keys below are sent to the window, not to the
    // button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    session().setText(QStringLiteral("The launch moves to May."));

    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(session().isRunning());
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_EQ(button->symbol(), "stop.fill");
    // The text grows past the limit while the summary runs: Stop still works.
    session().setText(QString(5001, u'a'));
    EXPECT_TRUE(button->isEnabled());
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(button->text(), "Summarize");
    // Back to idle the limit counts again, and 5001 characters are one too many.
    EXPECT_FALSE(button->isEnabled());
    // At most one request: the second key press stopped the run and did not start another.
    EXPECT_LT(requests().size(), 2);
}
