/*
 * Checks which keys a line edit turns into requests to move, cycle, open or close, and which it
 * leaves to text editing. The fixture shows the field in an active window and records its four
 * signals with spies; press() puts text and caret in place, sends one key and returns what
 * followed as one value to compare. A separate test sends input method events, and expects no key
 * to raise a request until the text is committed.
 */
#include "quickswitcher/quickswitcherfield.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace velmora;

namespace {

// The field in a window beside another focusable field, so a focus move would show.
class QuickSwitcherFieldTest : public ::testing::Test {
protected:
    QWidget window;
    // Parentless until SetUp adds both fields to the window's layout, which makes the window their
    // owner.
    QuickSwitcherField *field = new QuickSwitcherField;
    QLineEdit *other = new QLineEdit;
    // The spies connect to field in their initialisers, so they must be declared after it.
    QSignalSpy moves{field, &QuickSwitcherField::moveRequested};
    QSignalSpy cycles{field, &QuickSwitcherField::cycleRequested};
    QSignalSpy opens{field, &QuickSwitcherField::openRequested};
    QSignalSpy closes{field, &QuickSwitcherField::closeRequested};

    void SetUp() override {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The field takes the focus by itself, one turn after it is shown.
        QTRY_VERIFY(field->hasFocus());
    }

    // What the key did: the requests, the text and the caret.
    struct Outcome {
        QList<int> moves;
        QList<int> cycles;
        int opens = 0;
        int closes = 0;
        QString text;
        int caret = 0;
        // Compares every member, so a case also fails on a request it didn't expect.
        bool operator==(const Outcome &) const = default;
    };

    // A negative length selects backwards from the caret.
    Outcome press(const QString &text, int caret, int selectionLength, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // setText moves the caret to the end and drops the selection, so it has to come first.
        field->setText(text);
        if (selectionLength != 0)
            field->setSelection(caret, selectionLength);
        else
            field->setCursorPosition(caret);
        // Cleared only now, so that neither the set-up nor the previous case is counted.
        moves.clear();
        cycles.clear();
        opens.clear();
        closes.clear();
        QTest::keyClick(field, key, modifiers);
        Outcome outcome{{}, {}, int(opens.count()), int(closes.count()), field->text(), field->cursorPosition()};
        // Each spy entry is the argument list of one emission, and its first argument is the
        // signed step.
        for (const QList<QVariant> &m : moves)
            outcome.moves.append(m.first().toInt());
        for (const QList<QVariant> &c : cycles)
            outcome.cycles.append(c.first().toInt());
        return outcome;
    }
};

TEST_F(QuickSwitcherFieldTest, KeysTurnIntoRequestsOnlyWhereTheyShould) {
    struct Case {
        const char *name;
        QString text;
        // Where the selection starts if selected isn't zero; the caret then ends at the sum of the
        // two, so 0 and 5 leave it at 5, and 5 and -5 at 0.
        int caret;
        int selected;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Outcome outcome;
    };
    // In the cases with a selection the caret already stands at the edge where a bare arrow would
    // cycle, so position alone must not decide. Ctrl+Right lands on 6, past the five letters and
    // the space. Enter comes with the keypad modifier and must open all the same.
    const QList<Case> cases{
        {"up in text", "draft", 3, 0, Qt::Key_Up, Qt::NoModifier, {{-1}, {}, 0, 0, "draft", 3}},
        {"down in text", "draft", 3, 0, Qt::Key_Down, Qt::NoModifier, {{1}, {}, 0, 0, "draft", 3}},
        {"left in the middle moves the caret", "draft", 3, 0, Qt::Key_Left, Qt::NoModifier, {{}, {}, 0, 0, "draft", 2}},
        {"left at the start", "draft", 0, 0, Qt::Key_Left, Qt::NoModifier, {{}, {-1}, 0, 0, "draft", 0}},
        {"right in the middle moves the caret",
         "draft",
         3,
         0,
         Qt::Key_Right,
         Qt::NoModifier,
         {{}, {}, 0, 0, "draft", 4}},
        {"right at the end", "draft", 5, 0, Qt::Key_Right, Qt::NoModifier, {{}, {1}, 0, 0, "draft", 5}},
        {"right with all selected collapses it",
         "draft",
         0,
         5,
         Qt::Key_Right,
         Qt::NoModifier,
         {{}, {}, 0, 0, "draft", 5}},
        // Selected backwards, so the caret stands at the start.
        {"left with all selected collapses it",
         "draft",
         5,
         -5,
         Qt::Key_Left,
         Qt::NoModifier,
         {{}, {}, 0, 0, "draft", 0}},
        {"left in an empty field", "", 0, 0, Qt::Key_Left, Qt::NoModifier, {{}, {-1}, 0, 0, "", 0}},
        {"right in an empty field", "", 0, 0, Qt::Key_Right, Qt::NoModifier, {{}, {1}, 0, 0, "", 0}},
        {"shift left at the start selects nothing new",
         "draft",
         0,
         0,
         Qt::Key_Left,
         Qt::ShiftModifier,
         {{}, {}, 0, 0, "draft", 0}},
        {"ctrl right at the start is a word move",
         "draft plan",
         0,
         0,
         Qt::Key_Right,
         Qt::ControlModifier,
         {{}, {}, 0, 0, "draft plan", 6}},
        {"tab", "draft", 2, 0, Qt::Key_Tab, Qt::NoModifier, {{}, {1}, 0, 0, "draft", 2}},
        {"shift tab", "draft", 2, 0, Qt::Key_Backtab, Qt::ShiftModifier, {{}, {-1}, 0, 0, "draft", 2}},
        {"return", "draft", 2, 0, Qt::Key_Return, Qt::NoModifier, {{}, {}, 1, 0, "draft", 2}},
        {"enter", "draft", 2, 0, Qt::Key_Enter, Qt::KeypadModifier, {{}, {}, 1, 0, "draft", 2}},
        {"escape", "draft", 2, 0, Qt::Key_Escape, Qt::NoModifier, {{}, {}, 0, 1, "draft", 2}},
        {"backspace edits", "draft", 5, 0, Qt::Key_Backspace, Qt::NoModifier, {{}, {}, 0, 0, "draf", 4}},
        {"home edits", "draft", 5, 0, Qt::Key_Home, Qt::NoModifier, {{}, {}, 0, 0, "draft", 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(press(c.text, c.caret, c.selected, c.key, c.modifiers), c.outcome) << c.name;
    // Tab and Backtab would normally pass the focus to the other field.
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(QuickSwitcherFieldTest, WhileAnInputMethodComposesEveryKeyIsItsOwn) {
    QInputMethodEvent composing(QStringLiteral("にほん"), {});
    QApplication::sendEvent(field, &composing);
    // Without a running composition the loop below would test ordinary keys.
    ASSERT_TRUE(field->isComposing());
    for (Qt::Key key :
         {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}) {
        moves.clear();
        cycles.clear();
        opens.clear();
        closes.clear();
        QTest::keyClick(field, key);
        EXPECT_EQ(moves.count() + cycles.count() + opens.count() + closes.count(), 0) << key;
    }
    // The text committed ends the composition: the keys are the switcher's again.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QApplication::sendEvent(field, &commit);
    EXPECT_FALSE(field->isComposing());
    EXPECT_TRUE(field->text().contains(QStringLiteral("日本")));
    QTest::keyClick(field, Qt::Key_Return);
    // The loop cleared the spy before its last key, so this one request comes from the Return
    // after the commit.
    EXPECT_EQ(opens.count(), 1);
}

TEST_F(QuickSwitcherFieldTest, TypingWritesEachCharacterAndThePlaceholderIsTheName) {
    field->clear();
    // Made after clear(), so that a change from emptying the field isn't counted.
    QSignalSpy texts(field, &QLineEdit::textChanged);
    QTest::keyClicks(field, "ab");
    // Fatal on failure, because the next lines index into the spy.
    ASSERT_EQ(texts.count(), 2);
    EXPECT_EQ(texts.at(0).first().toString(), "a");
    EXPECT_EQ(texts.at(1).first().toString(), "ab");
    field->setPlaceholder("Search tools");
    EXPECT_EQ(field->placeholderText(), "Search tools");
    EXPECT_EQ(field->accessibleName(), "Search tools");
    EXPECT_FALSE(field->hasFrame());
}

} // namespace
