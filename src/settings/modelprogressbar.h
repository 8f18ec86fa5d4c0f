#pragma once

#include <QLocale>
#include <QWidget>

#include <functional>

namespace velmora {

class LocalModels;

// The thin bar of a model download or verification: the share of the bytes done, 140 px wide
// at the standard text size and growing with it.
class ModelProgressBar : public QWidget {
    Q_OBJECT
public:
    ModelProgressBar(LocalModels &models, std::function<QLocale()> locale, QWidget *parent = nullptr);

    // done / total, 0 when total is below 1, never above 1.
    static double fraction(qint64 done, qint64 total);
    double fraction() const;
    int barWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    LocalModels &m_models;
    std::function<QLocale()> m_locale;
};

} // namespace velmora
