#include "tools/texttool/texttoolfixture.h"

#include "text/characters.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizemeasurements.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summaryprompt.h"

#include <QJsonDocument>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kEnglish = QStringLiteral("The launch moves to May. The team will share the new plan on Friday.");
const QString kFrench =
    QStringLiteral("Le lancement est reporté au mois de mai. L'équipe présentera le nouveau plan vendredi.");
const QString kGerman = QStringLiteral("Die Besprechung wird auf Donnerstag verschoben, weil der Bericht noch fehlt.");
const QString kJapanese = QString::fromUtf8("本社は来月移転します。新しいオフィスでは座席を固定しません。");

QString repeated(const QString &piece, int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

class SummarizeTest : public TextToolTest<SummarizeSession> {
protected:
    std::optional<QString> previewState;

    QString sentPrompt(int index = 0) const {
        return requests().value(index).value("messages").toArray()[0].toObject().value("content").toString();
    }

private:
    void sessionBuilt(SummarizeSession &session) override {
        if (previewState)
            session.showPreview(SummarizeFeature::previewLook(session, *previewState));
    }
};

} // namespace

TEST_F(SummarizeTest, DetectionNamesAnyLanguageFromTheStartOfTheText) {
    // The last case has 40 pieces of 87 characters, 3,480 in French, ahead of 6,000 in Japanese.
    // The part that is read is French throughout, so the longer Japanese part has no say. Digits
    // alone, or no text, detect nothing.
    const struct {
        const char *name;
        QString text;
        std::optional<QString> detected;
    } cases[] = {
        {"English", kEnglish, QStringLiteral("en")},
        {"Japanese", kJapanese, QStringLiteral("ja")},
        {"French", kFrench, QStringLiteral("fr")},
        {"German", kGerman, QStringLiteral("de")},
        {"digits only", QStringLiteral("12345 67890"), std::nullopt},
        {"empty", QString(), std::nullopt},
        // Only the first 2,000 characters are read.
        {"French, then Japanese past the start", repeated(kFrench + u' ', 40) + repeated(kJapanese, 200),
         QStringLiteral("fr")},
    };
    SummarizeSession &s = session();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        s.setText(c.text);
        EXPECT_EQ(s.detected(), c.detected);
    }
}

TEST_F(SummarizeTest, ARunSendsThePromptForItsStyleAndLanguage) {
    const struct {
        const char *name;
        QString text;
        SummaryStyle style;
        SummaryLanguage language;
        QString firstLine;
        QString writeIn;
    } cases[] = {
        {"short in English", kJapanese, SummaryStyle::Short, SummaryLanguage::English,
         QStringLiteral("Summarize the text in <text> in one short paragraph."), QStringLiteral("English")},
        {"key points in Japanese", kEnglish, SummaryStyle::KeyPoints, SummaryLanguage::Japanese,
         QStringLiteral("List the key points of the text in <text> as short bullet points."),
         QStringLiteral("Japanese")},
        {"no language found", QStringLiteral("12345 67890"), SummaryStyle::KeyPoints, SummaryLanguage::SameAsText,
         QStringLiteral("List the key points of the text in <text> as short bullet points."),
         QStringLiteral("the same language as the text")},
        {"French as the text", kFrench, SummaryStyle::Short, SummaryLanguage::SameAsText,
         QStringLiteral("Summarize the text in <text> in one short paragraph."), QStringLiteral("French")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        SummarizeSession &s = session();
        s.setStyle(c.style);
        s.setLanguage(c.language);
        // Each case gets a fresh session while the list of requests keeps growing, so the count is
        // taken before the run and the last request is the one to read.
        const qsizetype before = requests().size();
        runText(c.text);
        ASSERT_EQ(requests().size(), before + 1);
        const QJsonObject body = requests().last();
        // The prompt opens with the task, names the language on its second line and repeats both
        // in its last line. With SameAsText the detected language is named, such as French; the
        // words "the same language as the text" stand in when nothing was detected.
        const QStringList lines =
            body.value("messages").toArray()[0].toObject().value("content").toString().split(u'\n');
        EXPECT_EQ(lines.first(), c.firstLine);
        EXPECT_EQ(lines.at(1), QStringLiteral("Write in ") + c.writeIn + u'.');
        EXPECT_EQ(lines.last(), c.firstLine + QStringLiteral(" Write in ") + c.writeIn +
                                    QStringLiteral(", following the rules above. Return only the summary."));
        // The fallback of -1 tells a missing temperature apart from one that is sent as zero.
        EXPECT_EQ(body.value("temperature").toDouble(-1), 0.0);
        EXPECT_TRUE(body.value("stream").toBool());
        EXPECT_FALSE(body.contains("stop"));
    }
}

TEST_F(SummarizeTest, TheTokenLimitFollowsTheStyleAndTheTextsLength) {
    // For key points the expected limits fit 256 plus a quarter of the characters, rounded down: 3
    // gives 256, 8 gives 258, 1000 gives 506 and 5000 gives 1506. A short summary has 384 at both
    // lengths tried.
    const struct {
        int characters;
        SummaryStyle style;
        qint64 maxTokens;
    } cases[] = {{3, SummaryStyle::KeyPoints, 256},    {8, SummaryStyle::KeyPoints, 258},
                 {1000, SummaryStyle::KeyPoints, 506}, {5000, SummaryStyle::KeyPoints, 1506},
                 {3, SummaryStyle::Short, 384},        {5000, SummaryStyle::Short, 384}};
    write({{"reply", "- Done."}});
    SummarizeSession &s = session();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.characters);
        s.setStyle(c.style);
        runText(repeated(QStringLiteral("a"), c.characters - 1) + QString::number(c.characters % 10));
        EXPECT_EQ(requests().last().value("max_tokens").toInteger(), c.maxTokens);
    }
}

TEST_F(SummarizeTest, EditsWithinTheDelayAreWrittenOnceAndTheDraftComesBack) {
    write({{"reply", "- Launch in May."}});
    attach();
    SummarizeSession &s = session();
    s.setStyle(SummaryStyle::Short);
    s.setLanguage(SummaryLanguage::Japanese);
    runText(kEnglish);
    const QUuid task = *s.taskId();
    for (const char *edit : {"- Launch in May!", "- Launch in May!!", "- Launch in early May."})
        s.editResult(QString::fromLatin1(edit));
    EXPECT_TRUE(s.isEdited());
    // The save comes after a delay, so the record is polled. The edit goes into the record of the
    // run that made the summary, under the same task id.
    EXPECT_TRUE(waitUntil([&] { return stored(task).output() == "- Launch in early May."; }, std::chrono::seconds(10)));

    relaunch();
    SummarizeSession &again = session();
    EXPECT_EQ(again.text(), kEnglish);
    // The draft stores neither the language found nor the style the result was made with. The
    // language is detected again from the restored text, while resultStyle() stays empty.
    EXPECT_EQ(again.detected(), "en");
    EXPECT_EQ(again.style(), SummaryStyle::Short);
    EXPECT_EQ(again.language(), SummaryLanguage::Japanese);
    EXPECT_EQ(again.result(), "- Launch in early May.");
    EXPECT_EQ(again.taskId(), task);
    EXPECT_EQ(again.resultStyle(), std::nullopt);
}

TEST_F(SummarizeTest, PreviewStatesFillThePageAndNeverRunOrSave) {
    // All but the unknown name put a text on the page, 334 characters long, or 6,720 for "over",
    // which is too long to summarize. A failed preview can be summarized again, a running one
    // can't, and an unknown name leaves an empty page.
    const struct {
        const char *state;
        bool running;
        bool failed;
        bool canSummarize;
        qint64 textCharacters;
        SummaryStyle style;
        QString result;
    } cases[] = {
        // The page looks ready to summarize (its button is enabled), yet start() runs nothing.
        {"typing", false, false, true, 334, SummaryStyle::KeyPoints, QString()},
        {"running", true, false, false, 334, SummaryStyle::KeyPoints,
         SummarizeFeature::sampleSummary(SummaryStyle::KeyPoints).left(110)},
        {"done", false, false, true, 334, SummaryStyle::KeyPoints,
         SummarizeFeature::sampleSummary(SummaryStyle::KeyPoints)},
        {"short", false, false, true, 334, SummaryStyle::Short, SummarizeFeature::sampleSummary(SummaryStyle::Short)},
        {"failed", false, true, true, 334, SummaryStyle::KeyPoints, QString()},
        {"over", false, false, false, 6720, SummaryStyle::KeyPoints, QString()},
        {"no such state", false, false, false, 0, SummaryStyle::KeyPoints, QString()},
    };
    EXPECT_EQ(countCharacters(SummarizeFeature::sampleSummary(SummaryStyle::KeyPoints)), 243);
    EXPECT_EQ(countCharacters(SummarizeFeature::sampleSummary(SummaryStyle::Short)), 165);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        // The session is dropped so that session() below builds a new one, which reads the preview
        // name set in between. An existing session would keep the state of the case before.
        resetSession();
        previewState = QString::fromLatin1(c.state);
        SummarizeSession &s = session();
        EXPECT_EQ(s.textCharacters(), c.textCharacters);
        EXPECT_EQ(s.isRunning(), c.running);
        EXPECT_EQ(s.isFailed(), c.failed);
        EXPECT_EQ(s.style(), c.style);
        EXPECT_EQ(s.result(), c.result);
        EXPECT_EQ(s.detected(), c.textCharacters ? std::optional<QString>("ja") : std::nullopt);
        EXPECT_EQ(s.canSummarize(), c.canSummarize);
        // A preview that looks ready must ignore start() as well, so hasRun() stays false and the
        // request list is empty after all seven states.
        s.start();
        EXPECT_FALSE(s.hasRun());
    }
    EXPECT_TRUE(requests().isEmpty());
}

namespace {

// How one run ends, each on a stand-in started with its own script.
struct EndCase {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char *name;
    const char *script;
    bool userStops;
    // Covers the whole run and not the wait for one token: the timeout case has a token every 700
    // ms and still ends at 2,000 ms.
    int budgetMs;
    bool hasText;
    bool failed;
    // Absent when the run leaves no history record, as for the runs that end without text; end is
    // absent along with it.
    std::optional<ActivityEvent::Outcome> outcome;
    std::optional<SummarizeMeasurements::End> end;
};

class SummarizeEndTest : public SummarizeTest, public ::testing::WithParamInterface<EndCase> {};

} // namespace

TEST_P(SummarizeEndTest, EachEndGivesItsStageHistoryOutcomeAndMeasurements) {
    const EndCase &c = GetParam();
    const std::chrono::nanoseconds limit = std::chrono::milliseconds(c.budgetMs);
    budget = [limit](const LLMChatRequest &) { return limit; };
    write(QJsonDocument::fromJson(QByteArray(c.script)).object());
    attach();
    SummarizeSession &s = session();
    s.setText(kEnglish);
    s.start();
    if (c.userStops) {
        // Stopping has to wait for some text. A stop before the first token would leave an empty
        // result, and this case expects a partial one.
        ASSERT_TRUE(waitUntil([&] { return !s.result().isEmpty(); }, std::chrono::seconds(30)));
        s.stop();
    }
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(!s.result().isEmpty(), c.hasText) << s.result().toStdString();
    EXPECT_EQ(s.isFailed(), c.failed);
    EXPECT_EQ(s.resultStyle().has_value(), c.hasText);
    const QList<QUuid> tasks = storedTasks();
    if (!c.outcome) {
        EXPECT_TRUE(tasks.isEmpty());
        return;
    }
    ASSERT_EQ(tasks.size(), 1);
    const StoredRun run = stored(tasks.last());
    EXPECT_EQ(run.outcome(), c.outcome);
    EXPECT_EQ(run.output(), s.result());
    const std::optional<SummarizeMeasurements> m = run.measurements<SummarizeMeasurements>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->end, c.end);
    EXPECT_EQ(m->style, SummaryStyle::KeyPoints);
    EXPECT_EQ(m->languageChoice, SummaryLanguage::SameAsText);
    EXPECT_EQ(m->sourceLanguage, "en");
    EXPECT_EQ(m->outputLanguage, "en");
    EXPECT_EQ(m->resultCharacters, countCharacters(s.result()));
    EXPECT_EQ(m->textModel, "writer-q4.gguf");
    EXPECT_TRUE(m->firstTextMs.has_value());
}

// Whether text arrived decides the stage: the four cases with text do not fail, and of these
// finished is Completed while length, timeout and stop are Partial. The stall is silent for 5,000
// ms against a budget of 400, so it ends without text and counts as failed, like the HTTP error.
// In the timeout case three tokens at 700 ms need about 2,100 ms, just over the budget of 2,000,
// so some text is there when time runs out.
INSTANTIATE_TEST_SUITE_P(
    Ends, SummarizeEndTest,
    ::testing::Values(EndCase{"finished", R"({"reply":"- Launch in May."})", false, 60000, true, false,
                              ActivityEvent::Outcome::Completed, SummarizeMeasurements::End::Finished},
                      EndCase{"length", R"({"reply":"- Launch in","finishReason":"length"})", false, 60000, true, false,
                              ActivityEvent::Outcome::Partial, SummarizeMeasurements::End::Truncated},
                      EndCase{"stall", R"({"stallMs":5000})", false, 400, false, true, std::nullopt, std::nullopt},
                      EndCase{"timeout", R"({"tokens":["- First ","late ","later"],"tokenDelayMs":700})", false, 2000,
                              true, false, ActivityEvent::Outcome::Partial, SummarizeMeasurements::End::TimedOut},
                      EndCase{"errorBeforeText", R"({"httpStatus":500})", false, 60000, false, true, std::nullopt,
                              std::nullopt},
                      EndCase{"stop", R"({"tokens":["- One ","two ","three ","four"],"tokenDelayMs":400})", true, 60000,
                              true, false, ActivityEvent::Outcome::Partial, SummarizeMeasurements::End::Stopped}),
    [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });
