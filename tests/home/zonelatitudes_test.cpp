/*
 * Checks how a time-zone table's text becomes latitudes in degrees, from one coordinate field,
 * through whole tables, to files and the system's own table. Bad input is expected to cost only
 * itself: a malformed field gives no value, a malformed line is skipped, and an unreadable file
 * gives an empty table.
 */
#include "home/zonelatitudes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct LatitudeCase {
    const char *field;
    std::optional<double> latitude;
};

TEST(ParseLatitude, ReadsTheTablesCoordinateForms) {
    // The latitude has four digits (degrees, minutes) or six (with seconds), and a signed
    // longitude must follow; three, five or seven digits are refused. The sign covers the minutes
    // too: -3352 is -(33 + 52/60), about -33.87, not -33 + 0.87.
    const LatitudeCase cases[] = {
        {"+4852+00220", 48 + 52 / 60.0},
        {"-3352+15113", -(33 + 52 / 60.0)},
        {"+404251-0740023", 40 + 42 / 60.0 + 51 / 3600.0},
        {"-0000+00000", 0.0},
        // Minutes and seconds are taken as written, without a range test.
        {"+1099+00000", 10 + 99 / 60.0},
        {"4852+00220", std::nullopt},
        {"+485+00220", std::nullopt},
        {"+48522+00220", std::nullopt},
        {"+4852123+00220", std::nullopt},
        {"+48a2+00220", std::nullopt},
        {"+4852", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"x4852+00220", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const auto latitude = parseLatitude(QString::fromLatin1(c.field));
        // Stops here on a mismatch, so the dereference below can't touch an empty optional.
        ASSERT_EQ(latitude.has_value(), c.latitude.has_value());
        if (c.latitude) {
            EXPECT_NEAR(*latitude, *c.latitude, 1e-12);
        }
    }
}

TEST(ZoneLatitudes, SkipsMalformedLinesWithoutLosingTheOthers) {
    const auto table = ZoneLatitudes::parse(QStringLiteral("# a comment\tline\twith tabs\n"
                                                           "FR\t+4852+00220\tEurope/Paris\n"
                                                           "XX\t+4852\n"
                                                           "XY\t+4852\tBroken/Zone\n"
                                                           "\n"
                                                           "AU\t-3352+15113\tAustralia/Sydney\tNew South Wales\n"
                                                           "SG\t+0117+10351\t\tAsia/Singapore\n"
                                                           "FR\t+4500+00000\tEurope/Later\n"
                                                           "ZZ\t+1000+00000\tEurope/Later\n"));
    // Five of the nine lines are usable and two of them name Europe/Later, which leaves four
    // zones.
    EXPECT_EQ(table.size(), 4);
    // A missing zone becomes 0 and fails the comparison, as no expected latitude here is near 0.
    EXPECT_NEAR(table.latitude("Europe/Paris").value_or(0), 48.8667, 1e-4);
    EXPECT_NEAR(table.latitude("Australia/Sydney").value_or(0), -33.8667, 1e-4);
    // Empty fields are dropped, so doubled tabs still line up.
    EXPECT_NEAR(table.latitude("Asia/Singapore").value_or(0), 1.2833, 1e-4);
    // A later line for a zone replaces the earlier.
    EXPECT_NEAR(table.latitude("Europe/Later").value_or(0), 10.0, 1e-12);
    EXPECT_FALSE(table.latitude("Broken/Zone"));
    EXPECT_FALSE(table.latitude("UTC"));
}

TEST(ZoneLatitudes, AnUnreadableFileGivesAnEmptyTable) {
    QTemporaryDir dir;
    EXPECT_EQ(ZoneLatitudes::read(dir.filePath(QStringLiteral("missing.tab"))).size(), 0);
    // A directory exists but can't be read as a file, a different failure from the missing path
    // above.
    EXPECT_EQ(ZoneLatitudes::read(dir.path()).size(), 0);

    QFile file(dir.filePath(QStringLiteral("zone.tab")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("JP\t+353916+1394441\tAsia/Tokyo\n");
    // Closing flushes the buffered line to disk before read opens the file by name.
    file.close();
    EXPECT_NEAR(ZoneLatitudes::read(file.fileName()).latitude("Asia/Tokyo").value_or(0), 35.6544, 1e-4);
}

TEST(ZoneLatitudes, TheSystemTableKnowsCommonZones) {
    if (!QFile::exists(QString::fromLatin1(ZoneLatitudes::kSystemTable)))
        GTEST_SKIP() << "no system time-zone table";
    const ZoneLatitudes &table = ZoneLatitudes::system();
    // Both calls must return the same object, not an equal copy.
    EXPECT_EQ(&table, &ZoneLatitudes::system());
    // The fallback of 0 fails both bounds, so a zone missing from the table can't pass.
    EXPECT_GT(table.latitude("Europe/Paris").value_or(0), 23.44);
    EXPECT_LT(table.latitude("Australia/Sydney").value_or(0), -23.44);
}

} // namespace
