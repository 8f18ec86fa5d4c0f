/*
 * Hands settings down the widget tree by storing them as dynamic properties on whichever widget
 * sets them. Readers walk from a widget up through its parents and take the nearest value, or a
 * default when there is none. Setters go through one helper that stores a changed value and then
 * sends the change event to the widget and its descendants. Nothing is cached here, so a reader
 * that keeps a result has to ask again on that event.
 */
#include "ui/environment.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace velmora::Environment {

namespace {

// The setter and reader of a value share its key. No widget class may declare a property of the
// same name: it would then not count as dynamic, and lookUp() would pass over it.
constexpr const char *kTextSize = "_velmora_textSize";
constexpr const char *kColorScheme = "_velmora_colorScheme";
constexpr const char *kShowsKeyHints = "_velmora_showsKeyHints";
constexpr const char *kCompresses = "_velmora_compressesHeaderOptions";
constexpr const char *kReduceMotion = "_velmora_reduceMotion";

// Returns an invalid QVariant when no widget on the way up has the property, or when the widget is
// null; callers turn that into their default.
QVariant lookUp(const QWidget *widget, const char *name) {
    // Only the dynamic properties are looked through: QObject::property() first searches every
    // property each class declares, at every ancestor, which made this lookup, asked for by each
    // widget as it is laid out and painted, one of the costliest calls of the start.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QList<QByteArray> names = w->dynamicPropertyNames();
        for (const QByteArray &set : names) {
            if (set == name)
                return w->property(name);
        }
    }
    return {};
}

// Delivery is synchronous, the widget itself first, so handlers have run by the time this returns.
void notify(QWidget *widget) {
    QEvent event(changeEventType());
    QApplication::sendEvent(widget, &event);
    // A widget may rebuild its children on the change: those it deleted are skipped.
    const auto found = widget->findChildren<QWidget *>();
    const QList<QPointer<QWidget>> children(found.cbegin(), found.cend());
    for (QWidget *child : children) {
        if (!child)
            continue;
        QEvent childEvent(changeEventType());
        QApplication::sendEvent(child, &childEvent);
    }
}

void set(QWidget *widget, const char *name, const QVariant &value) {
    // Compares with the widget's own value, not the inherited one. A first explicit false still
    // differs from the unset, invalid value, so it is stored and shields the subtree from a true
    // set further up.
    if (widget->property(name) == value)
        return;
    // Stored before notifying, because handlers read the new value during the event.
    widget->setProperty(name, value);
    notify(widget);
}

} // namespace

QEvent::Type changeEventType() {
    // Registered once, on first use; a second registration would give a different number and
    // isChange() would miss events.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void notifyMoved(QWidget *part) {
    notify(part);
}

bool isChange(const QEvent *event) {
    return event->type() == changeEventType() || event->type() == QEvent::ParentChange ||
           event->type() == QEvent::Polish;
}

TextSize textSize(const QWidget *widget) {
    const QVariant value = lookUp(widget, kTextSize);
    // Validity is tested rather than the number, so a stored 0 isn't mistaken for unset.
    return value.isValid() ? static_cast<TextSize>(value.toInt()) : TextSize::Standard;
}

void setTextSize(QWidget *widget, TextSize size) {
    set(widget, kTextSize, static_cast<int>(size));
}

ColorScheme colorScheme(const QWidget *widget) {
    const QVariant value = lookUp(widget, kColorScheme);
    if (value.isValid())
        return static_cast<ColorScheme>(value.toInt());
    // Lightness runs from 0 to 255: 127 reads as dark, 128 as light. Without a widget the
    // application's palette decides.
    const QColor window = widget ? widget->palette().color(QPalette::Window) : QApplication::palette().window().color();
    return window.lightness() < 128 ? ColorScheme::Dark : ColorScheme::Light;
}

void setColorScheme(QWidget *widget, ColorScheme scheme) {
    set(widget, kColorScheme, static_cast<int>(scheme));
}

QPalette paletteFor(ColorScheme scheme) {
    auto c = [scheme](ColorName name) { return NamedColors::color(name, scheme); };
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, c(ColorName::SurfaceContent));
        palette.setColor(group, QPalette::WindowText, c(ColorName::TextPrimary));
        palette.setColor(group, QPalette::Base, c(ColorName::SurfaceContent));
        palette.setColor(group, QPalette::AlternateBase, c(ColorName::SurfaceSunken));
        palette.setColor(group, QPalette::Text, c(ColorName::TextPrimary));
        palette.setColor(group, QPalette::Button, c(ColorName::SurfaceContent));
        palette.setColor(group, QPalette::ButtonText, c(ColorName::TextPrimary));
        palette.setColor(group, QPalette::Highlight, c(ColorName::SurfaceSelection));
        palette.setColor(group, QPalette::HighlightedText, c(ColorName::TextPrimary));
        palette.setColor(group, QPalette::PlaceholderText, c(ColorName::TextTertiary));
        palette.setColor(group, QPalette::ToolTipBase, c(ColorName::SurfacePanel));
        palette.setColor(group, QPalette::ToolTipText, c(ColorName::TextPrimary));
        palette.setColor(group, QPalette::Link, c(ColorName::Accent));
        palette.setColor(group, QPalette::Mid, c(ColorName::LineStrong));
        palette.setColor(group, QPalette::Midlight, c(ColorName::LineHairline));
        palette.setColor(group, QPalette::Light, c(ColorName::SurfaceContent));
        palette.setColor(group, QPalette::Dark, c(ColorName::LineStrong));
        palette.setColor(group, QPalette::Shadow, c(ColorName::Scrim));
    }
    // Has to follow the loop above, which gives the disabled group the same text colours as the
    // others.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c(ColorName::TextTertiary));
    return palette;
}

void applyAppearance(QWidget *root, ColorScheme scheme) {
    // The palette goes first, so widgets handling the scheme's change event already find the new
    // colours. Where the scheme is already set on the root, only the palette is applied again and
    // no change event goes out.
    root->setPalette(paletteFor(scheme));
    setColorScheme(root, scheme);
}

bool showsKeyHints(const QWidget *widget) {
    const QVariant value = lookUp(widget, kShowsKeyHints);
    // Defaults to true, so unset needs its own case; the flags that default to false can rely on
    // an invalid QVariant converting to false.
    return value.isValid() ? value.toBool() : true;
}

void setShowsKeyHints(QWidget *widget, bool shows) {
    set(widget, kShowsKeyHints, shows);
}

bool compressesHeaderOptions(const QWidget *widget) {
    return lookUp(widget, kCompresses).toBool();
}

void setCompressesHeaderOptions(QWidget *widget, bool compresses) {
    set(widget, kCompresses, compresses);
}

void applyHeaderOptionSizePolicy(QWidget *menu) {
    // Preferred lets the layout shrink the menu below its size hint, Fixed holds it there. The
    // value is read once, so this must be called again after it changes.
    menu->setSizePolicy(compressesHeaderOptions(menu) ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                        QSizePolicy::Fixed);
}

bool reduceMotion(const QWidget *widget) {
    return lookUp(widget, kReduceMotion).toBool();
}

void setReduceMotion(QWidget *widget, bool reduce) {
    set(widget, kReduceMotion, reduce);
}

QColor color(const QWidget *widget, ColorName name) {
    return NamedColors::color(name, colorScheme(widget));
}

} // namespace velmora::Environment
