/*
 * Checks the pane that takes the text to summarize, working it from both ends: text set in the
 * session has to show up in the editor, count and buttons, and text entered in the editor has to
 * reach the session. Most tests share one pane that is built on first use and never shown. The
 * tests of focus and layout put a new pane in a shown, active window instead, because a widget
 * gets real keyboard focus only there.
 */
#include "summarizepagefixture.h"

#include "tools/summarize/summarizetextpane.h"
#include "tools/texttool/textsourceeditor.h"
#include "tools/texttool/texttoolrunbutton.h"
#include "ui/button.h"
#include "ui/styledlabel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace velmora;
using namespace velmora::test;

namespace {

class SummarizeTextPaneTest : public SummarizePageTest {
protected:
    // Built on the first call rather than in a set-up step, so a test can choose its preview state
    // first. Later calls return the same pane.
    SummarizeTextPane &pane() {
        if (!m_pane)
            m_pane = std::make_unique<SummarizeTextPane>(session(), model(), handoff);
        return *m_pane;
    }
    void TearDown() override {
        // The pane was built on the fixture's session, model and handoff, so it goes before the
        // base class tears down.
        m_pane.reset();
        SummarizePageTest::TearDown();
    }
    // A new pane in an active window of its own; null when the window did not become active.
    // With a field before it, the window focuses the field and the editor's first focus is
    // still to come.
    SummarizeTextPane *showInActiveWindow(QWidget &window, bool fieldFirst = false) {
        auto *layout = new QVBoxLayout(&window);
        if (fieldFirst)
            layout->addWidget(new QLineEdit);
        // The layout gives the pane to the window, which deletes it. The returned pointer is valid
        // only while the caller's window lives.
        auto *shown = new SummarizeTextPane(session(), model(), handoff);
        layout->addWidget(shown);
        window.resize(500, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window) ? shown : nullptr;
    }

private:
    std::unique_ptr<SummarizeTextPane> m_pane;
};

} // namespace

TEST_F(SummarizeTextPaneTest, TheCountTurnsIntoTheLimitAt4500AndMarksAnythingOver5000) {
    // The note changes form 500 characters before the limit: 4,499 shows the bare count and 4,500
    // adds the limit. Exactly 5,000 still fits, so 5,001 is the first length that is over and
    // turns the run button off. An empty text has no note and can't be run either.
    const struct {
        int characters;
        std::optional<QString> count;
        bool over;
        bool summarize;
    } cases[] = {
        {0, std::nullopt, false, false},
        {1, "1 characters", false, true},
        {4499, "4,499 characters", false, true},
        {4500, "4,500 / 5,000 characters", false, true},
        {5000, "5,000 / 5,000 characters", false, true},
        {5001, "5,001 / 5,000 characters", true, false},
    };
    SummarizeTextPane &p = pane();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.characters);
        session().setText(QString(c.characters, u'a'));
        // The static function and the live pane have to agree, so the pane can't keep a stale note
        // from the case before.
        EXPECT_EQ(SummarizeTextPane::countNote(c.characters), c.count);
        EXPECT_EQ(p.count(), c.count);
        EXPECT_EQ(p.isCountOverLimit(), c.over);
        EXPECT_EQ(p.runButton()->isEnabled(), c.summarize);
    }
}

TEST_F(SummarizeTextPaneTest, TheEditorAndTheSessionShareOneTextAndThePlaceholderShowsOnlyWhenEmpty) {
    SummarizeTextPane &p = pane();
    EXPECT_EQ(p.titleLabel()->text(), "Text");
    EXPECT_EQ(p.editor()->placeholder()->text(), "Paste or type the text to summarize.");
    EXPECT_TRUE(p.editor()->placeholder()->isVisibleTo(p.editor()));
    EXPECT_FALSE(p.clearButton()->isEnabled());

    // One space is text: the placeholder goes.
    p.editor()->setPlainText(QStringLiteral(" "));
    EXPECT_EQ(session().text(), " ");
    EXPECT_FALSE(p.editor()->placeholder()->isVisibleTo(p.editor()));
    EXPECT_TRUE(p.clearButton()->isEnabled());

    session().setText(QStringLiteral("Handed over"));
    EXPECT_EQ(p.editor()->toPlainText(), "Handed over");

    p.clearButton()->click();
    EXPECT_TRUE(session().text().isEmpty());
    EXPECT_TRUE(p.editor()->placeholder()->isVisibleTo(p.editor()));
    EXPECT_FALSE(p.clearButton()->isEnabled());
}

TEST_F(SummarizeTextPaneTest, ClearEmptiesTextAndSummaryButNotDuringARun) {
    previewState = QStringLiteral("running");
    SummarizeTextPane &p = pane();
    EXPECT_FALSE(p.clearButton()->isEnabled());
    // Called directly, past the disabled button: clear() itself has to refuse while a summary is
    // running.
    p.clear();
    EXPECT_FALSE(session().text().isEmpty());

    relaunchPage();
    previewState = QStringLiteral("edited");
    // A pane of its own, because pane() would return the one built before the relaunch.
    SummarizeTextPane other(session(), model(), handoff);
    ASSERT_TRUE(session().isEdited());
    EXPECT_TRUE(other.clearButton()->isEnabled());
    other.clearButton()->click();
    EXPECT_TRUE(session().text().isEmpty());
    EXPECT_TRUE(session().result().isEmpty());
    EXPECT_FALSE(session().isEdited());
    EXPECT_EQ(session().resultStyle(), std::nullopt);
}

TEST_F(SummarizeTextPaneTest, AnUnopenedLibraryIsTheOnlyNote) {
    SummarizeTextPane &p = pane();
    EXPECT_EQ(SummarizeTextPane::storageNote(session()), std::nullopt);
    EXPECT_TRUE(p.notes().isEmpty());
    // Attaching no library stands for one that can't be opened. The pane already exists, so its
    // notes have to follow the session's change.
    run(session().attach(nullptr));
    const QStringList unavailable{"History can't be opened, so summaries aren't saved."};
    EXPECT_EQ(p.notes(), unavailable);
}

TEST_F(SummarizeTextPaneTest, TheFocusTheWindowHandsOverAtFirstIsDroppedButTheUsersFocusStays) {
    {
        // Opening the page: the window focuses its only editor by itself, and the editor lets go.
        QWidget window;
        SummarizeTextPane *p = showInActiveWindow(window);
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->editor()->hasFocus());
        EXPECT_FALSE(p->editor()->isFirstFocus());
    }
    const struct {
        const char *name;
        Qt::FocusReason first;
        bool kept;
    } cases[] = {
        {"the window activating", Qt::ActiveWindowFocusReason, false},
        {"a programmatic focus", Qt::OtherFocusReason, false},
        {"a click", Qt::MouseFocusReason, true},
        {"Tab", Qt::TabFocusReason, true},
        {"Shift+Tab", Qt::BacktabFocusReason, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        SummarizeTextPane *p = showInActiveWindow(window, true);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->editor()->isFirstFocus());
        p->editor()->setFocus(c.first);
        EXPECT_EQ(p->editor()->hasFocus(), c.kept);
        EXPECT_FALSE(p->editor()->isFirstFocus());
        // Only the first focus is judged.
        p->editor()->setFocus(Qt::OtherFocusReason);
        // In the dropped cases the same reason that failed the first time now succeeds. In the
        // kept cases the editor already has the focus and this call changes nothing.
        EXPECT_TRUE(p->editor()->hasFocus());
    }
}

// The editing area reaches 11 pt from the pane's sides and 16 from its top and bottom; the typed
// text begins where the placeholder stood, 16 pt in.
TEST_F(SummarizeTextPaneTest, TheEditorIsInsetElevenAtTheSidesAndItsTextStartsUnderThePlaceholder) {
    QWidget window;
    SummarizeTextPane *p = showInActiveWindow(window);
    ASSERT_TRUE(p);
    TextSourceEditor *editor = p->editor();
    const QRect area = editor->viewport()->geometry();
    EXPECT_EQ(area.left(), 11);
    // QRect::right() is the last column inside the rectangle, one less than left plus width, hence
    // the extra 1. In an editor 500 wide the area would end at column 488, and 500 - 488 - 1 = 11.
    EXPECT_EQ(editor->width() - area.right() - 1, 11);
    const QPoint placeholder = editor->placeholder()->pos();
    EXPECT_EQ(placeholder, QPoint(16, 16));

    editor->setPlainText(QStringLiteral("Hi\nthere"));
    QTextCursor start(editor->document());
    // cursorRect() answers in the viewport's coordinates, so it is moved by the viewport's own
    // offset before it is compared with the placeholder's position in the editor.
    const QRect first = editor->cursorRect(start).translated(area.topLeft());
    EXPECT_EQ(first.center().x(), placeholder.x()) << first.x() << "," << first.y();
    EXPECT_EQ(first.top(), placeholder.y());
}

TEST_F(SummarizeTextPaneTest, AClickIsTheFirstFocusThatStaysAndTypingReachesTheSession) {
    QWidget window;
    SummarizeTextPane *p = showInActiveWindow(window);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->editor()->placeholder()->x(), TextSourceEditor::kInset);
    // A scroll area takes mouse events on its viewport but key events on itself, so the click and
    // the typing below have different targets.
    QTest::mouseClick(p->editor()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(p->editor()->hasFocus());
    // The placeholder steps aside for the caret.
    EXPECT_EQ(p->editor()->placeholder()->x(), TextSourceEditor::kInset + 3);
    QTest::keyClicks(p->editor(), QStringLiteral("Hi"));
    EXPECT_EQ(session().text(), "Hi");
    EXPECT_EQ(p->count(), "2 characters");
}
