/*
 * Joins a shortcut pill with a small clear button laid over its right end. The owner's editing
 * callback is wrapped so that the clear button disappears while the pill records, and a click on
 * the clear button sends the owner's record callback the same empty value the pill uses to ask for
 * the default. place() positions both by hand, since there is no layout.
 */
#include "settings/shortcutrecorder.h"

#include "ui/environment.h"
#include "ui/textsize.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

namespace velmora {

namespace {

// A filled circle holding a cross.
class ClearButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Environment::color(this, ColorName::TextTertiary));
        painter.drawEllipse(QRectF(rect()));
        // The stroke is a tenth of the width but at least 1.2: a button 14 wide gets 1.4.
        QPen cross(Environment::color(this, ColorName::TextOnAccent), std::max(1.2, width() / 10.0));
        cross.setCapStyle(Qt::RoundCap);
        painter.setPen(cross);
        const QRectF inner =
            QRectF(rect()).adjusted(width() * 0.32, height() * 0.32, -width() * 0.32, -height() * 0.32);
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomLeft());
    }
};

} // namespace

ShortcutRecorder::ShortcutRecorder(const QString &label, const KeyCapture &keys, bool isToggle,
                                   ShortcutButton::Callbacks callbacks, QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto editing = callbacks.editing;
    // The clear button hides while the pill records.
    callbacks.editing = [this, editing](bool recording) {
        if (editing)
            editing(recording);
        m_clear->setVisible(m_canClear && !recording);
    };
    // Copied before callbacks is moved into the pill, because the clear button needs it too.
    auto record = callbacks.record;
    m_button = new ShortcutButton(keys, isToggle, std::move(callbacks), this);
    m_clear = new ClearButton(this);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->hide();
    connect(m_clear, &QAbstractButton::clicked, this, [record] {
        if (record)
            record(std::nullopt);
    });
    setLabel(label);
    place();
}

ShortcutRecorder::~ShortcutRecorder() {
    // Recording has to end while this object is still whole: the wrapped callback uses m_clear and
    // m_canClear. The pill's own destructor then finds no recording to end.
    emit tearingDown();
    m_button->endRecording();
}

void ShortcutRecorder::setLabel(const QString &label) {
    m_button->setAccessibleName(label);
    const QString clear = QCoreApplication::translate("DictationShortcuts", "Use default shortcut");
    m_clear->setToolTip(clear);
    m_clear->setAccessibleName(clear);
}

void ShortcutRecorder::setCanClear(bool canClear) {
    m_canClear = canClear;
    m_clear->setVisible(canClear && !m_button->isRecording());
}

bool ShortcutRecorder::event(QEvent *event) {
    if (Environment::isChange(event)) {
        updateGeometry();
        place();
    }
    // Passing the current name back in renews the clear button's translated texts.
    if (event->type() == QEvent::LanguageChange)
        setLabel(m_button->accessibleName());
    return QWidget::event(event);
}

void ShortcutRecorder::resizeEvent(QResizeEvent *) {
    place();
}

void ShortcutRecorder::place() {
    // Before a layout has given a size, the pill takes the size hint at the origin.
    m_button->setGeometry(rect().isEmpty() ? QRect(QPoint(), sizeHint()) : rect());
    const int side = int(scaled(Environment::textSize(this), 14, 1));
    const QRect pill = m_button->geometry();
    // right() is the last column inside the pill, hence the + 1. For a pill of 132 by 24 and a
    // side of 14, x is 131 + 1 - 6 - 14 = 112 and y is 11 - 7 + 1 = 5, which leaves 6 on the right
    // and 5 above and below.
    m_clear->setGeometry(pill.right() + 1 - 6 - side, pill.center().y() - side / 2 + 1, side, side);
    m_clear->raise();
}

} // namespace velmora
