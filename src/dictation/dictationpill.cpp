/*
 * Draws the capsule around a single child, a waveform or a line of text, and places that capsule
 * at the bottom of a root widget that paints its shadow. A new content of the same kind updates
 * the child in place; another kind deletes it and builds a new one that fades in. Sizes travel
 * upwards: the child's size hint sets the pill's, the root's layout applies it, and the root's
 * event filter turns the pill's move or resize into pillMoved.
 */
#include "dictation/dictationpill.h"

#include "recording/dictationprogresstext.h"
#include "recording/dictationwaveform.h"
#include "ui/animation.h"
#include "ui/environment.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace velmora {

namespace {
// Left and right of a line of text. The wrap width and the size hint both use it and must agree,
// or a wrapped line would not fit the capsule.
constexpr int kTextInset = 20;
// Above and below the lines of a text that wraps.
constexpr int kLinesInset = 8;
// Both the number of shadow rings and the distance in pixels from the innermost ring to just past
// the outermost.
constexpr int kShadowBlur = 10;
constexpr int kShadowOffset = 3;
constexpr double kShadowOpacity = 0.18;
} // namespace

DictationPill::DictationPill(DictationOverlayContent content, std::function<double()> level, OverlayClock &clock,
                             QWidget *parent)
    : QWidget(parent), m_content(std::move(content)), m_level(std::move(level)), m_clock(clock),
      m_appear(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_appear->setStartValue(0.0);
    m_appear->setEndValue(1.0);
    connect(m_appear, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (!m_child)
            return;
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_child->graphicsEffect());
        // At the end the effect is removed, so the child is painted directly again. The effect can
        // be missing earlier when the child was built while the pill was hidden and an older fade
        // is still running.
        if (value.toDouble() >= 1.0) {
            m_child->setGraphicsEffect(nullptr);
        } else if (effect) {
            effect->setOpacity(value.toDouble());
        }
    });
    build();
}

DictationPill::~DictationPill() = default;

void DictationPill::setContent(const DictationOverlayContent &content) {
    if (content == m_content)
        return;
    const DictationOverlayContent before = m_content;
    m_content = content;
    if (before.kind == content.kind && content.kind == DictationOverlayContent::Kind::Listening) {
        // The waveform keeps its identity, and so its samples.
        m_waveform->setLive(content.live);
    } else if (before.kind == content.kind) {
        // m_line is set here, since build() makes a line for every kind but Listening.
        // placeChild() is called directly because the pill may keep its size: a line growing from
        // 60 to 90 pixels still fits the minimum width of 160, so no resize event follows.
        m_line->setText(content.text);
        updateGeometry();
        placeChild();
    } else {
        build();
    }
    emit contentChanged();
}

void DictationPill::build() {
    // m_waveform and m_line are plain pointers to this same child, so both are cleared with it;
    // the QPointer clears itself.
    delete m_child;
    m_waveform = nullptr;
    m_line = nullptr;
    if (m_content.kind == DictationOverlayContent::Kind::Listening) {
        m_waveform = new DictationWaveform(m_level, m_content.live, m_clock, this);
        // The strip lies inside the capsule's fill: its frames need not repaint the capsule.
        m_waveform->setBackdrop(ColorName::SurfaceContent);
        // Null until setFloatingWindows() has been called, which also hands the value to a
        // waveform that already exists.
        m_waveform->setFloatingWindows(m_windows);
        m_child = m_waveform;
    } else {
        const bool failure = m_content.kind == DictationOverlayContent::Kind::Failure;
        m_line = new DictationProgressText(m_content.text, failure ? ColorName::TextPrimary : ColorName::TextSecondary,
                                           m_clock, this);
        // A failure stays still even if its text ends in an ellipsis.
        m_line->setAnimates(!failure);
        m_line->setWrapWidth(kMaximumWidth - 2 * kTextInset);
        m_child = m_line;
    }
    updateGeometry();
    placeChild();
    // A child created under a parent that is already visible stays hidden until it is shown.
    m_child->show();
    // Fades in, unless this is the pill's first content or motion is reduced.
    if (isVisible()) {
        auto *effect = new QGraphicsOpacityEffect(m_child);
        // Starts invisible, so the child does not flash at full strength before the first
        // animation value arrives.
        effect->setOpacity(0.0);
        m_child->setGraphicsEffect(effect);
        startReducibleAnimation(m_appear, Animation::standard(), this);
    }
}

QSize DictationPill::sizeHint() const {
    int width = kMinimumWidth;
    if (m_waveform)
        width = std::max(width, m_waveform->sizeHint().width());
    else if (m_line)
        width = std::max(width, m_line->sizeHint().width() + 2 * kTextInset);
    const int height = m_line ? std::max(kHeight, m_line->sizeHint().height() + 2 * kLinesInset) : kHeight;
    return {std::min(width, kMaximumWidth), height};
}

void DictationPill::placeChild() {
    if (!m_child)
        return;
    const QSize size = m_child->sizeHint();
    m_child->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void DictationPill::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeChild();
}

void DictationPill::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (Environment::isChange(event)) {
        updateGeometry();
        placeChild();
    }
}

void DictationPill::setFloatingWindows(FloatingWindows *windows) {
    m_windows = windows;
    if (m_waveform)
        m_waveform->setFloatingWindows(windows);
}

void DictationPill::setShadowless(bool shadowless) {
    m_shadowless = shadowless;
    update();
}

void DictationPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect());
    // Half the height would make a tall capsule ever rounder; the cap keeps 18 for wrapped text.
    const double radius = std::min(capsule.height() / 2, double(kCornerRadius));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Environment::color(this, ColorName::SurfaceContent));
    painter.drawRoundedRect(capsule, radius, radius);
    QColor border = Environment::color(this, ColorName::TextPrimary);
    border.setAlphaF(m_shadowless ? 0.3f : 0.08f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen wholly inside the widget, where its outer half
    // would otherwise be clipped.
    painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

DictationPanelRoot::DictationPanelRoot(DictationPill *pill, QWidget *parent) : QWidget(parent), m_pill(pill) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, kBottomInset);
    // The stretch takes the spare height and so pushes the pill down to the bottom margin.
    layout->addStretch(1);
    layout->addWidget(pill, 0, Qt::AlignHCenter | Qt::AlignBottom);
    pill->installEventFilter(this);
}

QRect DictationPanelRoot::pillRect() const {
    return m_pill->geometry();
}

bool DictationPanelRoot::eventFilter(QObject *watched, QEvent *event) {
    // The shadow is painted by this widget around the pill's geometry, so it must be redrawn as
    // well. The event is only observed and still reaches the pill.
    if (watched == m_pill && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        update();
        emit pillMoved();
    }
    return QWidget::eventFilter(watched, event);
}

void DictationPanelRoot::paintEvent(QPaintEvent *) {
    if (m_pill->isShadowless())
        return;
    // A soft shadow under the capsule: stacked rings of faint black approximate the blur.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF capsule = QRectF(m_pill->geometry()).translated(0, kShadowOffset);
    // The opacity of one ring, chosen so that ten stacked rings give the full shadow: 1 −
    // 0.82^(1/10) is about 0.0196, and ten such layers let 0.82 through again.
    const double layerAlpha = 1.0 - std::pow(1.0 - kShadowOpacity, 1.0 / kShadowBlur);
    for (int ring = kShadowBlur; ring >= 1; --ring) {
        // Runs from 5 pixels outside the capsule for ring 10 to 4 inside for ring 1, so fewer
        // rings cover a point the farther out it lies.
        const double grow = ring - kShadowBlur / 2.0;
        const QRectF r = capsule.adjusted(-grow, -grow, grow, grow);
        const double radius = std::max(0.0, std::min(r.height() / 2, DictationPill::kCornerRadius + grow));
        painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(layerAlpha)));
        painter.drawRoundedRect(r, radius, radius);
    }
}

} // namespace velmora
