/*
 * Checks that the text size actions, the stored setting and the widgets stay in step. The actions
 * read and write kTextSize in Defaults, and TextSizeEnvironment carries the effective size from
 * there to the widgets under its root. A command line override changes only what the widgets see,
 * so the tests look at the stored value and the label's size separately.
 */
#include "ui/textsizecommands.h"

#include "core/defaults.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/textsizeenvironment.h"
#include "ui/uisettings.h"

#include "support/testsupport.h"
#include <QAction>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Expected and actual states share this type, so the rows of the table below read in the order
// bigger, smaller, actual.
struct Enabled {
    bool bigger, smaller, actual;
};

Enabled enabled(const TextSizeCommands &commands) {
    return {commands.bigger()->isEnabled(), commands.smaller()->isEnabled(), commands.actualSize()->isEnabled()};
}

} // namespace

TEST(TextSizeCommands, ItemsEnableByTheStoredSize) {
    Defaults defaults{QString()};
    TextSizeCommands commands(defaults);
    struct Case {
        QString stored;
        Enabled expected;
    };
    const Case cases[] = {
        {QString(), {true, false, false}}, {"default", {true, false, false}}, {"large", {true, true, true}},
        {"larger", {true, true, true}},    {"largest", {false, true, true}},  {"Largest", {true, false, false}},
    };
    for (const Case &c : cases) {
        // One commands object serves all the rows, so its actions have to follow each stored
        // change by themselves. "Largest" with a capital is no size and gives the same states as
        // "default".
        defaults.set(kTextSize, c.stored);
        const Enabled got = enabled(commands);
        EXPECT_EQ(got.bigger, c.expected.bigger) << c.stored.toStdString();
        EXPECT_EQ(got.smaller, c.expected.smaller) << c.stored.toStdString();
        EXPECT_EQ(got.actual, c.expected.actual) << c.stored.toStdString();
    }
    EXPECT_TRUE(commands.equalsShortcut()->isEnabled());
}

TEST(TextSizeCommands, StepsClampAndWriteEvenWhenUnchanged) {
    Defaults defaults{QString()};
    TextSizeCommands commands(defaults);
    QStringList writes;
    // The value is read back inside the slot, so the list also shows that the new size is already
    // stored when the signal arrives.
    QObject::connect(&defaults, &Defaults::changed, [&](const QString &key) {
        if (key == kTextSize.name)
            writes << defaults.get(kTextSize);
    });
    commands.bigger()->trigger();
    commands.bigger()->trigger();
    commands.bigger()->trigger();
    commands.equalsShortcut()->trigger(); // at the largest: stays there
    EXPECT_EQ(defaults.get(kTextSize), "largest");
    commands.smaller()->trigger();
    commands.actualSize()->trigger();
    // Six triggers leave five entries: the one made at the largest size gives no change signal for
    // this key.
    EXPECT_EQ(writes, (QStringList{"large", "larger", "largest", "larger", "default"}));

    // A stored value that is no size counts as the standard size.
    defaults.set(kTextSize, QStringLiteral("enormous"));
    TextSizeCommands::step(defaults, +1);
    EXPECT_EQ(defaults.get(kTextSize), "large");
    defaults.set(kTextSize, QStringLiteral("enormous"));
    // Stepping down from the standard size stays there, yet "default" is still written, which
    // replaces the value that named no size.
    TextSizeCommands::step(defaults, -1);
    EXPECT_EQ(defaults.get(kTextSize), "default");
}

TEST(TextSizeCommands, ShortcutsAreCtrlPlusMinusZeroAndTheHiddenEquals) {
    Defaults defaults{QString()};
    TextSizeCommands commands(defaults);
    EXPECT_EQ(commands.bigger()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    EXPECT_EQ(commands.smaller()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_EQ(commands.actualSize()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(commands.equalsShortcut()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Equal));
}

TEST(TextSizeCommands, OverrideWinsForTheViewWhileCommandsActOnTheStoredSize) {
    Defaults defaults{QString()};
    defaults.set(kTextSize, QStringLiteral("larger"));
    // The override is in place before the environment is built, so the label's first size already
    // comes from it and not from the stored "larger".
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-textSizeOverride"), QStringLiteral("default")});
    QWidget root;
    auto *label = new StyledLabel(QStringLiteral("Text"), Typography::Body, &root);
    TextSizeEnvironment environment(&root, defaults);
    TextSizeCommands commands(defaults);
    EXPECT_EQ(Environment::textSize(label), TextSize::Standard);
    // This tells the two sizes apart: if the actions went by the standard size on view, smaller
    // would be disabled.
    EXPECT_TRUE(commands.smaller()->isEnabled());
    commands.bigger()->trigger();
    EXPECT_EQ(defaults.get(kTextSize), "largest");
    EXPECT_EQ(Environment::textSize(label), TextSize::Standard);
    EXPECT_FALSE(commands.bigger()->isEnabled());

    // An override that names no size is ignored.
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-textSizeOverride"), QStringLiteral("tiny")});
    // "tiny" does not decode, so the size falls back to the stored one, which the trigger above
    // left at "largest".
    EXPECT_EQ(TextSizeEnvironment::effectiveSize(defaults), TextSize::Largest);
}

TEST(TextSizeEnvironment, AStoredChangeReachesEveryWidgetAtOnce) {
    Defaults defaults{QString()};
    QWidget root;
    auto *inner = new QWidget(&root);
    auto *label = new StyledLabel(QStringLiteral("Grows"), Typography::Body, inner);
    TextSizeEnvironment environment(&root, defaults);
    // The spy has to be connected before the setting changes, or the single signal expected below
    // would be missed.
    QSignalSpy changes(&environment, &TextSizeEnvironment::changed);
    const int before = label->sizeHint().height();
    EXPECT_EQ(Environment::textSize(label), TextSize::Standard);
    defaults.set(kTextSize, QStringLiteral("largest"));
    // No events are processed between the change and this check, so the size must reach the label,
    // two levels below the root, within the call to set.
    EXPECT_EQ(Environment::textSize(label), TextSize::Largest);
    EXPECT_GT(label->sizeHint().height(), before);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().first().value<TextSize>(), TextSize::Largest);
    // A stored value that differs only in letter case is not a size.
    defaults.set(kTextSize, QStringLiteral("Larger"));
    EXPECT_EQ(Environment::textSize(label), TextSize::Standard);
    // The same environment object also passes the reduced motion setting down to the widgets.
    defaults.set(kReduceMotion, true);
    EXPECT_TRUE(Environment::reduceMotion(label));
}

TEST(TextSizeCommands, LabelsFollowTheInAppLanguage) {
    Defaults defaults{QString()};
    TextSizeCommands commands(defaults);
    EXPECT_EQ(commands.bigger()->text(), "Bigger");
    // The optional lets the test end the translators' life halfway, by reset, while the commands
    // live on. The texts are copied before that and compared only with the English, so the wording
    // of a translation can change freely.
    std::optional<test::JapaneseTranslators> translators(std::in_place);
    const QString bigger = commands.bigger()->text();
    const QString actual = commands.actualSize()->text();
    translators.reset();
    EXPECT_NE(bigger, "Bigger");
    EXPECT_NE(actual, "Actual Size");
    EXPECT_EQ(commands.bigger()->text(), "Bigger");
}
