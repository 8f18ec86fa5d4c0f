/*
 * Pins down the JSON form of a translation draft: the keys it writes, the ones that may be absent,
 * and the damage that makes decoding throw. Round trips compare whole drafts, while handwritten
 * JSON covers input the encoder would not produce. Tolerance is uneven on purpose of the cases: an
 * unknown source mode reads as automatic detection and a null task as none, but an unknown target
 * or tone throws LibraryDecodingError.
 */
#include "tools/translate/translatedraft.h"

#include "library/libraryerror.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Text that does not parse gives an empty object, not an error. A typo in a damaged sample would
// then still throw, but for missing keys instead of the fault the sample is meant to show.
QJsonObject object(const char *json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(TranslateDraft, EncodesFiveKeysAndTheTaskOnlyWhenThereIsOne) {
    TranslateDraft draft;
    draft.source = QStringLiteral("こんにちは");
    draft.result = QStringLiteral("Hello");
    QJsonObject json = draft.toJson();
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever order they were
    // inserted in. Neither taskId nor resultCut is written for a fresh draft.
    EXPECT_EQ(json.keys(), (QStringList{"result", "source", "sourceMode", "target", "tone"}));
    EXPECT_EQ(json.value("sourceMode").toString(), "auto");
    EXPECT_EQ(json.value("target").toString(), "en");
    EXPECT_EQ(json.value("tone").toString(), "natural");
    EXPECT_EQ(TranslateDraft::fromJson(json), draft);

    draft.taskId = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    draft.sourceMode = QStringLiteral("ja");
    draft.target = TranslateLanguage::English;
    draft.tone = TranslateTone::Casual;
    json = draft.toJson();
    // The five keys plus taskId; a resultCut of false is still left out.
    EXPECT_EQ(json.size(), 6);
    // The id is stored in upper case without braces, unlike QUuid's default text, and must still
    // decode to the same id.
    EXPECT_EQ(json.value("taskId").toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(TranslateDraft::fromJson(json), draft);

    // A result cut short says so; drafts written before carry no such key and read as whole.
    draft.resultCut = true;
    json = draft.toJson();
    EXPECT_EQ(json.value("resultCut"), QJsonValue(true));
    EXPECT_EQ(TranslateDraft::fromJson(json), draft);
    // The key may be absent, but when present it must be a boolean: a string is refused, not read
    // as true.
    json.insert(QStringLiteral("resultCut"), QStringLiteral("yes"));
    EXPECT_THROW(TranslateDraft::fromJson(json), LibraryDecodingError);
}

TEST(TranslateDraft, SourceModeNamesAChoiceOrAutomaticDetection) {
    // The last two rows are modes that name no known language. The same "fr" given as a target
    // makes decoding throw.
    struct Case {
        const char *mode;
        std::optional<TranslateLanguage> chosen;
    } cases[] = {{"auto", std::nullopt},
                 {"ja", TranslateLanguage::Japanese},
                 {"en", TranslateLanguage::English},
                 {"fr", std::nullopt},
                 {"", std::nullopt}};
    for (const Case &c : cases) {
        TranslateDraft draft;
        draft.sourceMode = QString::fromLatin1(c.mode);
        // Unknown modes still decode: they read as automatic detection.
        EXPECT_EQ(TranslateDraft::fromJson(draft.toJson()).chosenSource(), c.chosen) << c.mode;
    }
    // The reverse mapping: no chosen language is written as "auto", not as an empty string.
    EXPECT_EQ(TranslateDraft::sourceModeFor(std::nullopt), "auto");
    EXPECT_EQ(TranslateDraft::sourceModeFor(TranslateLanguage::English), "en");
}

TEST(TranslateDraft, AbsentOrNullTaskIsNoTask) {
    // Target and tone differ here from a new draft's "en" and "natural", so a decoder that fell
    // back to defaults would fail.
    for (const char *json : {R"({"source":"a","sourceMode":"auto","target":"ja","tone":"business","result":""})",
                             R"({"source":"a","sourceMode":"auto","target":"ja","tone":"business","result":"",
                                 "taskId":null})"}) {
        const TranslateDraft draft = TranslateDraft::fromJson(object(json));
        EXPECT_EQ(draft.taskId, std::nullopt) << json;
        EXPECT_EQ(draft.target, TranslateLanguage::Japanese);
        EXPECT_EQ(draft.tone, TranslateTone::Business);
    }
}

TEST(TranslateDraft, DamagedDraftsDoNotDecodeAtAll) {
    // The first five samples each lack one required key, and the next two hold a number and a null
    // where text belongs. Then come an unknown target and an unknown tone, and last a task id that
    // is no UUID and one that is a number. The empty result is not a fault, since the test above
    // decodes it.
    const char *damaged[] = {
        R"({"sourceMode":"auto","target":"en","tone":"natural","result":""})",
        R"({"source":"a","target":"en","tone":"natural","result":""})",
        R"({"source":"a","sourceMode":"auto","tone":"natural","result":""})",
        R"({"source":"a","sourceMode":"auto","target":"en","result":""})",
        R"({"source":"a","sourceMode":"auto","target":"en","tone":"natural"})",
        R"({"source":1,"sourceMode":"auto","target":"en","tone":"natural","result":""})",
        R"({"source":"a","sourceMode":null,"target":"en","tone":"natural","result":""})",
        R"({"source":"a","sourceMode":"auto","target":"fr","tone":"natural","result":""})",
        R"({"source":"a","sourceMode":"auto","target":"en","tone":"formal","result":""})",
        R"({"source":"a","sourceMode":"auto","target":"en","tone":"natural","result":"","taskId":"nope"})",
        R"({"source":"a","sourceMode":"auto","target":"en","tone":"natural","result":"","taskId":7})",
    };
    for (const char *json : damaged)
        EXPECT_THROW(TranslateDraft::fromJson(object(json)), LibraryDecodingError) << json;
}
