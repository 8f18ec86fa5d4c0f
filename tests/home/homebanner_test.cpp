/*
 * Drives the home banner with a fake clock, time zone, settings and switcher, and checks its
 * texts, layout, colours, repainting and search bar. BannerFixture holds that state and hands it
 * over as pointers and callbacks, so a test changes a field and the banner sees it on its next
 * read. A new clock time takes effect when a banner is built or refresh() is called, while a
 * changed setting reaches a live banner by itself. The fixture has to outlive the banners built
 * from it.
 */
#include "home/homebanner.h"

#include "core/coresettings.h"
#include "core/defaults.h"
#include "home/zonelatitudes.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"

#include "support/testsupport.h"

#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Time = HomeMoment::TimeOfDay;

// A table with the single zone the fixture reports, at 48°52′ north. It is static because
// services() passes out its address, which must stay valid for as long as a banner may use it.
const ZoneLatitudes &paris() {
    static const ZoneLatitudes table = ZoneLatitudes::parse(QStringLiteral("FR\t+4852+00220\tEurope/Paris\n"));
    return table;
}

// The callbacks capture this and the services point at defaults, so declare the fixture before the
// banner or its parent page and don't copy or move it once services() has been called.
struct BannerFixture {
    Defaults defaults{QString()};
    QDateTime now{QDate(2026, 4, 9), QTime(9, 30), QTimeZone("Europe/Paris")};
    int toggles = 0;
    bool switcherOpen = false;

    HomeBanner::Services services() {
        HomeBanner::Services s;
        s.defaults = &defaults;
        // The first callback tells whether the switcher is open, the second toggles it. Here
        // toggling just counts and leaves switcherOpen alone, so a test sets that flag itself.
        s.switcher = {[this] { return switcherOpen; }, [this] { ++toggles; }};
        s.now = [this] { return now; };
        s.zone = [] { return QByteArray("Europe/Paris"); };
        s.latitudes = &paris();
        return s;
    }
};

// Trimming takes tabs and newlines as well as spaces from both ends but keeps inner ones, so
// "\tAnn Lee " becomes "Ann Lee". A name with nothing left gets the welcome at any hour, and night
// shares the evening's wording.
TEST(HomeBanner, GreetsByTheHourWithTheTrimmedNickname) {
    struct Case {
        Time time;
        const char *nickname;
        QString greeting;
    };
    const QString welcome = QStringLiteral("Welcome, O Captain! My Captain!");
    const Case cases[] = {
        {Time::Morning, "  Ann\n", QStringLiteral("Good morning, Ann")},
        {Time::Day, "Ann", QStringLiteral("Good afternoon, Ann")},
        {Time::Evening, "Ann", QStringLiteral("Good evening, Ann")},
        {Time::Night, "\tAnn Lee ", QStringLiteral("Good evening, Ann Lee")},
        {Time::Morning, "   ", welcome},
        {Time::Night, "", welcome},
        {Time::Day, "\n\n", welcome},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nickname);
        EXPECT_EQ(HomeBanner::greeting(c.time, QString::fromUtf8(c.nickname)), c.greeting);
    }
    // The greeting text itself is never shortened; fitting a long name is left to the layout.
    const QString longName(500, u'x');
    EXPECT_EQ(HomeBanner::greeting(Time::Day, longName), QStringLiteral("Good afternoon, ") + longName);
}

// A nickname of 500 letters without a space wraps inside the banner, which grows to hold it
// with the search bar below it, and never widens the page: at the standard and the largest text
// size, and for a name of 60 letters, which a narrower page can't hold on one line either.
TEST(HomeBanner, AVeryLongNicknameWrapsWithinTheBanner) {
    struct Case {
        QString nickname;
        int width;
        // The label must be taller than this many lines, so 2 demands more than two line heights.
        int moreLinesThan;
    };
    const Case cases[] = {{QString(500, u'x'), 900, 2},
                          {QStringLiteral("Wolfeschlegelsteinhausenbergerdorffvoralternwarengewissenhaf"), 600, 1}};
    for (const Case &c : cases) {
        for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
            SCOPED_TRACE(QStringLiteral("%1 letters at %2").arg(c.nickname.size()).arg(int(size)).toStdString());
            BannerFixture f;
            f.defaults.set(kNickname, c.nickname);
            QWidget page;
            Environment::setTextSize(&page, size);
            auto *layout = new QVBoxLayout(&page);
            layout->setContentsMargins(0, 0, 0, 0);
            // Adding the banner to the layout makes page its parent. The page is declared after f
            // and so is destroyed first, while the services still exist.
            auto *banner = new HomeBanner(f.services());
            layout->addWidget(banner);
            // The stretch takes up the spare part of the 1200 pixels, so the banner isn't pulled
            // taller than its content asks for.
            layout->addStretch(1);
            page.resize(c.width, 1200);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            // A label that refused to break the name would push this minimum past the page's
            // width.
            EXPECT_LE(page.minimumSizeHint().width(), c.width);
            EXPECT_EQ(banner->width(), c.width);
            const StyledLabel *greeting = banner->greetingLabel();
            EXPECT_LE(greeting->geometry().right(), banner->width());
            // Enough height for the wrapped text at its actual width means that no line is cut
            // off.
            EXPECT_GE(greeting->height(), greeting->heightForWidth(greeting->width()));
            EXPECT_GT(greeting->height(), c.moreLinesThan * greeting->lineHeight());
            EXPECT_GE(banner->searchBar()->y(), greeting->geometry().bottom());
            EXPECT_LE(banner->searchBar()->geometry().bottom(), banner->height());
        }
    }
}

// One date goes through two locales, because both the order of the parts and their wording depend
// on the locale.
TEST(HomeBanner, TheDateLineNamesWeekdayMonthAndDayInTheLocalesOrder) {
    const QDateTime date(QDate(2026, 12, 10), QTime(9, 0));
    EXPECT_EQ(HomeBanner::dateLine(date, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Thursday, December 10"));
    EXPECT_EQ(HomeBanner::dateLine(date, QLocale(QLocale::Japanese, QLocale::Japan)), QStringLiteral("12月10日木曜日"));
}

// The cases sit on both sides of a boundary: 4:59 is still night and 5:00 is morning, 16:59 is day
// and 17:00 is evening. The last one sets "night" at noon to show that the override beats the
// clock. The season stays spring throughout, as the fixture's date is 9 April.
TEST(HomeBanner, TheClockAndTheOverridesSetTheMomentAndTheGreeting) {
    struct Case {
        QTime time;
        const char *homeTime;
        Time expected;
        QString greeting;
    };
    const Case cases[] = {
        {QTime(2, 0), nullptr, Time::Night, QStringLiteral("Good evening, Ann")},
        {QTime(4, 59), nullptr, Time::Night, QStringLiteral("Good evening, Ann")},
        {QTime(5, 0), nullptr, Time::Morning, QStringLiteral("Good morning, Ann")},
        {QTime(16, 59), nullptr, Time::Day, QStringLiteral("Good afternoon, Ann")},
        {QTime(17, 0), nullptr, Time::Evening, QStringLiteral("Good evening, Ann")},
        {QTime(12, 0), "night", Time::Night, QStringLiteral("Good evening, Ann")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        BannerFixture f;
        f.defaults.set(kNickname, QStringLiteral("Ann"));
        if (c.homeTime)
            f.defaults.setString(QStringLiteral("homeTime"), QString::fromLatin1(c.homeTime));
        // The clock is set before the banner is built, since the test never calls refresh() and
        // relies on the constructor to read the time.
        f.now.setTime(c.time);
        HomeBanner banner(f.services());
        EXPECT_EQ(banner.moment().time, c.expected);
        EXPECT_EQ(banner.moment().season, HomeMoment::Season::Spring);
        EXPECT_EQ(banner.greetingLabel()->text(), c.greeting);
    }
}

// No refresh() is called here, so the banner has to react to the settings change itself. The
// fixture's 9:30 gives the morning greeting, and the season override replaces the spring of its
// April date.
TEST(HomeBanner, ANicknameTypedInSettingsShowsAtOnce) {
    BannerFixture f;
    HomeBanner banner(f.services());
    EXPECT_EQ(banner.greetingLabel()->text(), QStringLiteral("Welcome, O Captain! My Captain!"));
    f.defaults.set(kNickname, QStringLiteral(" Mia "));
    EXPECT_EQ(banner.greetingLabel()->text(), QStringLiteral("Good morning, Mia"));
    f.defaults.setString(QStringLiteral("homeSeason"), QStringLiteral("winter"));
    EXPECT_EQ(banner.moment().season, HomeMoment::Season::Winter);
}

// The bar is dark when either the page is dark or the sky is: at 18:00 on a light page it turns
// dark, at 9:00 it stays light, and on a dark page it is dark even at 13:00.
TEST(HomeBanner, TheSearchBarFollowsTheSkyNotThePage) {
    struct Case {
        QTime time;
        ColorScheme page;
        ColorScheme bar;
    };
    const Case cases[] = {
        {QTime(9, 0), ColorScheme::Light, ColorScheme::Light}, {QTime(18, 0), ColorScheme::Light, ColorScheme::Dark},
        {QTime(23, 0), ColorScheme::Light, ColorScheme::Dark}, {QTime(9, 0), ColorScheme::Dark, ColorScheme::Dark},
        {QTime(13, 0), ColorScheme::Dark, ColorScheme::Dark},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        BannerFixture f;
        f.now.setTime(c.time);
        QWidget page;
        Environment::setColorScheme(&page, c.page);
        auto *banner = new HomeBanner(f.services(), &page);
        banner->refresh();
        EXPECT_EQ(Environment::colorScheme(banner->searchBar()), c.bar);
        // The landscape takes its scheme from the page alone, so at 18:00 on a light page the bar
        // is dark while the scene is not.
        EXPECT_EQ(banner->artwork()->scene().isDark, c.page == ColorScheme::Dark);
        // The text takes the sky's ink: navy over a light day, white otherwise.
        EXPECT_EQ(banner->greetingLabel()->customColor()->lightnessF() > 0.5, c.bar == ColorScheme::Dark);
    }
}

TEST(HomeBanner, TicksAtTheStartOfEachMinuteAndRedrawsOnlyANewMoment) {
    BannerFixture f;
    f.now = QDateTime(QDate(2026, 4, 9), QTime(10, 58, 45, 200), QTimeZone("Europe/Paris"));
    HomeBanner banner(f.services());
    banner.resize(900, 380);
    banner.show();
    // At 45.2 seconds past the minute, 60,000 − 45,200 = 14,800 milliseconds remain.
    EXPECT_EQ(banner.millisecondsToNextMinute(), 14'800);
    // Grabbing paints the landscape once, which gives a settled count to compare the later passes
    // with.
    banner.artwork()->grab();
    const int passes = banner.artwork()->passes();

    // 10:59: still morning; nothing of the landscape is drawn again.
    f.now = f.now.addSecs(15);
    banner.refresh();
    banner.artwork()->grab();
    EXPECT_EQ(banner.artwork()->passes(), passes);
    EXPECT_FALSE(banner.artwork()->isFading());

    // 11:00: the day's landscape fades in, and the greeting changes with it.
    f.now = f.now.addSecs(60);
    banner.refresh();
    EXPECT_EQ(banner.moment().time, Time::Day);
    EXPECT_TRUE(banner.artwork()->isFading());
    banner.artwork()->grab();
    // One more pass draws the new landscape; the fade doesn't cost another one for the old.
    EXPECT_EQ(banner.artwork()->passes(), passes + 1);
    EXPECT_TRUE(test::waitUntil([&] { return !banner.artwork()->isFading(); }));
}

TEST(HomeBanner, TheSearchBarOnlyOpensTheSwitcher) {
    BannerFixture f;
    HomeBanner banner(f.services());
    banner.searchBar()->click();
    EXPECT_EQ(f.toggles, 1);
    // The bar asks for this state at the click, so the same banner now leaves the switcher alone.
    // Toggling again would close it, and the count stays at 1.
    f.switcherOpen = true;
    banner.searchBar()->click();
    EXPECT_EQ(f.toggles, 1);
    // Without a switcher the bar does nothing.
    HomeSearchBar loose({});
    loose.click();
    EXPECT_EQ(loose.accessibleName(), HomeSearchBar::placeholder());
}

TEST(HomeBanner, TheSearchBarGrowsWithTheTextSize) {
    const std::pair<TextSize, int> cases[] = {
        {TextSize::Standard, 36}, {TextSize::Large, 40}, {TextSize::Larger, 48}, {TextSize::Largest, 52}};
    for (const auto &[size, height] : cases) {
        HomeSearchBar bar({});
        // The size is set after the bar is built, so the height hint has to follow the current
        // text size rather than one read in the constructor.
        Environment::setTextSize(&bar, size);
        EXPECT_EQ(bar.sizeHint().height(), height);
    }
}

} // namespace
