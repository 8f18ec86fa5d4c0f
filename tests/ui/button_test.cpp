/*
 * Exercises Button through its size hint and through look(), which reports the colours, opacity
 * and brightness for the current state, so no painted pixels are compared. Settings such as text
 * size, colour scheme and key hints are placed on a parent through Environment and must reach the
 * buttons below it. Hover is animated, so tests that need its end state wait on hoverProgress()
 * before reading the look.
 */
#include "ui/button.h"

#include "support/testsupport.h"
#include "ui/environment.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

// Sends the enter or leave event straight to the button, so the result doesn't depend on where the
// real pointer is. The event is delivered before this returns, but the fade it starts runs on
// afterwards.
void hover(Button &button, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button.mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(&button, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
    }
}

} // namespace

TEST(Button, HeightsFollowTheTextSize) {
    struct Case {
        ButtonStyle style;
        std::array<int, 4> heights;
    };
    // Heights are listed by position(size), one per text size. A secondary button, for example,
    // goes 28, 32, 36, 40, while a small one stays 4 lower at each step.
    const Case cases[] = {
        {IconButtonStyle{}, {24, 28, 32, 36}},  {PrimaryButtonStyle{}, {28, 32, 36, 40}},
        {SmallButtonStyle{}, {24, 28, 32, 36}}, {SecondaryButtonStyle{}, {28, 32, 36, 40}},
        {PaneButtonStyle{}, {24, 28, 32, 36}},  {TextButtonStyle{}, {28, 32, 36, 40}},
    };
    QWidget root;
    for (const Case &c : cases) {
        Button button(QStringLiteral("Title"), QStringLiteral("doc.on.doc"), c.style, &root);
        for (TextSize size : allTextSizes()) {
            Environment::setTextSize(&root, size);
            EXPECT_EQ(button.sizeHint().height(), c.heights[position(size)]) << position(size);
        }
        // The root is shared by all cases and by the buttons built after the loop, whose fixed
        // numbers hold for the standard size only.
        Environment::setTextSize(&root, TextSize::Standard);
    }
    // The icon button is square; an icon-only secondary button at least as wide as high; an
    // icon-only pane button keeps its padding without a minimum width.
    Button icon(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), IconButtonStyle{}, &root);
    EXPECT_EQ(icon.sizeHint(), QSize(24, 24));
    Button secondary(QStringLiteral("Swap"), QStringLiteral("arrow.left.arrow.right"), SecondaryButtonStyle{true},
                     &root);
    // The width of 28 equals this style's height at the standard text size, so the symbol alone
    // doesn't make the button narrower than it is high.
    EXPECT_EQ(secondary.sizeHint().width(), 28);
    Button pane(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), PaneButtonStyle{true}, &root);
    // The symbol takes 14 with 8 on either side, 30 in total, which is wider than the 24 height
    // and so shows the button isn't forced square.
    EXPECT_EQ(pane.sizeHint().width(), 8 + 14 + 8);
    // Title, symbol and style type match the button above, so the flag alone accounts for the
    // extra width.
    Button paneTitled(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), PaneButtonStyle{false}, &root);
    EXPECT_GT(paneTitled.sizeHint().width(), pane.sizeHint().width());
    // Icon-only forms keep their title for the pointer and screen readers.
    EXPECT_EQ(pane.toolTip(), "Copy");
    EXPECT_EQ(pane.accessibleName(), "Copy");
    EXPECT_TRUE(paneTitled.toolTip().isEmpty());
}

TEST(Button, DisabledAndRunningLooks) {
    QWidget root;
    Button primary(QStringLiteral("Translate"), QString(), PrimaryButtonStyle{}, &root);
    EXPECT_EQ(primary.look().opacity, 1.0);
    primary.setEnabled(false);
    EXPECT_EQ(primary.look().opacity, 0.4);
    // Running wins over disabled, and neither darkens on hover or press.
    primary.setButtonStyle(PrimaryButtonStyle{true, QString()});
    // The button is still disabled here, so 0.7 instead of 0.4 shows which state takes precedence.
    EXPECT_EQ(primary.look().opacity, 0.7);
    primary.setEnabled(true);
    primary.setDown(true);
    EXPECT_EQ(primary.look().brightness, 0.0);
    // The button is still held down from before. Ending the running state is enough to bring the
    // pressed darkening back, without a new press.
    primary.setButtonStyle(PrimaryButtonStyle{false, QString()});
    EXPECT_EQ(primary.look().brightness, -0.08);

    Button icon(QStringLiteral("Close"), QStringLiteral("xmark"), IconButtonStyle{}, &root);
    icon.setEnabled(false);
    hover(icon, true);
    EXPECT_EQ(icon.look().opacity, 0.4);
    // An alpha of 0 means the hover just sent leaves no background behind a disabled icon button.
    EXPECT_EQ(icon.look().fill.alpha(), 0);
    EXPECT_EQ(icon.look().text, Environment::color(&icon, ColorName::TextSecondary));

    // Small, text and fill styles draw no disabled look of their own.
    Button small(QStringLiteral("Add"), QString(), SmallButtonStyle{}, &root);
    small.setEnabled(false);
    EXPECT_EQ(small.look().opacity, 1.0);
    Button link(QStringLiteral("Open Settings"), QString(), TextButtonStyle{}, &root);
    link.setEnabled(false);
    EXPECT_EQ(link.look().opacity, 1.0);
    // Enabled again first, so that the 0.6 comes from the press alone.
    link.setEnabled(true);
    link.setDown(true);
    EXPECT_EQ(link.look().opacity, 0.6);
}

TEST(Button, HoverFadesInAndPressedWins) {
    QWidget root;
    Environment::setColorScheme(&root, ColorScheme::Light);
    Button small(QStringLiteral("Add"), QString(), SmallButtonStyle{}, &root);
    EXPECT_EQ(small.look().fill, Environment::color(&small, ColorName::SurfaceContent));
    hover(small, true);
    // The fade needs the event loop to run. The exact comparison with 1.0 also requires the
    // progress to end on that value, since the fill must then equal the hover colour with nothing
    // of the resting colour mixed in.
    EXPECT_TRUE(test::waitUntil([&] { return small.hoverProgress() == 1.0; }));
    EXPECT_EQ(small.look().fill, Environment::color(&small, ColorName::SurfaceHover));
    // Hover progress is still at 1.0 here, so both states apply at once and the pressed colour has
    // to replace the hover colour.
    small.setDown(true);
    EXPECT_EQ(small.look().fill, Environment::color(&small, ColorName::SurfacePressed));
    small.setDown(false);
    hover(small, false);
    // The fade must be back at zero before the dark scheme is checked, or the resting fill could
    // still contain some hover colour.
    EXPECT_TRUE(test::waitUntil([&] { return small.hoverProgress() == 0.0; }));

    // In the dark scheme small and secondary buttons rest on the pressed surface.
    Environment::setColorScheme(&root, ColorScheme::Dark);
    EXPECT_EQ(small.look().fill, Environment::color(&small, ColorName::SurfacePressed));
    Button secondary(QStringLiteral("Swap"), QString(), SecondaryButtonStyle{}, &root);
    EXPECT_EQ(secondary.look().fill, Environment::color(&secondary, ColorName::SurfacePressed));
    EXPECT_EQ(secondary.look().border, Environment::color(&secondary, ColorName::LineStrong));
}

TEST(Button, KeyHintsShowUnlessTheContainerHidesThem) {
    QWidget root;
    auto *container = new QWidget(&root);
    Button withHint(QStringLiteral("Translate"), QString(), PrimaryButtonStyle{false, QStringLiteral("Ctrl+\u21A9")},
                    container);
    Button plain(QStringLiteral("Translate"), QString(), PrimaryButtonStyle{}, container);
    const int shown = withHint.sizeHint().width();
    EXPECT_GT(shown, plain.sizeHint().width());
    // Set on the container and not on the button: the hint's visibility is looked up from the
    // surroundings, and the width must shrink to exactly that of a button without a hint.
    Environment::setShowsKeyHints(container, false);
    EXPECT_EQ(withHint.sizeHint().width(), plain.sizeHint().width());
    Environment::setShowsKeyHints(container, true);
    // Showing the hints again must restore the earlier width exactly, so hiding them may not
    // discard the hint itself.
    EXPECT_EQ(withHint.sizeHint().width(), shown);
}

// A button keeps its title's measure between layout passes: each change its size depends on, made
// after it was measured, gives the size of a button made with that change from the start.
TEST(Button, AMeasuredButtonFollowsEveryChangeItsSizeDependsOn) {
    const PrimaryButtonStyle hinted{false, QStringLiteral("Ctrl+\u21A9")};
    // The change receives both widgets because some cases alter the button itself and others alter
    // a setting it takes from its root.
    struct Case {
        const char *name;
        std::function<void(QWidget &root, Button &button)> change;
    };
    const Case cases[] = {
        {"text", [](QWidget &, Button &b) { b.setText(QStringLiteral("Translate the whole document")); }},
        {"text size", [](QWidget &root, Button &) { Environment::setTextSize(&root, TextSize::Largest); }},
        {"style", [](QWidget &, Button &b) { b.setButtonStyle(SmallButtonStyle{}); }},
        {"key hint",
         [](QWidget &, Button &b) {
             b.setButtonStyle(PrimaryButtonStyle{false, QStringLiteral("Ctrl+T")});
         }},
        {"key hints hidden", [](QWidget &root, Button &) { Environment::setShowsKeyHints(&root, false); }},
    };
    for (const Case &c : cases) {
        QWidget measuredRoot;
        Button measured(QStringLiteral("Translate"), QStringLiteral("doc.on.doc"), hinted, &measuredRoot);
        (void)measured.sizeHint();
        // The size was already asked for once, so a measure kept from before this change would
        // show up as a difference below.
        c.change(measuredRoot, measured);

        QWidget freshRoot;
        // Built without a parent and not measured until the comparison, so it has no earlier size
        // to hold on to. Changes made to the root reach it when it is parented, after the change
        // was applied.
        Button fresh(QStringLiteral("Translate"), QStringLiteral("doc.on.doc"), hinted);
        c.change(freshRoot, fresh);
        fresh.setParent(&freshRoot);
        EXPECT_EQ(measured.sizeHint(), fresh.sizeHint()) << c.name;
    }
}

TEST(Button, FillStyleWrapsTheCallersLabelAndClicksThroughIt) {
    QWidget root;
    Button fill(QString(), QString(), FillButtonStyle{ColorName::SurfaceChip, 8, ColorName::LineStrong}, &root);
    auto *label = new QWidget;
    label->setFixedSize(120, 40);
    fill.setLabelWidget(label);
    // With no title or symbol, the size comes from the label alone, with no padding added around
    // its 120 by 40.
    EXPECT_EQ(fill.sizeHint(), QSize(120, 40));
    EXPECT_EQ(fill.look().fill, Environment::color(&fill, ColorName::SurfaceChip));
    ASSERT_TRUE(fill.look().border.has_value());
    // Gives the button its full hinted size, which makes (60, 20) its exact middle.
    fill.resize(fill.sizeHint());
    QSignalSpy clicks(&fill, &QAbstractButton::clicked);
    QTest::mouseClick(&fill, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(clicks.size(), 1);
    // The border colour is optional in this style; leaving it out must yield an empty border in
    // the look, not a transparent colour.
    Button bare(QString(), QString(), FillButtonStyle{ColorName::SurfaceChip, 8, std::nullopt}, &root);
    EXPECT_FALSE(bare.look().border.has_value());
}
