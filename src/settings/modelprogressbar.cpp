/*
 * Paints the download's share of bytes as a filled part of a rounded track. LocalModels::changed
 * leads to refresh(), which updates the accessible texts and asks for a repaint; the fraction
 * itself is read anew at each paint and not stored.
 */
#include "settings/modelprogressbar.h"

#include "models/localmodels.h"
#include "ui/environment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace velmora {

namespace {
constexpr int kHeight = 4;
}

// The locale function must be callable, since refresh() calls it before the constructor returns.
// The models are held by reference and must outlive the bar.
ModelProgressBar::ModelProgressBar(LocalModels &models, std::function<QLocale()> locale, QWidget *parent)
    : QWidget(parent), m_models(models), m_locale(std::move(locale)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&models, &LocalModels::changed, this, &ModelProgressBar::refresh);
    refresh();
}

double ModelProgressBar::fraction(qint64 done, qint64 total) {
    // An unknown or zero total gives an empty bar instead of a division by zero. 30 of 120 bytes
    // gives 0.25, which fills 35 px of a 140 px track.
    if (total < 1)
        return 0;
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

double ModelProgressBar::fraction() const {
    const auto [done, total] = m_models.downloadProgress();
    return fraction(done, total);
}

int ModelProgressBar::barWidth() const {
    return int(scaled(Environment::textSize(this), 140, 4));
}

QSize ModelProgressBar::sizeHint() const {
    return {barWidth(), kHeight};
}

void ModelProgressBar::refresh() {
    setAccessibleName(QCoreApplication::translate("Models", "Downloading…"));
    setAccessibleDescription(m_models.percentText(m_locale()));
    update();
}

bool ModelProgressBar::event(QEvent *event) {
    if (Environment::isChange(event))
        updateGeometry();
    if (event->type() == QEvent::LanguageChange)
        refresh();
    return QWidget::event(event);
}

void ModelProgressBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track is centred vertically in case the widget is taller than the bar.
    const QRectF track(0, (height() - kHeight) / 2.0, width(), kHeight);
    const qreal radius = kHeight / 2.0;
    painter.setBrush(Environment::color(this, ColorName::LineStrong));
    painter.drawRoundedRect(track, radius, radius);
    const qreal filled = track.width() * fraction();
    if (filled > 0) {
        painter.setBrush(Environment::color(this, ColorName::AccentFill));
        painter.drawRoundedRect(QRectF(track.left(), track.top(), filled, track.height()), radius, radius);
    }
}

} // namespace velmora
