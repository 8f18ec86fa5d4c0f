/*
 * Checks that a ProofreadDraft survives the trip through toJson and fromJson and that damaged JSON
 * is refused as a whole. Optional fields are left out when unset, but a key that is present has to
 * be valid. Unknown keys are ignored, whereas wrong values throw LibraryDecodingError.
 */
#include "tools/proofread/proofreaddraft.h"

#include "library/libraryerror.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The string has to be valid JSON: a broken one gives an empty object, which would be refused for
// its missing keys and not for the damage a row is meant to show.
QJsonObject object(const char *json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(ProofreadDraft, WritesTheOptionalKeysOnlyWhenSetAndTheSuggestionsAlways) {
    ProofreadDraft draft;
    draft.text = QStringLiteral("😀 She dont know.");
    QJsonObject json = draft.toJson();
    // QJsonObject returns its keys sorted, so the expected names stand in alphabetical order.
    EXPECT_EQ(json.keys(), (QStringList{"foundCount", "suggestions", "text"}));
    EXPECT_TRUE(json.value("suggestions").isArray());
    EXPECT_EQ(ProofreadDraft::fromJson(json), draft);

    // Locations count UTF-16 units: the emoji takes two, so "dont" starts at 7 and not at 6. The
    // second suggestion has length 0 and inserts its text before the full stop at 16. foundCount
    // is set to 3 beside two suggestions, so it has to be stored and not derived from the list.
    draft.suggestions = {{7, 4, QStringLiteral("dont"), QStringLiteral("doesn't")},
                         {16, 0, QString(), QStringLiteral("!")}};
    draft.language = ProofreadLanguage::Japanese;
    draft.foundCount = 3;
    draft.end = ProofreadCheckEnd::Partial;
    draft.taskId = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    json = draft.toJson();
    EXPECT_EQ(json.keys(), (QStringList{"end", "foundCount", "language", "suggestions", "taskId", "text"}));
    EXPECT_EQ(json.value("taskId").toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(json.value("language").toString(), "ja");
    EXPECT_EQ(json.value("end").toString(), "partial");
    EXPECT_EQ(json.value("suggestions").toArray().first().toObject(),
              (QJsonObject{{"location", 7}, {"length", 4}, {"original", "dont"}, {"replacement", "doesn't"}}));
    EXPECT_EQ(ProofreadDraft::fromJson(json), draft);
    // Unknown keys are ignored.
    json.insert("selected", 2);
    EXPECT_EQ(ProofreadDraft::fromJson(json), draft);
}

TEST(ProofreadDraft, DamagedDraftsDoNotDecodeAtAll) {
    // A location of 0.5 is refused and not rounded, "EN" and "english" both fail as languages, and
    // a single bad suggestion spoils the whole draft.
    const char *damaged[] = {
        R"({"suggestions":[],"foundCount":0})",
        R"({"text":"a","foundCount":0})",
        R"({"text":"a","suggestions":[]})",
        R"({"text":"a","suggestions":{},"foundCount":0})",
        R"({"text":"a","suggestions":[1],"foundCount":0})",
        R"({"text":"a","suggestions":[{"location":0,"length":1,"original":"a"}],"foundCount":0})",
        R"({"text":"a","suggestions":[{"location":0.5,"length":1,"original":"a","replacement":"b"}],"foundCount":0})",
        R"({"text":"a","suggestions":[],"foundCount":"0"})",
        R"({"text":"a","suggestions":[],"foundCount":0,"language":"EN"})",
        R"({"text":"a","suggestions":[],"foundCount":0,"language":"english"})",
        R"({"text":"a","suggestions":[],"foundCount":0,"end":"done"})",
        R"({"text":"a","suggestions":[],"foundCount":0,"taskId":"not a uuid"})",
        R"({"text":2,"suggestions":[],"foundCount":0})",
    };
    for (const char *json : damaged)
        EXPECT_THROW(ProofreadDraft::fromJson(object(json)), LibraryDecodingError) << json;
}
