/*
 * Drives a column that slides over its parent from the leading edge. One value, m_progress, stands
 * behind the motion: setPresented() aims an animation at 0 or 1, each step goes through
 * setProgress(), and both the content's place and the painted rule come from panelGeometry().
 * Content is built on first need, and an event filter keeps the panel as large as the parent it
 * covers. A click or Escape only emits a request, so the owner has to answer with
 * setPresented(false).
 */
#include "workspace/slideoverpanel.h"

#include "ui/animation.h"
#include "ui/environment.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace velmora {

SlideOverPanel::SlideOverPanel(QWidget *content, int width, QWidget *parent)
    : SlideOverPanel(ContentMaker(), width, parent) {
    // The delegated constructor got an empty maker, so content() finds this widget and has nothing
    // to build.
    adopt(content);
}

SlideOverPanel::SlideOverPanel(ContentMaker makeContent, int width, QWidget *parent)
    : QWidget(parent), m_makeContent(std::move(makeContent)), m_width(width), m_animation(new QVariantAnimation(this)) {
    setAccessibleName(QString());
    hide();
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });
    // The panel has to stay visible while it slides out, so hiding waits for the end of the
    // animation; the end of a slide in leaves it shown.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_presented)
            hide();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_presented)
            emit dismissRequested();
    });
    if (parent) {
        m_watchedParent = parent;
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

QWidget *SlideOverPanel::content() const {
    // The exchange empties the maker before it is called, so it runs at most once.
    if (!m_content && m_makeContent)
        adopt(std::exchange(m_makeContent, nullptr)());
    return m_content;
}

void SlideOverPanel::adopt(QWidget *content) const {
    m_content = content;
    // The panel itself is never changed through its content; only the child is placed.
    auto *self = const_cast<SlideOverPanel *>(this);
    content->setParent(self);
    // Built apart, it may have measured itself already under no window's text size.
    Environment::notifyMoved(content);
    content->setAccessibleDescription(QString());
    self->place();
    content->show();
}

void SlideOverPanel::setPresented(bool presented) {
    if (m_presented == presented)
        return;
    m_presented = presented;
    if (presented) {
        content();
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        show();
        raise();
    }
    m_animation->stop();
    // Starting from the current progress lets a slide turn round without a jump: closed at 0.4, it
    // runs from 0.4 to 0.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(presented ? 1.0 : 0.0);
    startReducibleAnimation(m_animation, Animation::standard(), this);
}

void SlideOverPanel::setPanelWidth(int width) {
    if (m_width == width)
        return;
    m_width = width;
    place();
    update();
}

QRect SlideOverPanel::panelGeometry() const {
    // The extra pixel is the rule beside the content. With a width of 280, x is -281 at progress
    // 0, wholly out of view, and 0 at progress 1.
    const int full = m_width + 1;
    const int x = int(std::lround((m_progress - 1.0) * full));
    return {x, 0, full, height()};
}

void SlideOverPanel::setProgress(qreal progress) {
    m_progress = progress;
    place();
    update();
}

void SlideOverPanel::place() {
    if (!m_content)
        return;
    const QRect frame = panelGeometry();
    m_content->setGeometry(frame.x(), 0, m_width, height());
}

void SlideOverPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QColor scrim = Environment::color(this, ColorName::Scrim);
    // The scrim fades with the slide, reaching its own full alpha at progress 1.
    scrim.setAlphaF(float(scrim.alphaF() * m_progress));
    painter.fillRect(rect(), scrim);
    const QRect frame = panelGeometry();
    painter.fillRect(QRect(frame.x() + m_width, 0, 1, height()), Environment::color(this, ColorName::LineHairline));
}

void SlideOverPanel::mousePressEvent(QMouseEvent *event) {
    // The panel's content takes its own clicks; what reaches here is the scrim.
    if (m_presented && !panelGeometry().contains(event->position().toPoint()))
        emit dismissRequested();
    // Accepting the press keeps it from passing on to the parent widget underneath.
    event->accept();
}

void SlideOverPanel::resizeEvent(QResizeEvent *event) {
    place();
    QWidget::resizeEvent(event);
}

bool SlideOverPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        setGeometry(m_watchedParent->rect());
    return QWidget::eventFilter(watched, event);
}

bool SlideOverPanel::event(QEvent *event) {
    if (Environment::isChange(event))
        update();
    return QWidget::event(event);
}

} // namespace velmora
