#include "ui/popuptext.h"

#include "core/defaults.h"
#include "support/testsupport.h"
#include "ui/environment.h"
#include "ui/textsizeenvironment.h"
#include "ui/typography.h"
#include "ui/uisettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolTip>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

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

// A message box's text and buttons take the desktop's message box font at the text size above
// the box, before its first showing measures it and again when that size changes, and the box
// grows with them; a box with no size above it keeps the desktop's font.
TEST(PopupTextTest, AMessageBoxFollowsTheTextSizeAboveIt) {
    PopupText popups;
    const auto makeBox = [](QWidget *parent) {
        auto *box = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Quit and lose unsaved text?"),
                                    QMessageBox::NoButton, parent);
        box->setInformativeText(QStringLiteral("The text in Translate couldn't be saved."));
        box->addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
        box->addButton(QStringLiteral("Don't Quit"), QMessageBox::RejectRole);
        return box;
    };
    const auto texts = [](QMessageBox *box) {
        QList<QWidget *> shown;
        for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
            shown.append(box->findChild<QLabel *>(QLatin1String(name)));
        for (QAbstractButton *button : box->buttons())
            shown.append(button);
        return shown;
    };
    std::unique_ptr<QMessageBox> plain(makeBox(nullptr));
    plain->show();
    const QSize standard = plain->size();
    for (QWidget *text : texts(plain.get()))
        EXPECT_DOUBLE_EQ(text->font().pointSizeF(), QApplication::font("QMessageBox").pointSizeF());

    QWidget window;
    Environment::setTextSize(&window, TextSize::Largest);
    QMessageBox *box = makeBox(&window);
    box->show();
    for (QWidget *text : texts(box)) {
        ASSERT_NE(text, nullptr);
        EXPECT_DOUBLE_EQ(text->font().pointSizeF(), menuPoints(TextSize::Largest, "QMessageBox"));
    }
    EXPECT_GT(box->width(), standard.width());
    EXPECT_GT(box->height(), standard.height());
    Environment::setTextSize(&window, TextSize::Standard);
    for (QWidget *text : texts(box))
        EXPECT_DOUBLE_EQ(text->font().pointSizeF(), menuPoints(TextSize::Standard, "QMessageBox"));
    // The box lays itself out again once its texts have told it.
    EXPECT_TRUE(test::waitUntil([&] { return box->size() == standard; })) << box->width() << "x" << box->height();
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

// A tooltip takes the desktop's tooltip font at the text size of the window of the widget it
// explains, as it is made for it (before it measures its text); a tooltip of a widget with no size
// above it keeps the desktop's font.
TEST(PopupTextTest, ATooltipFollowsTheTextSizeOfItsWidget) {
    PopupText popups;
    const auto tipOf = [](QWidget *widget, const QString &text) -> QLabel * {
        QToolTip::showText(widget->mapToGlobal(QPoint(4, 4)), text, widget);
        QLabel *tip = nullptr;
        test::waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *label = qobject_cast<QLabel *>(top);
                if (label && label->windowType() == Qt::ToolTip && label->isVisible() && label->text() == text)
                    tip = label;
            }
            return tip != nullptr;
        });
        return tip;
    };
    const qreal desktop = QApplication::font("QTipLabel").pointSizeF();
    for (const TextSize size : {TextSize::Largest, TextSize::Large, TextSize::Standard}) {
        SCOPED_TRACE(toString(size).toStdString());
        QWidget window;
        Environment::setTextSize(&window, size);
        auto *button = new QWidget(&window);
        button->resize(40, 20);
        window.show();
        QLabel *tip = tipOf(button, QStringLiteral("Swap languages ") + toString(size));
        ASSERT_NE(tip, nullptr);
        EXPECT_DOUBLE_EQ(tip->font().pointSizeF(), menuPoints(size, "QTipLabel"));
        if (size != TextSize::Standard) {
            EXPECT_GT(tip->font().pointSizeF(), desktop);
        }
        QToolTip::hideText();
    }
    QWidget alone;
    alone.show();
    QLabel *tip = tipOf(&alone, QStringLiteral("Clear"));
    ASSERT_NE(tip, nullptr);
    EXPECT_DOUBLE_EQ(tip->font().pointSizeF(), desktop);
    QToolTip::hideText();
}
