/*
 * Builds a style sheet for vertical bars around a colour looked up from the context widget.
 */
#include "ui/scrollbarstyle.h"

#include "ui/environment.h"

#include <QScrollBar>

namespace velmora {

void ScrollBarStyle::apply(QScrollBar *bar, const QWidget *context) {
    const QString thumb = Environment::color(context, ColorName::LineStrong).name(QColor::HexArgb);
    bar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px;"
                       " margin: 2px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(thumb));
}

} // namespace velmora
