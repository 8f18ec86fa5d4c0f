/*
 * Checks how DraftFields turns a draft's JSON object into typed values: which forms fail, which
 * may be left out, and what a good field yields. A failing read throws LibraryDecodingError;
 * failure() turns that into the error's message, so a test can compare the exact text with its
 * draft name and key. The cases share the keys "key" and "taskId" and the small Mood enum, whose
 * moodFrom() stands for a parser that knows some raw strings and refuses others.
 */
#include "tools/texttool/draftfields.h"

#include "library/libraryerror.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object, so a slip
// in a literal looks like missing fields.
QJsonObject object(const char *json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

enum class Mood { Calm, Busy };

std::optional<Mood> moodFrom(const QString &raw) {
    if (raw == QLatin1StringView("calm"))
        return Mood::Calm;
    if (raw == QLatin1StringView("busy"))
        return Mood::Busy;
    return std::nullopt;
}

// The message of the error `read` throws, or none when it reads.
std::optional<QString> failure(const std::function<void()> &read) {
    try {
        read();
    } catch (const LibraryDecodingError &error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace

TEST(DraftFieldsTest, AFieldMissingOrOfTheWrongFormFailsNamingTheDraftAndTheKey) {
    using Read = std::function<void(const DraftFields &)>;
    struct Case {
        const char *json;
        Read read;
        const char *key;
    };
    const Read string = [](const DraftFields &f) { f.string("key"); };
    const Read integer = [](const DraftFields &f) { f.integer("key"); };
    const Read flag = [](const DraftFields &f) { f.flag("key"); };
    const Read raw = [](const DraftFields &f) { f.raw("key", &moodFrom); };
    const Read optionalRaw = [](const DraftFields &f) { f.optionalRaw("key", &moodFrom); };
    const Read taskId = [](const DraftFields &f) { f.taskId(); };
    // 1.5 is a JSON number and still fails as an integer, and "sleepy" fails even as an optional
    // raw value: being optional excuses an absent or null field, not an unknown one.
    const Case cases[] = {
        {R"({})", string, "key"},
        {R"({"key": null})", string, "key"},
        {R"({"key": 3})", string, "key"},
        {R"({"key": "3"})", integer, "key"},
        {R"({"key": 1.5})", integer, "key"},
        {R"({"key": "true"})", flag, "key"},
        {R"({})", raw, "key"},
        {R"({"key": "sleepy"})", raw, "key"},
        {R"({"key": "sleepy"})", optionalRaw, "key"},
        {R"({"key": false})", optionalRaw, "key"},
        {R"({"taskId": "not a uuid"})", taskId, "taskId"},
        {R"({"taskId": 7})", taskId, "taskId"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const DraftFields fields(object(c.json), "sample draft");
        EXPECT_EQ(failure([&] { c.read(fields); }), QStringLiteral("sample draft: bad or missing \"%1\"").arg(c.key));
    }
}

TEST(DraftFieldsTest, FieldsThatMayBeLeftOutReadAsNoneWhenAbsentOrNull) {
    // An absent key and an explicit null must read alike; flag() gives false for both.
    for (const char *json : {R"({})", R"({"key": null, "taskId": null})"}) {
        SCOPED_TRACE(json);
        const DraftFields fields(object(json), "sample draft");
        EXPECT_FALSE(fields.flag("key"));
        EXPECT_EQ(fields.optionalRaw("key", &moodFrom), std::nullopt);
        EXPECT_EQ(fields.taskId(), std::nullopt);
    }
}

TEST(DraftFieldsTest, PresentFieldsReadTheirValues) {
    const QUuid id = QUuid::createUuid();
    // 4102444800000 does not fit in 32 bits, so this also fails if integer() narrows its value.
    const QJsonObject o = object(R"({"text": "Hello", "count": 4102444800000, "cut": true, "mood": "busy",
                                     "inner": {"count": -4}})");
    QJsonObject withTask = o;
    // toString() writes lower case; the upper-case form must read back as the same id.
    withTask.insert(QStringLiteral("taskId"), id.toString(QUuid::WithoutBraces).toUpper());
    const DraftFields fields(withTask, "sample draft");
    EXPECT_EQ(fields.string("text"), "Hello");
    EXPECT_EQ(fields.integer("count"), 4102444800000LL);
    EXPECT_TRUE(fields.flag("cut"));
    EXPECT_EQ(fields.raw("mood", &moodFrom), Mood::Busy);
    EXPECT_EQ(fields.optionalRaw("mood", &moodFrom), Mood::Busy);
    EXPECT_EQ(fields.taskId(), id);
    // A nested object fails under the draft's own name.
    const DraftFields inner = fields.nested(o.value(QStringLiteral("inner")).toObject());
    EXPECT_EQ(inner.integer("count"), -4);
    // The key holds the number -4, so reading it as a string must throw.
    EXPECT_EQ(failure([&] { inner.string("count"); }), QStringLiteral("sample draft: bad or missing \"count\""));
}
