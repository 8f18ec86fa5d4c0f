// One conversation table that every speech helper program this project builds must answer the
// same way: the stand-in and the PocketSphinx engine.

#include "helperconversation.h"
#include "support/testsupport.h"

#include <QDir>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QString kId = QStringLiteral("11111111-2222-3333-4444-555555555555");

// GoogleTest runs the whole conversation once for each Program value, with a new fixture and a new
// helper process each time.
struct Program {
    const char *name;
    // The model "load" is given; empty: a small JSON file the test writes.
    const char *model;
};

// GoogleTest picks up this operator when it prints the parameter. Without it a failure message
// would show the struct's raw bytes, which are just two pointers.
std::ostream &operator<<(std::ostream &out, const Program &p) {
    return out << p.name;
}

// What a reply must be: its type and status (none: no "status"), whether it carries the
// request's id, and for replies to "transcribe" "complete" and "text".
struct Expected {
    const char *type;
    std::optional<qint64> status;
    // False for lines that give the helper no id to read, such as "hello" or "[1]". A request of
    // another version or of an unknown type still gets its id back.
    bool hasId;
    // Set together with text for the transcribe steps. An error there must still carry false and
    // an empty text, which is not the same as leaving the two fields out.
    std::optional<bool> complete;
    std::optional<QString> text;
};

struct Step {
    const char *what;
    QByteArray request; // "$ok" the model, "$audio" the sample file, "$missing" a path that does not exist
    Expected reply;
};

class HelperProtocolTest : public ::testing::TestWithParam<Program> {
protected:
    test::TempHome home;
};

TEST_P(HelperProtocolTest, AnswersTheConversationTable) {
    const Program program = GetParam();
    QString model = QString::fromUtf8(program.model);
    if (model.isEmpty()) {
        model = home.path() + QStringLiteral("/model.json");
        test::writeFile(model, "{}");
    }
    ASSERT_TRUE(QFileInfo::exists(model)) << "missing " << model.toStdString();
    // Two seconds of silence.
    const QString audio = home.path() + QStringLiteral("/audio.f32");
    // The table counts its ranges in samples of this file. Offset 16000 with 16000 samples ends
    // exactly at 32000 and is accepted; 16001 samples end one past it and must give status 4.
    test::writeSamples(audio, std::vector<float>(32000, 0.0f));

    // Left open after the path's comma so that each step can append its own range and language.
    // The id is already in place, while $audio waits for the loop below.
    const QByteArray t = R"({"v":1,"type":"transcribe","id":")" + kId.toUtf8() + R"(","path":"$audio",)";
    // All steps go to one process, so their order matters. The first transcribe step needs a
    // helper with no model yet to get status 2, and the transcribe steps after "load" need the
    // model that step left behind. The last step shows that the errors before it did not unload
    // it.
    const std::vector<Step> steps = {
        {"not JSON", "hello", {"error", 100, false, {}, {}}},
        {"an array", "[1]", {"error", 100, false, {}, {}}},
        {"another version", R"({"v":2,"type":"load","id":"$id","path":"$ok"})", {"error", 100, true, {}, {}}},
        {"an unknown type", R"({"v":1,"type":"unload","id":"$id"})", {"error", 101, true, {}, {}}},
        {"transcribe before load",
         t + R"("offset":0,"samples":16000,"language":"en"})",
         {"error", 2, true, false, QString()}},
        {"load of a missing model",
         R"({"v":1,"type":"load","id":"$id","path":"$missing"})",
         {"error", 1, true, {}, {}}},
        {"load", R"({"v":1,"type":"load","id":"$id","path":"$ok"})", {"loaded", {}, true, {}, {}}},
        {"silence", t + R"("offset":0,"samples":32000,"language":"en"})", {"result", 0, true, true, QString()}},
        {"a range inside the file",
         t + R"("offset":16000,"samples":16000,"language":"en"})",
         {"result", 0, true, true, QString()}},
        {"a range past the end",
         t + R"("offset":16000,"samples":16001,"language":"en"})",
         {"error", 4, true, false, QString()}},
        {"a negative offset",
         t + R"("offset":-1,"samples":100,"language":"en"})",
         {"error", 4, true, false, QString()}},
        {"no samples", t + R"("offset":0,"samples":0,"language":"en"})", {"error", 4, true, false, QString()}},
        {"a missing sample file",
         R"({"v":1,"type":"transcribe","id":"$id","path":"$missing","offset":0,"samples":10,"language":"en"})",
         {"error", 4, true, false, QString()}},
        {"still loaded after errors",
         t + R"("offset":0,"samples":8000,"language":"ja"})",
         {"result", 0, true, true, QString()}},
    };

    test::HelperConversation helper(test::helperPath(QString::fromUtf8(program.name)));
    // The helper speaks first, so this line is read before any request is sent. The whole object
    // is compared, so an extra field would fail too.
    auto ready = helper.next();
    ASSERT_TRUE(ready) << helper.raw.toStdString();
    EXPECT_EQ(*ready, (QJsonObject{{"v", 1}, {"type", "ready"}}));

    QByteArray escapedModel = QJsonDocument(QJsonObject{{"p", model}}).toJson(QJsonDocument::Compact);
    // The requests already have quotes around $ok, so only the escaped text between them is
    // wanted. The prefix {"p":" is 6 bytes and the end "} is 2: for {"p":"/a"}, 10 bytes long,
    // mid(6, 2) leaves /a.
    escapedModel = escapedModel.mid(6, escapedModel.size() - 8);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        QByteArray line = step.request;
        // Each replace changes the line in place and returns it, which lets the calls chain. A
        // request without placeholders, such as "hello", goes out as written.
        line.replace("$id", kId.toUtf8())
            .replace("$ok", escapedModel)
            .replace("$audio", audio.toUtf8())
            .replace("$missing", (home.path() + QStringLiteral("/missing")).toUtf8());
        helper.send(line);
        int working = 0;
        const auto reply = helper.nextFinal(&working);
        ASSERT_TRUE(reply) << "not a JSON object: " << helper.raw.toStdString();
        EXPECT_EQ(reply->value("v"), QJsonValue(1));
        EXPECT_EQ(reply->value("type").toString(), QString::fromLatin1(step.reply.type));
        // -999 stands for "no status" on both sides, so a reply to "load" that carried status 0
        // would fail here.
        EXPECT_EQ(reply->value("status").toInteger(-999), step.reply.status.value_or(-999));
        // The "<absent>" default keeps a missing field apart from an empty one; for text that is
        // the difference between a reply that heard nothing and one that says nothing about it.
        EXPECT_EQ(reply->value("id").toString(QStringLiteral("<absent>")),
                  step.reply.hasId ? kId : QStringLiteral("<absent>"));
        // Presence is checked on its own because toBool() gives false for a missing field as well.
        EXPECT_EQ(reply->contains("complete"), step.reply.complete.has_value());
        EXPECT_EQ(reply->value("complete").toBool(), step.reply.complete.value_or(false));
        EXPECT_EQ(reply->value("text").toString(QStringLiteral("<absent>")),
                  step.reply.text.value_or(QStringLiteral("<absent>")));
        // Just the "loaded" reply may name a backend; in the other replies the field must be
        // missing.
        EXPECT_EQ(reply->value("backend").toString(QStringLiteral("<absent>")),
                  QLatin1String(step.reply.type) == QLatin1String("loaded") ? QStringLiteral("MTL0")
                                                                            : QStringLiteral("<absent>"));
    }
    // The end of input ends the helper, with nothing more on its output.
    ASSERT_TRUE(helper.closeAndWait());
    EXPECT_EQ(helper.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.process().exitCode(), 0);
    EXPECT_TRUE(helper.process().readAllStandardOutput().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Programs, HelperProtocolTest,
                         ::testing::Values(Program{"velmora-speech-helper", ""},
                                           Program{"velmora-speech-engine", "/usr/share/pocketsphinx/model/en-us"}),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in a test
                             // name, so the hyphens go: velmora-speech-helper becomes
                             // velmoraspeechhelper.
                             return QString::fromLatin1(info.param.name).remove(QLatin1Char('-')).toStdString();
                         });

} // namespace
