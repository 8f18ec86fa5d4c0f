#include "ui/popuptext.h"

#include "ui/environment.h"
#include "ui/typography.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpacerItem>

#include <cmath>

namespace velmora {

namespace {

// Room for a title bar's close, maximise and minimise buttons and its margins.
constexpr int kTitleBarButtons = 160;
// Title bars mostly set the title a little larger than the window's text, and bold.
constexpr qreal kTitleScale = 1.2;
constexpr const char *kTitleRoom = "_velmora_titleRoom";

} // namespace

PopupText::PopupText(QObject *parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

PopupText::~PopupText() {
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QFont PopupText::menuFont(TextSize size, const char *className) {
    QFont font = QApplication::font(className);
    const qreal scale = qreal(pointSize(Typography::Body, size)) / pointSize(Typography::Body, TextSize::Standard);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        font.setPixelSize(int(std::lround(font.pixelSize() * scale)));
    return font;
}

int PopupText::titleRoom(const QString &title, const QFont &font) {
    QFont bold = font;
    bold.setBold(true);
    if (bold.pointSizeF() > 0)
        bold.setPointSizeF(bold.pointSizeF() * kTitleScale);
    else if (bold.pixelSize() > 0)
        bold.setPixelSize(int(std::lround(bold.pixelSize() * kTitleScale)));
    return int(std::ceil(QFontMetricsF(bold).horizontalAdvance(title))) + kTitleBarButtons;
}

void PopupText::fitTitle(QMessageBox *box) {
    // The box sizes itself to its layout as it shows, allowing only 50 px beside its title: a
    // spacer as wide as the title needs holds it open. Placed again when the title changed.
    const int room = titleRoom(box->windowTitle(), box->font());
    if (box->property(kTitleRoom).toInt() == room)
        return;
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!grid)
        return;
    for (int i = 0; i < grid->count(); ++i) {
        QSpacerItem *spacer = grid->itemAt(i)->spacerItem();
        if (spacer && spacer->sizeHint().width() == box->property(kTitleRoom).toInt() &&
            spacer->sizeHint().height() == 0) {
            spacer->changeSize(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
            box->setProperty(kTitleRoom, room);
            grid->invalidate();
            return;
        }
    }
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
    box->setProperty(kTitleRoom, room);
}

bool PopupText::eventFilter(QObject *watched, QEvent *event) {
    // Every event of the program passes here: the type is looked at before the object.
    const QEvent::Type type = event->type();
    if (Environment::isChange(event)) {
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            const QFont font = menuFont(Environment::textSize(menu));
            if (menu->font() != font)
                menu->setFont(font);
        } else if (auto *bar = qobject_cast<QMenuBar *>(watched)) {
            // The window's menu bar, which the desktop's style sets apart from the window's text.
            const QFont font = menuFont(Environment::textSize(bar), "QMenuBar");
            if (bar->font() != font)
                bar->setFont(font);
        } else if (auto *box = qobject_cast<QMessageBox *>(watched)) {
            // Its text and buttons take the box's font; the box sizes itself to them as it shows.
            const QFont font = menuFont(Environment::textSize(box), "QMessageBox");
            if (box->font() != font)
                box->setFont(font);
            // Polished before its window is shown: the box is laid out whole before it maps, not
            // changed while the show is under way.
            fitTitle(box);
        } else if (auto *tip = qobject_cast<QLabel *>(watched); tip && tip->windowType() == Qt::ToolTip) {
            // A tooltip is polished as it is made for the widget it explains, before it measures
            // its text.
            const QFont font = menuFont(Environment::textSize(tip), "QTipLabel");
            if (tip->font() != font)
                tip->setFont(font);
        }
    } else if (type == QEvent::Show) {
        // A title set since the box was polished.
        if (auto *box = qobject_cast<QMessageBox *>(watched))
            fitTitle(box);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
