/*
 * Shows a shortcut as a pill and runs a small state machine that records a new one. begin() takes
 * the focus, filters the application's events and reports editing; key presses then go through
 * recordedKey(), which offers a chord or an empty value to the owner's record callback. If the
 * owner takes it, the pill waits for a key release and endRecording() undoes what begin() set up;
 * if not, recording goes on. Losing the focus, a click elsewhere and destruction also end in
 * endRecording(), which does nothing when no recording is running. refresh() brings text, size and
 * ring in line after a change of state.
 */
#include "settings/shortcutbutton.h"

#include "platform/keycapture.h"
#include "platform/virtualkeys.h"
#include "ui/environment.h"
#include "ui/overhang.h"
#include "ui/textsize.h"
#include "ui/typography.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// The modifiers that can be part of a chord. KeypadModifier is left out, so a keypad digit pressed
// alone counts as having no modifier.
constexpr Qt::KeyboardModifiers kChordModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Keys that cannot complete a chord by themselves. The lock keys are among them, so pressing one
// is passed over instead of rejected.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
    }
}

// Serves both as the pen's width and as the distance the ring reaches beyond the pill, so the two
// stay equal.
constexpr int kRingBand = 3;

// A 3-wide line centred 1.5 outside the pill, which fills this drawing less the band.
class RingBand : public QWidget {
public:
    RingBand() { setAttribute(Qt::WA_NoSystemBackground); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Environment::color(this, ColorName::LineFocus), kRingBand));
        // Insetting by half the pen keeps the whole stroke inside the widget. For a pill of 132 by
        // 24 the drawing is 138 by 30 and the stroke's inner edge meets the pill; the radius 7.5
        // is the pill's 6 plus 1.5.
        const qreal half = kRingBand / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 7.5, 7.5);
    }
};

} // namespace

// keys is held by reference and must outlive the button.
ShortcutButton::ShortcutButton(const KeyCapture &keys, bool isToggle, Callbacks callbacks, QWidget *parent)
    : QAbstractButton(parent), m_ring(new Overhang(this, new RingBand, Overhang::Stacking::Above)), m_keys(keys),
      m_isToggle(isToggle), m_callbacks(std::move(callbacks)) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &ShortcutButton::begin);
    refresh();
}

ShortcutButton::~ShortcutButton() {
    // The owner's editing flag goes back, whatever tears the pill down.
    endRecording();
}

void ShortcutButton::setValue(const std::optional<QString> &value) {
    m_value = value;
    refresh();
}

void ShortcutButton::setConflict(bool conflict) {
    m_conflict = conflict;
    update();
}

QString ShortcutButton::shownText() const {
    if (m_recording)
        return QCoreApplication::translate("DictationShortcuts", "Type shortcut…");
    return m_value.value_or(QCoreApplication::translate("DictationShortcuts", "Record shortcut"));
}

QSize ShortcutButton::sizeHint() const {
    const TextSize size = Environment::textSize(this);
    return {int(scaled(size, 132, 4)), int(scaled(size, 24, 4))};
}

QWidget *ShortcutButton::focusRing() const {
    return m_ring->drawing();
}

void ShortcutButton::placeRing() {
    m_ring->setRect(rect().adjusted(-kRingBand, -kRingBand, kRingBand, kRingBand));
    // Recording shows the ring even after a mouse click, when m_focusRing is false.
    m_ring->setShown(m_recording || m_focusRing);
    if (m_ring->isShown())
        m_ring->drawing()->update();
}

void ShortcutButton::begin() {
    if (m_recording)
        return;
    // Taking the focus first makes another pill that is recording end and report editing(false)
    // before this one reports editing(true). In the opposite order, an owner sharing one flag
    // would be left with false.
    setFocus(Qt::OtherFocusReason);
    m_recording = true;
    m_waitingForKeyUp = false;
    m_globeDown = m_globeBare = false;
    // The filter sits on the application because a click outside the pill is not delivered to the
    // pill.
    qApp->installEventFilter(this);
    if (m_callbacks.editing)
        m_callbacks.editing(true);
    refresh();
}

void ShortcutButton::endRecording() {
    if (!m_recording)
        return;
    // The state is cleared before the callback and refresh() run, so a call that leads back here
    // returns at once and editing(false) is reported once per recording.
    m_recording = false;
    m_waitingForKeyUp = false;
    m_globeDown = m_globeBare = false;
    qApp->removeEventFilter(this);
    if (m_callbacks.editing)
        m_callbacks.editing(false);
    refresh();
}

void ShortcutButton::refresh() {
    setToolTip(QCoreApplication::translate("DictationShortcuts", "Click to record a shortcut"));
    // Once the owner has taken a key, text() and the accessible description already give m_value,
    // while paintEvent() draws the prompt until the release.
    setText(m_recording && !m_waitingForKeyUp ? shownText() : m_value.value_or(shownText()));
    setAccessibleDescription(text());
    updateGeometry();
    update();
    placeRing();
}

bool ShortcutButton::event(QEvent *event) {
    // While recording, every key reaches the pill before the window's shortcuts and menus.
    if (event->type() == QEvent::ShortcutOverride && m_recording) {
        event->accept();
        return true;
    }
    // sizeHint() and the colours depend on the environment, so both the layout and the painting
    // have to follow it.
    if (Environment::isChange(event)) {
        updateGeometry();
        update();
    }
    if (event->type() == QEvent::Resize)
        placeRing();
    return QAbstractButton::event(event);
}

bool ShortcutButton::eventFilter(QObject *watched, QEvent *event) {
    // A click anywhere but on the pill ends the recording; in this window the focus goes too.
    if (m_recording && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The filter can also see the press on its way to a window object that is not a widget;
        // target is then null and the press is left for the widget's own event.
        auto *target = qobject_cast<QWidget *>(watched);
        const bool onPill = target && (target == this || isAncestorOf(target)) &&
                            rect().contains(mapFromGlobal(mouse->globalPosition().toPoint()));
        if (target && !onPill) {
            const bool sameWindow = target->window() == window();
            // Recording ends before the focus is cleared, so the call from focusOutEvent() finds
            // nothing to do. The click itself is not consumed and still reaches its target.
            endRecording();
            if (sameWindow && hasFocus())
                clearFocus();
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}

void ShortcutButton::keyPressEvent(QKeyEvent *event) {
    if (!m_recording) {
        const bool plain = !(event->modifiers() & kChordModifiers);
        if (plain &&
            (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            begin();
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
        return;
    }
    event->accept();
    recordedKey(event);
}

void ShortcutButton::recordedKey(QKeyEvent *event) {
    // After the owner has taken a key, further presses are ignored until a release, so one gesture
    // is not recorded twice.
    if (m_waitingForKeyUp || event->isAutoRepeat())
        return;
    const std::optional<int> key = m_keys.virtualKey(*event);
    // The fn stand-in: its tap counts only if nothing else is pressed before it is released.
    if (key == VirtualKeys::kFunction) {
        if (!m_globeDown) {
            m_globeDown = true;
            m_globeBare = !(event->modifiers() & (kChordModifiers & ~Qt::ControlModifier));
            m_keyDownsAtGlobe = m_keyDowns;
        }
        return;
    }
    if (isModifierKey(event->key())) {
        m_globeBare = false;
        return;
    }
    ++m_keyDowns;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & kChordModifiers;
    const bool commandLike = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Plain Tab and Shift+Tab leave the pill, forwards or backwards. With Ctrl, Alt or Meta held,
    // Tab goes on to be recorded as a chord.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && !commandLike) {
        endRecording();
        focusNextPrevChild(!(modifiers & Qt::ShiftModifier) && event->key() != Qt::Key_Backtab);
        return;
    }
    if (key == VirtualKeys::kEscape && !modifiers) {
        // A toggle's Escape cancels and keeps the value. Otherwise Escape asks the owner for the
        // default; a refusal leaves the pill recording.
        if (m_isToggle) {
            endRecording();
            return;
        }
        m_waitingForKeyUp = m_callbacks.record && m_callbacks.record(std::nullopt);
        refresh();
        return;
    }
    // A key needs a modifier and a known virtual key: A alone is rejected, while Shift+A goes on
    // to record(), where the owner decides.
    if (!modifiers || !key) {
        if (m_callbacks.reject)
            m_callbacks.reject();
        return;
    }
    // Backtab is how Qt reports Shift+Tab; the key is Tab all the same.
    const KeyChord chord{*key, KeyCapture::carbonModifiers(modifiers)};
    // Without a callback, or when the owner refuses, this is false and the user can try another
    // chord.
    m_waitingForKeyUp = m_callbacks.record && m_callbacks.record(chord);
    refresh();
}

void ShortcutButton::keyReleaseEvent(QKeyEvent *event) {
    if (!m_recording) {
        QAbstractButton::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    // The first release ends the recording, whichever key of the chord it belongs to.
    if (m_waitingForKeyUp) {
        endRecording();
        return;
    }
    if (m_globeDown && m_keys.virtualKey(*event) == VirtualKeys::kFunction) {
        const bool tap = m_globeBare && m_keyDowns == m_keyDownsAtGlobe;
        m_globeDown = m_globeBare = false;
        if (!tap)
            return;
        // Only a toggle accepts the bare tap, which asks for the default with an empty value. The
        // key is already up, so recording ends at once instead of waiting for a release.
        if (!m_isToggle) {
            if (m_callbacks.reject)
                m_callbacks.reject();
            return;
        }
        if (m_callbacks.record && m_callbacks.record(std::nullopt))
            endRecording();
    }
}

void ShortcutButton::focusInEvent(QFocusEvent *event) {
    // The ring shows for focus that came by the keyboard, not for a click.
    m_focusRing = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
    placeRing();
}

void ShortcutButton::focusOutEvent(QFocusEvent *event) {
    // The refresh() in here still sees the old m_focusRing, so the ring is placed again below once
    // the flag is cleared.
    endRecording();
    m_focusRing = false;
    QAbstractButton::focusOutEvent(event);
    update();
    placeRing();
}

void ShortcutButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        endRecording();
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QAbstractButton::changeEvent(event);
}

void ShortcutButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(rect());
    QPainterPath path;
    path.addRoundedRect(pill, 6, 6);
    const bool dark = Environment::colorScheme(this) == ColorScheme::Dark;
    painter.fillPath(path, Environment::color(this, dark ? ColorName::SurfaceSunken : ColorName::SurfaceContent));
    // Recording takes precedence over a conflict, so a refused attempt shows in the border after
    // recording has ended.
    const ColorName border = m_recording  ? ColorName::Accent
                             : m_conflict ? ColorName::Attention
                                          : ColorName::LineStrong;
    painter.setPen(QPen(Environment::color(this, border), 1));
    // Stroked inside the edge, so the pill keeps its size.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    const bool quiet = m_recording || !m_value;
    painter.setPen(Environment::color(this, quiet ? ColorName::TextTertiary : ColorName::TextPrimary));
    painter.setFont(fontFor(Typography::Body, Environment::textSize(this)));
    // At a width of 132 this leaves 116 for the text; a longer one is cut with an ellipsis.
    const QRectF textRect = pill.adjusted(10, 0, -6, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(shownText(), Qt::ElideRight, int(textRect.width())));
}

} // namespace velmora
