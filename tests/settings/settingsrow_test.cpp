/*
 * Checks how a settings row places its label, detail and control: side by side or stacked, with
 * which padding, and how tall. The windows here have no layout, so the tests size each row
 * themselves, asking heightForWidth() for the height that belongs to a width. Geometry is read
 * after the window is shown, while arrangementFor() and heightForWidth() are also asked directly,
 * without showing anything.
 */
#include "settings/settingsrow.h"

#include "settings/infotip.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/textsize.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A bare QWidget has no size hint of its own, so the fixed size gives the row exact dimensions to
// arrange.
QWidget *control(int width, int height) {
    auto *w = new QWidget;
    w->setFixedSize(width, height);
    return w;
}

} // namespace

TEST(SettingsRowTest, ArrangementFollowsTheFlagsAndTheWidth) {
    struct Case {
        const char *name;
        SettingsRow::Layout layout;
        int width;
        SettingsRow::Arrangement expected;
    };
    // The first layout flag stacks the row at any width; the second lets it stack when narrow. At
    // 2000 there is ample room, so only the first flag can cause stacking. At 150 a control 120
    // wide leaves at most 30 for the label, so the second flag decides.
    const QList<Case> cases = {
        {"stacked wins", {true, true}, 2000, SettingsRow::Arrangement::Stacked},
        {"wide", {false, true}, 2000, SettingsRow::Arrangement::SideBySide},
        {"narrow", {false, true}, 150, SettingsRow::Arrangement::Stacked},
        {"never stacks", {false, false}, 150, SettingsRow::Arrangement::SideBySide},
    };
    for (const Case &c : cases) {
        SettingsRow row(QStringLiteral("Start or stop dictation"), control(120, 24), c.layout);
        EXPECT_EQ(row.arrangementFor(c.width), c.expected) << c.name;
    }
}

TEST(SettingsRowTest, NarrowRowStacksAndReturnsWhenWidened) {
    QWidget window;
    auto *row = new SettingsRow(QStringLiteral("Free up memory when idle"), control(200, 24), {false, true}, &window);
    row->setDetail(QStringLiteral("A detail"));
    // The size hint is the narrowest width that still holds label and control side by side. The
    // test sits on that boundary: at ideal the row is side by side, and one pixel less stacks it.
    const int ideal = row->sizeHint().width();
    row->resize(ideal, row->heightForWidth(ideal));
    window.show();
    EXPECT_EQ(row->arrangement(), SettingsRow::Arrangement::SideBySide);
    // Side by side: control at the trailing edge, centred.
    EXPECT_EQ(row->control()->geometry().right(), row->width() - 1);
    row->resize(ideal - 1, row->heightForWidth(ideal - 1));
    EXPECT_EQ(row->arrangement(), SettingsRow::Arrangement::Stacked);
    EXPECT_EQ(row->control()->x(), 0);
    // A stacked-when-narrow row keeps 8 px padding: label, 8 px gap, control.
    EXPECT_GT(row->control()->y(), 8);
    // bottom() is the last pixel row inside the control, so bottom() + 1 is the first below it,
    // and the 8 pixels of padding follow.
    EXPECT_GE(row->height(), row->control()->geometry().bottom() + 1 + 8);
    // Stacking isn't permanent: the arrangement is worked out again for the new width.
    row->resize(ideal + 200, row->heightForWidth(ideal + 200));
    EXPECT_EQ(row->arrangement(), SettingsRow::Arrangement::SideBySide);
}

TEST(SettingsRowTest, MinimumHeightAndInfoSymbolGrowWithTextSize) {
    QWidget root;
    auto *row = new SettingsRow(QStringLiteral("Writing"), control(10, 10), {}, &root);
    row->setInfo(QStringLiteral("Powers Translate."));
    // Text size, minimum row height, symbol size. A short label and a control 10 high need less
    // than these heights, so the minimum is what gets measured. The same row is used throughout,
    // so a new text size has to reach a row that already exists.
    const QList<std::tuple<TextSize, int, int>> cases = {{TextSize::Standard, 44, 13},
                                                         {TextSize::Large, 52, 15},
                                                         {TextSize::Larger, 56, 17},
                                                         {TextSize::Largest, 64, 19}};
    for (const auto &[size, height, info] : cases) {
        Environment::setTextSize(&root, size);
        EXPECT_EQ(row->heightForWidth(600), height);
        EXPECT_EQ(row->infoTip()->symbolSize(), info);
        EXPECT_EQ(row->infoTip()->text(), QStringLiteral("Powers Translate."));
    }
}

TEST(SettingsRowTest, StackedRowPadsTwelveAndSpansItsControl) {
    QWidget window;
    auto *area = new QWidget;
    area->setMinimumHeight(84);
    // Expanding lets the row stretch the control to its full 500 pixels; the fixed vertical policy
    // keeps its height from growing.
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new SettingsRow(QStringLiteral("About your work"), area, {true, true}, &window);
    row->resize(500, row->heightForWidth(500));
    window.show();
    EXPECT_EQ(row->control()->width(), 500);
    EXPECT_EQ(row->height(), row->control()->geometry().bottom() + 1 + 12);
    // No detail has been set yet, and detail() reports that as an empty optional.
    EXPECT_FALSE(row->detail());
    row->setDetail(QStringLiteral("Only the first 300 characters are used."));
    EXPECT_EQ(row->detail(), QStringLiteral("Only the first 300 characters are used."));
}

// A detail of more than one line (a folder's path, then what to do about it) is shown whole
// beside the control, at the standard and the largest text size.
TEST(SettingsRowTest, ADetailOfSeveralLinesIsShownWhole) {
    for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
        SCOPED_TRACE(toString(size).toStdString());
        QWidget window;
        Environment::setTextSize(&window, size);
        auto *row = new SettingsRow(QStringLiteral("The model in this folder can't be loaded:"), control(80, 24),
                                    {false, true}, &window);
        row->setDetail(QStringLiteral("/home/someone/models/en-us\nReplace its files with a working model."));
        row->resize(900, row->heightForWidth(900));
        window.show();
        // Lets pending layout and resize events run before the label is measured.
        QApplication::processEvents();
        // Stacked, the detail would have the full width, and the case beside the control would go
        // untested.
        ASSERT_EQ(row->arrangement(), SettingsRow::Arrangement::SideBySide);
        StyledLabel *detail = nullptr;
        // The detail is the label whose text starts with a slash; the title starts with “The”.
        for (StyledLabel *label : row->findChildren<StyledLabel *>())
            if (label->text().startsWith(u'/'))
                detail = label;
        ASSERT_NE(detail, nullptr);
        // Both checks are needed: the label has to be tall enough for its lines at its actual
        // width, and has to end within the row, which would otherwise clip it.
        EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
        EXPECT_LE(detail->geometry().bottom(), row->height() - 1);
    }
}
