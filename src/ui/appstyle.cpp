/*
 * Replaces the toolbar overflow arrows of the wrapped widget style with symbols and leaves every
 * other standard icon to that style. standardIcon() picks a symbol by reading direction and wraps
 * it in an icon engine, which holds just the symbol's name and draws it when the icon is painted.
 */
#include "ui/appstyle.h"

#include "ui/symbols.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace velmora {

namespace {

// A symbol drawn when painted, in the colour of the application's button text at that moment (so
// it follows the appearance).
class SymbolIconEngine : public QIconEngine {
public:
    explicit SymbolIconEngine(QString symbol) : m_symbol(std::move(symbol)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QGuiApplication::palette();
        // Only the disabled mode gets its own colour; every other mode shares the active one.
        const QColor color =
            palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        Symbols::paint(painter, rect, m_symbol, std::min(rect.width(), rect.height()), color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap has undefined contents, and paint() draws only the glyph.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    // QIcon clones its engine when a shared icon is about to be modified, so each copy owns its
    // own.
    QIconEngine *clone() const override { return new SymbolIconEngine(m_symbol); }
    QString key() const override { return QStringLiteral("velmora.symbol"); }
    bool isNull() override { return false; }

private:
    QString m_symbol;
};

} // namespace

AppStyle::AppStyle() = default;

QIcon AppStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const {
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton: {
        // Without a widget to ask, the application's own direction decides.
        const bool rightToLeft = widget ? widget->isRightToLeft() : QGuiApplication::isRightToLeft();
        // The icon takes ownership of the engine.
        return QIcon(
            new SymbolIconEngine(rightToLeft ? QStringLiteral("chevron.backward") : QStringLiteral("chevron.right")));
    }
    case SP_ToolBarVerticalExtensionButton: return QIcon(new SymbolIconEngine(QStringLiteral("chevron.down")));
    default: return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

} // namespace velmora
