#include "ui/popuptext.h"

#include "core/defaults.h"
#include "ui/environment.h"
#include "ui/textsizeenvironment.h"
#include "ui/typography.h"
#include "ui/uisettings.h"

#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <initializer_list>

using namespace velmora;

namespace {

qreal menuPoints(TextSize size, const char *className = "QMenu") {
    return QApplication::font(className).pointSizeF() * pointSize(Typography::Body, size) /
           pointSize(Typography::Body, TextSize::Standard);
}

} // namespace

// A menu opened from a window, a menu inside it, the window's menu bar and a menu of its own (the tray's, with the size
// set on it) take the desktop's menu font at the text size above them, before they are measured
// for their first showing and again when the size changes; without that size they keep the
// desktop's font.
TEST(PopupTextTest, MenusFollowTheTextSizeAboveThem) {
    PopupText popups;
    QWidget window;
    Environment::setTextSize(&window, TextSize::Largest);
    auto *bar = new QMenuBar(&window);
    auto *menu = bar->addMenu(QStringLiteral("File"));
    menu->addAction(QStringLiteral("Export All Notes…"));
    QMenu *inner = menu->addMenu(QStringLiteral("Format"));
    inner->addAction(QStringLiteral("Heading"));
    QMenu standalone;
    standalone.addAction(QStringLiteral("Open Velmora"));
    Defaults defaults{QString()};
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-textSizeOverride"), QStringLiteral("larger")});
    QMenu tray;
    tray.addAction(QStringLiteral("Open Velmora"));
    new TextSizeEnvironment(&tray, defaults);

    const int standardWidth = [] {
        QMenu plain;
        plain.addAction(QStringLiteral("Export All Notes…"));
        return plain.sizeHint().width();
    }();
    for (QWidget *w : std::initializer_list<QWidget *>{bar, menu, inner, &standalone, &tray})
        w->ensurePolished();
    EXPECT_DOUBLE_EQ(bar->font().pointSizeF(), menuPoints(TextSize::Largest, "QMenuBar"));
    EXPECT_DOUBLE_EQ(menu->font().pointSizeF(), menuPoints(TextSize::Largest));
    EXPECT_DOUBLE_EQ(inner->font().pointSizeF(), menuPoints(TextSize::Largest));
    EXPECT_DOUBLE_EQ(tray.font().pointSizeF(), menuPoints(TextSize::Larger));
    EXPECT_DOUBLE_EQ(standalone.font().pointSizeF(), QApplication::font("QMenu").pointSizeF());
    EXPECT_GT(menu->sizeHint().width(), standardWidth);

    Environment::setTextSize(&window, TextSize::Large);
    EXPECT_DOUBLE_EQ(bar->font().pointSizeF(), menuPoints(TextSize::Large, "QMenuBar"));
    EXPECT_DOUBLE_EQ(menu->font().pointSizeF(), menuPoints(TextSize::Large));
    EXPECT_DOUBLE_EQ(inner->font().pointSizeF(), menuPoints(TextSize::Large));
    defaults.set(kTextSize, QStringLiteral("default"));
    defaults.setArguments({QStringLiteral("velmora")});
    defaults.set(kTextSize, QStringLiteral("large"));
    EXPECT_DOUBLE_EQ(tray.font().pointSizeF(), menuPoints(TextSize::Large));
}

// A short message's box is as wide as its title needs in a title bar, at its first showing and
// when shown again with a longer title.
TEST(PopupTextTest, AMessageBoxLeavesRoomForItsTitle) {
    PopupText popups;
    for (const QString &title : {QStringLiteral("Exported 3 notes"), QStringLiteral("3 件のメモを書き出しました")}) {
        SCOPED_TRACE(title.toStdString());
        QMessageBox box(QMessageBox::Information, title, title, QMessageBox::Ok);
        box.show();
        EXPECT_GE(box.width(), PopupText::titleRoom(title, box.font()));
        box.hide();
        const QString longer = title + QStringLiteral(" to the Documents folder of this computer");
        box.setWindowTitle(longer);
        box.show();
        EXPECT_GE(box.width(), PopupText::titleRoom(longer, box.font()));
    }
}
