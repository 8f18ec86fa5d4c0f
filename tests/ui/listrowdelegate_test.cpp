/*
 * Measures and paints rows through ListRowDelegate directly, with no list view involved. The model
 * turns the items into rows with a section heading on top, so with one section row 0 is the
 * heading and the first item is row 1. Text size and colour scheme are set on a plain widget,
 * which the delegate reaches through the style option. Style and items stay in the fixture between
 * calls, so the order in which a test sets them matters.
 */
#include "ui/listrowdelegate.h"

#include "support/testsupport.h"
#include "ui/environment.h"
#include "ui/sectionedlistmodel.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// All rows share one section, so a model filled with them has a single heading. The title doubles
// as the id, so rows with equal titles have equal ids too.
ListItem row(const QString &title, const QString &subtitle = {}) {
    ListItem i;
    i.id = title;
    i.section = QStringLiteral("today");
    i.sectionTitle = QStringLiteral("Today");
    i.title = title;
    i.subtitle = subtitle;
    i.trailing = QStringLiteral("9:41 AM");
    return i;
}

class ListRowDelegateTest : public ::testing::Test {
protected:
    QWidget view; // where the text size and colour scheme are read
    SectionedListModel model;
    ListRowDelegate delegate;

    // Leaves the view at the given text size, which later calls then see. The height of 100 in the
    // option is only a placeholder; the result comes from sizeHint.
    int heightOf(int row, TextSize size) {
        Environment::setTextSize(&view, size);
        QStyleOptionViewItem option;
        option.widget = &view;
        option.rect = QRect(0, 0, 320, 100);
        return delegate.sizeHint(option, model.index(row)).height();
    }

    // Paints a row 320 wide into an image of the light colour scheme.
    QImage painted(int row, QStyle::State state) {
        Environment::setColorScheme(&view, ColorScheme::Light);
        QStyleOptionViewItem option;
        option.widget = &view;
        option.state = state;
        // The height is asked for first, so that the image and the option's rectangle fit the row
        // exactly. This also puts the view back to the standard text size.
        const int height = heightOf(row, TextSize::Standard);
        option.rect = QRect(0, 0, 320, height);
        QImage image(320, height, QImage::Format_ARGB32_Premultiplied);
        // Starting from transparent lets the tests tell an unpainted pixel by its alpha of 0.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(row));
        return image;
    }
};

} // namespace

TEST_F(ListRowDelegateTest, RowsAndHeadingsGrowWithTheTextSize) {
    model.setItems({row("Tokyo trip", "Packing list")});
    for (int lines : {0, 1, 2}) {
        SCOPED_TRACE(lines);
        ListRowStyle style;
        style.subtitleLines = lines;
        style.minimumHeight = 0; // the texts alone decide
        delegate.setStyle(style);
        // Starting at 0 and carrying the last heights along, the loop requires strict growth from
        // each text size to the next, for the item and the heading alike.
        int item = 0;
        int heading = 0;
        for (TextSize size : allTextSizes()) {
            const int itemHeight = heightOf(1, size);
            const int headingHeight = heightOf(0, size);
            EXPECT_GT(itemHeight, item) << toString(size).toStdString();
            EXPECT_GT(headingHeight, heading) << toString(size).toStdString();
            item = itemHeight;
            heading = headingHeight;
        }
    }
    // Each line of the subtitle adds to the row.
    ListRowStyle style;
    // With a minimum height in force, an added line could disappear beneath it and the heights
    // would come out equal.
    style.minimumHeight = 0;
    int previous = 0;
    for (int lines : {0, 1, 2}) {
        style.subtitleLines = lines;
        delegate.setStyle(style);
        EXPECT_GT(heightOf(1, TextSize::Standard), previous);
        previous = heightOf(1, TextSize::Standard);
    }
}

TEST_F(ListRowDelegateTest, AOneLineRowTakesTheScaledLeastHeight) {
    // The note list and quick switcher rows: 32, 36, 40 and 48 tall, whatever their text.
    model.setItems({row("Short"), row(QString(400, QLatin1Char('w')))});
    // One height per text size, looked up by position. The style is left at its default here, and
    // the title of 400 letters must be cut short rather than wrapped, or row 2 would be taller.
    const QList<int> expected = {32, 36, 40, 48};
    for (TextSize size : allTextSizes()) {
        EXPECT_EQ(heightOf(1, size), expected[position(size)]) << toString(size).toStdString();
        EXPECT_EQ(heightOf(2, size), expected[position(size)]) << toString(size).toStdString();
    }
}

TEST_F(ListRowDelegateTest, FillsTheSelectedAndTheHoveredRow) {
    model.setItems({row("Tokyo trip")});
    ListRowStyle style;
    delegate.setStyle(style);
    const QColor selection = Environment::color(&view, ColorName::SurfaceSelection);
    const QColor hover = Environment::color(&view, ColorName::SurfaceHover);
    // An empty fill means that the row paints no background. When a row is both selected and
    // hovered, the selection colour must win.
    struct Case {
        QStyle::State state;
        std::optional<QColor> fill;
    };
    const QList<Case> cases = {{QStyle::State_Enabled, std::nullopt},
                               {QStyle::State_Enabled | QStyle::State_MouseOver, hover},
                               {QStyle::State_Enabled | QStyle::State_Selected, selection},
                               {QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_MouseOver, selection}};
    for (const Case &c : cases) {
        const QImage image = painted(1, c.state);
        // Inside the highlight's left padding, clear of any text; the outer margin stays bare.
        const QPoint inside(style.outer.left() + 4, image.height() / 2);
        // Half way into the outer margin, where no state may paint anything, not even a selected
        // row.
        const QPoint margin(style.outer.left() / 2, image.height() / 2);
        EXPECT_EQ(image.pixelColor(margin).alpha(), 0);
        if (c.fill)
            EXPECT_EQ(image.pixelColor(inside).rgba(), c.fill->rgba());
        else
            EXPECT_EQ(image.pixelColor(inside).alpha(), 0);
    }
}

TEST_F(ListRowDelegateTest, MarksTheSearchTermsButNotAPlaceholder) {
    const QColor highlight = Environment::color(&view, ColorName::Highlight);
    // Looks for the exact highlight colour in any pixel. Blended edges do not count, so a marked
    // term must show some of its background unmixed.
    const auto highlighted = [&](const QImage &image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).rgba() == highlight.rgba())
                    return true;
            }
        }
        return false;
    };
    ListRowStyle style;
    style.subtitleLines = 2;
    // With title marking off, a highlight can come only from the subtitle, which makes the row
    // with Tokyo in its title alone a useful counterexample.
    style.highlightTitle = false;
    delegate.setStyle(style);
    ListItem placeholder = row("9:41", "Tokyo failed");
    placeholder.placeholder = true;
    // Row 1 has the term in its subtitle, row 2 only in its title, and row 3 in the subtitle of a
    // placeholder, so only row 1 may be marked.
    model.setItems({row("Tokyo", "Tokyo trip"), row("Tokyo", "Osaka"), placeholder});
    EXPECT_FALSE(highlighted(painted(1, QStyle::State_Enabled))); // no terms yet
    model.setHighlightTerms({"tokyo"});
    EXPECT_TRUE(highlighted(painted(1, QStyle::State_Enabled)));
    // Only in the title, which this style leaves unmarked.
    EXPECT_FALSE(highlighted(painted(2, QStyle::State_Enabled)));
    EXPECT_FALSE(highlighted(painted(3, QStyle::State_Enabled)));
}
