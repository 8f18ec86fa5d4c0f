/*
 * Checks the undo stack through small owners whose steps are closures. A step registered while an
 * undo runs lands on the redo side, so one `set` serves both directions; one registered outside
 * undo and redo goes on the undo side and empties the redo side. Each step carries an owner
 * pointer, by which it can be taken out later, and a name callback that is asked when the name is
 * read.
 */
#include "tools/proofread/proofreadundostack.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

// A counter whose every change is one step that registers its opposite, as the session's do.
struct Counter {
    ProofreadUndoStack &stack;
    int value = 0;
    // From 1, set(2, "Two") registers a step that calls set(1, "Two"); run by undo, that call
    // registers set(2, "Two") as the redo, under the same name.
    void set(int to, const QString &name) {
        const int from = value;
        stack.registerStep(
            this, [name] { return name; }, [this, from, name] { set(from, name); });
        value = to;
    }
};

} // namespace

TEST(ProofreadUndoStack, StepsRegisteredWhileUndoingBecomeRedoAndBack) {
    ProofreadUndoStack stack;
    Counter a{stack};
    a.set(1, QStringLiteral("One"));
    a.set(2, QStringLiteral("Two"));
    EXPECT_EQ(stack.undoName(), QStringLiteral("Two"));
    EXPECT_FALSE(stack.canRedo());

    stack.undo();
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(stack.undoName(), QStringLiteral("One"));
    EXPECT_EQ(stack.redoName(), QStringLiteral("Two"));
    stack.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_FALSE(stack.canUndo());
    stack.redo();
    stack.redo();
    EXPECT_EQ(a.value, 2);
    EXPECT_FALSE(stack.canRedo());
    stack.undo();
    a.set(5, QStringLiteral("Five"));
    EXPECT_FALSE(stack.canRedo()) << "a new step forgets what could be redone";
}

TEST(ProofreadUndoStack, RemovingOneOwnersStepsKeepsTheOthersInOrder) {
    ProofreadUndoStack stack;
    Counter a{stack};
    Counter b{stack};
    a.set(1, "a1");
    b.set(1, "b1");
    a.set(2, "a2");
    b.set(2, "b2");
    stack.undo();
    // The order was a1, b1, a2, b2 and b2 is already undone, so b1 is left to undo and b2 to redo.
    // Removal drops steps without running them: a.value stays 2.
    stack.removeSteps(&a);
    EXPECT_EQ(stack.redoName(), QStringLiteral("b2"));
    EXPECT_EQ(stack.undoName(), QStringLiteral("b1"));
    stack.undo();
    EXPECT_EQ(b.value, 0);
    EXPECT_EQ(a.value, 2);
    EXPECT_FALSE(stack.canUndo());
    const quint64 serial = stack.registerStep(&a, nullptr, [] {});
    EXPECT_EQ(stack.topUndoSerial(), serial);
    stack.clear();
    EXPECT_EQ(stack.topUndoSerial(), 0u);
}

TEST(ProofreadUndoStack, NamesAreAskedWhenShownSoTheyFollowALanguageChange) {
    ProofreadUndoStack stack;
    QString language = QStringLiteral("Accept Suggestion");
    int owner = 0;
    stack.registerStep(
        &owner, [&] { return language; },
        [&] {
            // Registered while undo runs, so it becomes the redo step whose name the last line
            // reads.
            stack.registerStep(
                &owner, [&] { return language; }, [] {});
        });
    stack.registerStep(&owner, nullptr, [] {});
    EXPECT_EQ(stack.undoName(), QString()) << "a step without a name";
    stack.undo();
    language = QStringLiteral("提案を適用");
    EXPECT_EQ(stack.undoName(), QStringLiteral("提案を適用"));
    stack.undo();
    EXPECT_EQ(stack.redoName(), QStringLiteral("提案を適用"));
}
