/*
 * Tests how measurements become compact JSON text and come back. encodeMeasurements() is tried
 * directly on JSON objects, and MeasurementsCodec on Figures, which has one optional member for
 * each kind of value. The codec ties a key to a member pointer, and the enum field also brings a
 * pair of functions to and from its name. Empty members are left out of the text, and decoding
 * yields a whole record or nullopt.
 */
#include "core/measurementscodec.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;

namespace {

enum class Mode { Quick, Careful };

QString modeName(Mode mode) {
    return mode == Mode::Quick ? QStringLiteral("quick") : QStringLiteral("careful");
}

// The nullopt for an unknown name is what makes decode() refuse a record such as the one with
// "hasty".
std::optional<Mode> modeFromName(const QString &name) {
    if (name == u"quick")
        return Mode::Quick;
    if (name == u"careful")
        return Mode::Careful;
    return std::nullopt;
}

struct Figures {
    std::optional<QString> model;
    std::optional<bool> cached;
    std::optional<qint64> tokens;
    std::optional<double> seconds;
    std::optional<Mode> mode;
    // Compares whether each optional is set as well as its value, so a field lost on the round
    // trip makes the records differ.
    bool operator==(const Figures &) const = default;
};

// Built on the first call and shared by the tests after that.
const MeasurementsCodec<Figures> &codec() {
    static const MeasurementsCodec<Figures> fields = MeasurementsCodec<Figures>()
                                                         .field("model", &Figures::model)
                                                         .field("cached", &Figures::cached)
                                                         .field("tokens", &Figures::tokens)
                                                         .field("seconds", &Figures::seconds)
                                                         .field("mode", &Figures::mode, &modeName, &modeFromName);
    return fields;
}

} // namespace

TEST(MeasurementsJson, IsCompactWithSortedKeys) {
    const QJsonObject nested{{"zeta", 1}, {"alpha", QJsonArray{1.5, "a/b", true}}};
    const QJsonObject measurements{{"wordCount", 12},
                                   {"countVersion", 1},
                                   {"nested", nested},
                                   {"latencySeconds", 0.25},
                                   {"quote", "say \"hi\"\n"}};
    // Keys come out sorted at both levels although the lists above are not in order, and a slash
    // is written with a backslash before it.
    EXPECT_EQ(encodeMeasurements(measurements),
              R"({"countVersion":1,"latencySeconds":0.25,"nested":{"alpha":[1.5,"a\/b",true],"zeta":1},)"
              R"("quote":"say \"hi\"\n","wordCount":12})");
}

TEST(MeasurementsJson, LeavesOutNumbersThatAreNotFinite) {
    const QJsonObject measurements{{"ok", 2},
                                   {"nan", std::nan("")},
                                   {"inf", std::numeric_limits<double>::infinity()},
                                   {"list", QJsonArray{1, -std::numeric_limits<double>::infinity()}}};
    // A member that is not finite loses its key, but an array element turns into null, so the list
    // keeps its length of two.
    EXPECT_EQ(encodeMeasurements(measurements), R"({"list":[1,null],"ok":2})");
}

TEST(MeasurementsCodec, StoresOnlyThePresentFieldsAndReadsThemBack) {
    const Figures full{QStringLiteral("w/1.gguf"), true, 9007199254740993, 0.5, Mode::Careful};
    const QString stored = codec().encode(full);
    EXPECT_EQ(stored,
              R"({"cached":true,"mode":"careful","model":"w\/1.gguf","seconds":0.5,"tokens":9007199254740993})");
    EXPECT_EQ(codec().decode(stored), full);
    EXPECT_EQ(codec().encode(Figures{}), "{}");
    EXPECT_EQ(codec().decode("{}"), Figures{});

    Figures some;
    some.tokens = 3;
    EXPECT_EQ(codec().encode(some), R"({"tokens":3})");
    // Nulls are absent and unknown keys are ignored.
    EXPECT_EQ(codec().decode(R"({"tokens":3,"mode":null,"later":[1]})"), some);
}

TEST(MeasurementsCodec, RefusesARecordWithAValueOfTheWrongKind) {
    // One bad field costs the whole record. 1.5 is a number but not a whole one, "hasty" is a
    // string that names no mode, and [] is valid JSON but not an object.
    for (const char *bad : {R"({"model":3})", R"({"cached":"yes"})", R"({"tokens":1.5})", R"({"tokens":"2"})",
                            R"({"seconds":"0.5"})", R"({"mode":"hasty"})", R"({"mode":1})", "[]", "not json"})
        EXPECT_EQ(codec().decode(QString::fromLatin1(bad)), std::nullopt) << bad;
}
