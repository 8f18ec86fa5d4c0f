/*
 * Checks how the stored draft of the Summarize page turns into JSON and back. One test encodes
 * drafts built in code and decodes them to equal drafts; the two others decode hand-written JSON
 * that object() parses. Together they fix the stored key names, what may be left out and what
 * makes a draft unreadable.
 */
#include "tools/summarize/summarizedraft.h"

#include "library/libraryerror.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QJsonObject object(const char *json) {
    // A literal that does not parse gives an empty object, which lacks the required keys. A typo
    // in a damaged case would therefore still throw and go unnoticed.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(SummarizeDraft, EncodesFourKeysAndTheTaskOnlyWhenThereIsOne) {
    SummarizeDraft draft;
    draft.source = QString::fromUtf8("本社移転のお知らせ");
    QJsonObject json = draft.toJson();
    // QJsonObject returns its keys sorted, so the comparison is exact and also proves that taskId
    // and resultCut are left out here.
    EXPECT_EQ(json.keys(), (QStringList{"language", "result", "source", "style"}));
    EXPECT_EQ(json.value("style").toString(), "keyPoints");
    EXPECT_EQ(json.value("language").toString(), "sameAsText");
    EXPECT_EQ(json.value("result").toString(), "");
    EXPECT_EQ(SummarizeDraft::fromJson(json), draft);

    draft.style = SummaryStyle::Short;
    draft.language = SummaryLanguage::Japanese;
    draft.result = QString::fromUtf8("本社は移転します。");
    draft.taskId = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    json = draft.toJson();
    EXPECT_EQ(json.size(), 5);
    // The id is stored in upper case without braces, while QUuid::toString() by default gives
    // lower case with braces.
    EXPECT_EQ(json.value("taskId").toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(json.value("language").toString(), "japanese");
    EXPECT_EQ(SummarizeDraft::fromJson(json), draft);

    // A summary cut short says so; drafts written before carry no such key and read as whole.
    draft.resultCut = true;
    json = draft.toJson();
    EXPECT_EQ(json.value("resultCut"), QJsonValue(true));
    EXPECT_EQ(SummarizeDraft::fromJson(json), draft);
    json.insert(QStringLiteral("resultCut"), QStringLiteral("yes"));
    EXPECT_THROW(SummarizeDraft::fromJson(json), LibraryDecodingError);
}

TEST(SummarizeDraft, AbsentOrNullTaskIsNoTask) {
    for (const char *json : {R"({"source":"a","style":"short","language":"english","result":""})",
                             R"({"source":"a","style":"short","language":"english","result":"","taskId":null})"}) {
        const SummarizeDraft draft = SummarizeDraft::fromJson(object(json));
        EXPECT_EQ(draft.taskId, std::nullopt) << json;
        EXPECT_EQ(draft.style, SummaryStyle::Short);
        EXPECT_EQ(draft.language, SummaryLanguage::English);
    }
}

TEST(SummarizeDraft, DamagedDraftsDoNotDecodeAtAll) {
    // The cases drop each of the four required keys in turn, then try values of a wrong type and
    // unknown names. A taskId may be absent or null, but one that is present and no UUID spoils
    // the whole draft.
    const char *damaged[] = {
        R"({"style":"short","language":"english","result":""})",
        R"({"source":"a","language":"english","result":""})",
        R"({"source":"a","style":"short","result":""})",
        R"({"source":"a","style":"short","language":"english"})",
        R"({"source":1,"style":"short","language":"english","result":""})",
        R"({"source":"a","style":null,"language":"english","result":""})",
        R"({"source":"a","style":"bullets","language":"english","result":""})",
        R"({"source":"a","style":"short","language":"en","result":""})",
        R"({"source":"a","style":"short","language":"english","result":false})",
        R"({"source":"a","style":"short","language":"english","result":"","taskId":"not a uuid"})",
        R"({"source":"a","style":"short","language":"english","result":"","taskId":7})",
    };
    for (const char *json : damaged)
        EXPECT_THROW(SummarizeDraft::fromJson(object(json)), LibraryDecodingError) << json;
}
