/*
 * Paints a landscape at the back, blends its foot into the page's surface, and lays out a date, a
 * greeting and a search bar on top. refresh() reads the clock, zone and settings once and sets the
 * labels, colours and scene together. It runs at construction, on show, when a relevant setting,
 * language or environment changes, and on a minute timer. m_shown ties these together: the timer
 * is armed only while it is true, and a scene change is animated only then.
 */
#include "home/homebanner.h"

#include "core/coresettings.h"
#include "core/defaults.h"
#include "home/homekeys.h"
#include "home/seasonalpalette.h"
#include "home/zonelatitudes.h"
#include "text/dateskeleton.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/textsize.h"
#include "workspace/datesection.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int kSideMargin = 40;
constexpr int kTopMargin = 76;
constexpr int kBlendHeight = 72;
constexpr int kSearchBarWidth = 400;

// The page's surface rising over the bottom of the landscape, so it melts into the page.
class BottomBlend : public QWidget {
public:
    explicit BottomBlend(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const QColor surface = Environment::color(this, ColorName::SurfaceContent);
        // The gradient starts from the same colour at zero alpha, so only the opacity changes on
        // the way down and no other tint shows halfway.
        QColor clear = surface;
        clear.setAlpha(0);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, surface);
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

HomeBanner::HomeBanner(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_artwork(new SeasonalArtwork(this, m_services.lastPicture)),
      m_blend(new BottomBlend(this)), m_date(new StyledLabel(Typography::BodyEmphasis, this)),
      m_greeting(new StyledLabel(Typography::Title, this)), m_searchBar(new HomeSearchBar(m_services.switcher, this)) {
    // refresh() calls the zone function without checking it, so the fallback has to be in place
    // before the first refresh below.
    if (!m_services.zone)
        m_services.zone = [] { return QTimeZone::systemTimeZoneId(); };
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_greeting->setHeading(true);
    m_greeting->setWordWrap(true);
    fitSearchBar();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, 0);
    layout->setSpacing(8);
    layout->addWidget(m_date);
    layout->addWidget(m_greeting);
    layout->addSpacing(16);
    layout->addWidget(m_searchBar);
    layout->addStretch(1);
    // Neither widget is in the layout, so stacking is set by hand: artwork at the bottom, the
    // blend above it, then the date, greeting and search bar. resizeEvent() gives both their
    // geometry.
    m_artwork->lower();
    m_blend->stackUnder(m_date);

    // Single shot, because the wait is worked out anew for each tick and lateness never adds up.
    // Qt's default coarse timer may be off by 5%, up to 3 seconds in a minute, and could fire
    // before the minute has turned.
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        refresh();
        scheduleTick();
    });
    if (m_services.defaults) {
        connect(m_services.defaults, &Defaults::changed, this, [this](const QString &key) {
            if (key == kNickname.name || key == kHomeTime.name || key == kHomeSeason.name)
                refresh();
        });
    }
    refresh();
}

QString HomeBanner::greeting(HomeMoment::TimeOfDay time, const QString &nickname) {
    const QString name = nickname.trimmed();
    if (name.isEmpty()) {
        return QCoreApplication::translate(
            "Home", "Welcome, O Captain! My Captain!",
            "Home greeting without a nickname. The English is a line of poetry (Walt Whitman)");
    }
    switch (time) {
    case HomeMoment::TimeOfDay::Morning:
        return QCoreApplication::translate("Home", "Good morning, %1",
                                           "Home greeting before 11:00; placeholder is the user's nickname")
            .arg(name);
    case HomeMoment::TimeOfDay::Day:
        return QCoreApplication::translate("Home", "Good afternoon, %1",
                                           "Home greeting 11:00–17:00; placeholder is the user's nickname")
            .arg(name);
    // Night shares the evening greeting: both leave the switch for the return after it.
    case HomeMoment::TimeOfDay::Evening:
    case HomeMoment::TimeOfDay::Night: break;
    }
    return QCoreApplication::translate("Home", "Good evening, %1",
                                       "Home greeting after 17:00; placeholder is the user's nickname")
        .arg(name);
}

QString HomeBanner::dateLine(const QDateTime &date, const QLocale &locale) {
    const std::unique_ptr<icu::Calendar> calendar = DateSection::currentCalendar();
    return DateSkeleton("EEEEMMMMd", locale).format(date, *calendar);
}

int HomeBanner::millisecondsToNextMinute() const {
    const QDateTime now = m_services.now();
    // At 45,250 ms into a minute the wait is 14,750 ms. Exactly on the minute it is the full
    // 60,000 rather than 0, so a tick cannot re-arm itself at once.
    const qint64 intoMinute = now.toMSecsSinceEpoch() % 60'000;
    return int(60'000 - intoMinute);
}

// Does nothing while hidden. Starting a running QTimer restarts it, so there is at most one tick
// pending.
void HomeBanner::scheduleTick() {
    if (m_shown)
        m_tick.start(millisecondsToNextMinute());
}

void HomeBanner::refresh() {
    // The clock is read once, so the date line and the moment cannot fall on different sides of
    // midnight.
    const QDateTime now = m_services.now();
    const HomeMoment moment = HomeMoment::at(now, m_services.zone(), m_services.defaults,
                                             m_services.latitudes ? *m_services.latitudes : ZoneLatitudes::system());
    const bool dark = Environment::colorScheme(parentWidget() ? parentWidget() : this) == ColorScheme::Dark;
    const SeasonalPalette palette(moment, dark);

    QColor dateInk = palette.ink;
    dateInk.setAlphaF(0.75f);
    m_date->setCustomColor(dateInk);
    m_date->setText(dateLine(now, QLocale()));
    m_greeting->setCustomColor(palette.ink);
    const QString nickname = m_services.defaults ? m_services.defaults->get(kNickname) : QString();
    m_greeting->setText(greeting(moment.time, nickname));
    // The bar lies on the sky, so its scheme follows the sky's darkness and may differ from the
    // page's. It is assigned only on a difference, which leaves the bar alone on an ordinary tick.
    const ColorScheme barScheme = palette.skyIsDark ? ColorScheme::Dark : ColorScheme::Light;
    if (Environment::colorScheme(m_searchBar) != barScheme)
        Environment::setColorScheme(m_searchBar, barScheme);

    // The landscape changes with the moment only: a minute tick within it draws nothing anew.
    const bool changed = moment != m_moment;
    // The comparison above needs the old moment, so it is replaced only now. The constructor's
    // refresh passes false below because the banner is not shown yet.
    m_moment = moment;
    m_artwork->setScene({moment, dark, kKeepClear}, changed && m_shown);
}

// Sets a maximum and not a fixed width, so a narrow banner can still shrink the bar.
void HomeBanner::fitSearchBar() {
    // As wide as its text grows: a fixed width cut the hint short at the larger sizes.
    m_searchBar->setMaximumWidth(int(scaled(Environment::textSize(this), kSearchBarWidth, 4)));
}

bool HomeBanner::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (Environment::isChange(event))
        fitSearchBar();
    // The date and greeting are translated text and the colours follow the environment, so both
    // kinds of change need a refresh. Polish is left out, as the constructor and showEvent()
    // refresh already.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
        (Environment::isChange(event) && event->type() != QEvent::Polish))
        refresh();
    return handled;
}

void HomeBanner::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_artwork->setGeometry(rect());
    // At the minimum height of 380 the blend starts at 308 and covers the last 72 pixels.
    m_blend->setGeometry(0, height() - kBlendHeight, width(), kBlendHeight);
}

void HomeBanner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Set before the two calls below, since both read it: scheduleTick() would otherwise not arm
    // the timer. The refresh catches up with the time that passed while hidden.
    m_shown = true;
    refresh();
    scheduleTick();
}

void HomeBanner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_shown = false;
    m_tick.stop();
}

} // namespace velmora
