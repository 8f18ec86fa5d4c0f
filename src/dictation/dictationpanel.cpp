/*
 * Hosts one content widget in an input-transparent, always-on-top window and keeps the window's
 * height, opacity and outline in step with the pill inside it. Setting a content and each later
 * pillMoved signal first fit the height and then recompute the shape, because the mask is taken
 * from where the pill lies after the resize. The opacity is stored on the panel, so a replacement
 * content takes it over. Without compositing, the mask cuts the window to the capsule and painting
 * fills what is left with the capsule's colour.
 */
#include "dictation/dictationpanel.h"

#include "dictation/dictationpill.h"
#include "platform/floatingwindows.h"
#include "ui/environment.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPainter>

#include <algorithm>

namespace velmora {

DictationPanel::DictationPanel(FloatingWindows &windows, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
      m_windows(windows) {
    setObjectName(QStringLiteral("dictationOverlay"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSize);
    setAccessibleName(QCoreApplication::translate("Workspace", "Dictation", "Tool name"));
    // The window manager reads the hints when it first maps the window.
    m_windows.keepAboveEverywhere(winId());
}

DictationPanel::~DictationPanel() = default;

void DictationPanel::setContent(DictationPanelRoot *content) {
    // The hosted widget is destroyed here, so the argument must be another widget or null.
    // Deleting a null m_content does nothing.
    delete m_content;
    m_content = content;
    if (!content) {
        clearMask();
        fitHeight();
        return;
    }
    content->setParent(this);
    content->setGeometry(rect());
    content->pill()->setFloatingWindows(&m_windows);
    // Only a translucent panel needs the effect; at full opacity the content is painted directly.
    if (m_alpha < 1) {
        auto *effect = new QGraphicsOpacityEffect(content);
        effect->setOpacity(m_alpha);
        content->setGraphicsEffect(effect);
    }
    connect(content, &DictationPanelRoot::pillMoved, this, [this] {
        fitHeight();
        updateShape();
    });
    content->show();
    fitHeight();
    updateShape();
}

void DictationPanel::setAlpha(double alpha) {
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    if (!m_content)
        return;
    if (m_alpha >= 1) {
        m_content->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_content->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_content);
        m_content->setGraphicsEffect(effect);
    }
    effect->setOpacity(m_alpha);
}

void DictationPanel::orderFront() {
    updateShape();
    show();
    // Asked again once mapped, for a window manager that only takes requests then.
    m_windows.keepAboveEverywhere(winId());
}

void DictationPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

void DictationPanel::paintEvent(QPaintEvent *) {
    // A shaped window shows no shadow, and the pill's soft edge would blend into black: the
    // capsule's own colour lies under it instead.
    if (!isShaped())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Environment::color(this, ColorName::SurfaceContent));
}

void DictationPanel::fitHeight() {
    const int pill = m_content ? m_content->pill()->sizeHint().height() : 0;
    const int height =
        std::max(kSize.height(), pill + DictationPanelRoot::kTopInset + DictationPanelRoot::kBottomInset);
    if (height == this->height())
        return;
    // Read before the resize, while y() and height() still belong together. A panel at y 900 and
    // 84 high ends at 984; a pill 60 high needs 60 + 24 + 24 = 108, so the panel moves to y 876.
    const int bottom = y() + this->height();
    setFixedSize(kSize.width(), height);
    move(x(), bottom - height);
}

void DictationPanel::updateShape() {
    const bool shaped = m_content && !m_windows.isCompositing();
    if (m_content)
        m_content->pill()->setShadowless(shaped);
    if (!shaped) {
        clearMask();
        return;
    }
    // Runs any pending layout now; otherwise pillRect() could still give the pill's former place.
    m_content->layout()->activate();
    const QRect pill = m_content->pillRect();
    const int radius = std::min(pill.height() / 2, DictationPill::kCornerRadius);
    // Two crossing bars leave the four corners open, and a circle fills each. The + 1 is there
    // because QRect::right() and bottom() name the last pixel inside, not the edge after it.
    QRegion shape(pill.adjusted(radius, 0, -radius, 0));
    shape += QRegion(pill.adjusted(0, radius, 0, -radius));
    for (const QPoint corner : {pill.topLeft(), QPoint(pill.right() + 1 - 2 * radius, pill.top()),
                                QPoint(pill.left(), pill.bottom() + 1 - 2 * radius),
                                QPoint(pill.right() + 1 - 2 * radius, pill.bottom() + 1 - 2 * radius)})
        shape += QRegion(QRect(corner, QSize(2 * radius, 2 * radius)), QRegion::Ellipse);
    setMask(shape);
}

} // namespace velmora
