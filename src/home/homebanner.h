#pragma once

#include "home/homemoment.h"
#include "home/homesearchbar.h"
#include "home/seasonalartwork.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace velmora {

class Defaults;
class StyledLabel;
class ZoneLatitudes;

// The top of the Home page: the date, a greeting with the user's nickname and the search bar,
// over a landscape of the time of day and the season. Each minute it works out the moment
// again; a new moment's landscape fades in over the old one.
class HomeBanner : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // The nickname and the moment's overrides; may be null.
        Defaults *defaults = nullptr;
        HomeSearchBar::Switcher switcher;
        // The clock and the user's time zone, which tests set.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<QByteArray()> zone;
        const ZoneLatitudes *latitudes = nullptr;
        // Outlives the banner, so a banner made anew paints the last landscape at once; may be
        // null.
        SeasonalArtwork::LastPicture *lastPicture = nullptr;
    };

    static constexpr int kMinimumHeight = 380;
    // Where the greeting stands, kept clear of petals, leaves and snow.
    static constexpr QRectF kKeepClear = SeasonalArtwork::kBannerKeepClear;

    explicit HomeBanner(Services services, QWidget *parent = nullptr);

    // The greeting for a time of day, with the nickname trimmed; the welcome line without one.
    static QString greeting(HomeMoment::TimeOfDay time, const QString &nickname);
    // Weekday, month and day, without year or time, in the locale's order.
    static QString dateLine(const QDateTime &date, const QLocale &locale);

    const HomeMoment &moment() const { return m_moment; }
    StyledLabel *dateLabel() const { return m_date; }
    StyledLabel *greetingLabel() const { return m_greeting; }
    HomeSearchBar *searchBar() const { return m_searchBar; }
    SeasonalArtwork *artwork() const { return m_artwork; }
    // The time until the next tick: the start of the next minute.
    int millisecondsToNextMinute() const;

    // Works the moment, date and greeting out again for now.
    void refresh();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void scheduleTick();
    void fitSearchBar();

    Services m_services;
    HomeMoment m_moment;
    bool m_shown = false;
    SeasonalArtwork *m_artwork;
    QWidget *m_blend;
    StyledLabel *m_date;
    StyledLabel *m_greeting;
    HomeSearchBar *m_searchBar;
    QTimer m_tick;
};

} // namespace velmora
