// The writing model's server at fault, met by the features as the composition root builds them:
// a plain reply that never ends, a text longer than the model's context, a server too busy to
// answer while the program quits. The stand-in server plays each fault from its script, given as
// a writing model file of the user's own ("-textModelFile").

#include "app/applifetime.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/standinmodels.h"
#include "app/standinoptions.h"
#include "app/standins.h"
#include "core/continuousclock.h"
#include "core/defaults.h"
#include "core/log.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationfeature.h"
#include "dictation/dictationmeasurements.h"
#include "history/historyfeed.h"
#include "library/storedruns.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/streamedreply.h"
#include "platform/fakeclipboard.h"
#include "platform/fakekeysender.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/speechhelperclient.h"
#include "speech/speechrecorder.h"
#include "support/mainthreadprobe.h"
#include "support/testsupport.h"
#include "support/turnprobe.h"
#include "text/countlabel.h"
#include "text/textcount.h"
#include "text/wordcount.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtext.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/texttool/texttoolresultpane.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatepanes.h"
#include "tools/translate/translatesession.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "tools/voicecompose/voicecomposemeasurements.h"
#include "tools/voicecompose/voicecomposepanestate.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "ui/resulttextview.h"
#include "ui/styledlabel.h"
#include "workspace/featureservices.h"
#include "workspace/textmodelreadiness.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

class AppServicesWritingModelTest : public ::testing::Test {
protected:
    // The program with the stand-in speech model, heard by the stand-in speech helper from a
    // microphone that speaks in bursts, and a writing model file whose script is the server's.
    std::unique_ptr<AppServices> build(QJsonObject script) {
        script.insert(QStringLiteral("recordTo"), record());
        const QString model = home.path() + QStringLiteral("/own/model.gguf");
        test::writeFile(model, QJsonDocument(script).toJson(QJsonDocument::Compact));
        test::placeStandInModels();
        defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-modelManifests"),
                               QLatin1String(StandIns::kModelSet), QStringLiteral("-textModelFile"), model});
        AppServices::Options options = test::standInOptions(home);
        options.llmLoadTimeout = 20s;
        AppPlatform platform = fakeAppPlatform();
        test::speakInBursts(static_cast<FakeCaptureSource &>(*platform.captureSource));
        auto services = std::make_unique<AppServices>(defaults, std::move(platform), options);
        test::run(services->libraryHandedOff());
        EXPECT_TRUE(test::waitUntil(
            [&] { return services->models().speech().state().kind == ModelStore::State::Kind::Ready; }, 60s));
        EXPECT_TRUE(services->featureServices().textModel->isReady());
        return services;
    }

    // What the stand-in server records: its requests, ends, crashes and flooded bytes.
    QString record() const { return home.path() + QStringLiteral("/server"); }
    QList<QByteArray> recorded(const char *suffix) const {
        const QByteArray text = QFile::exists(record() + QLatin1String(suffix))
                                    ? test::readFile(record() + QLatin1String(suffix)).trimmed()
                                    : QByteArray();
        return text.isEmpty() ? QList<QByteArray>() : text.split('\n');
    }

    // Records with Voice Compose in the format, speaking until the speech model has loaded, and
    // waits until the run has ended; afterStop runs once the recording has stopped.
    static void composeOnce(AppServices &services, ComposeFormat format, const std::function<void()> &afterStop = {}) {
        auto &source = static_cast<FakeCaptureSource &>(*services.platform().captureSource);
        VoiceComposeSession &session = services.feature<VoiceComposeFeature>()->session();
        session.setSpokenLanguage(QStringLiteral("en"));
        session.select(format);
        session.record();
        ASSERT_TRUE(test::waitUntil([&] { return session.phase() == VoiceComposeSession::Phase::Listening; }, 60s))
            << (session.failure() ? VoiceComposeSession::message(*session.failure()).toStdString() : std::string());
        ASSERT_TRUE(source.deliver(40000));
        ASSERT_TRUE(test::waitUntil([&] { return !services.recorder().isModelLoading(); }, 60s));
        services.recorder().stop();
        if (afterStop)
            afterStop();
        ASSERT_TRUE(test::waitUntil(
            [&] { return session.phase() == VoiceComposeSession::Phase::Idle && !services.isRecorderBusy(); }, 60s));
    }

    static void quit(AppServices &services) {
        EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services.lifetime()), 10s)).isEmpty());
    }

    test::TempHome home;
    Defaults defaults{QString()};
    LogCapture log;
};

// What the program may take off a flooding connection past a reply's bound: Qt's read-ahead of
// 1 MiB, and what the connection holds when we read again, drained in one go (a megabyte or two
// on a loaded machine).
constexpr qint64 kReadPastTheBound = (1 << 20) + (3 << 20);
constexpr qint64 kPlainReplyBound = 4 << 20;

// Whether a label on the page says the text (a short line may keep its last two words together).
bool pageSays(QWidget *page, const QString &text) {
    for (const StyledLabel *label : page->findChildren<StyledLabel *>()) {
        if (QString(label->text()).replace(QChar(0x00A0), u' ') == text)
            return true;
    }
    return false;
}

// The turns of the event loop: a zero timer times out once a turn.
class TurnCount {
public:
    TurnCount() {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { ++m_turns; });
        m_timer.start(0);
    }
    qint64 now() const { return m_turns; }

private:
    QTimer m_timer;
    qint64 m_turns = 0;
};

// Whether the page's result view set its text again whole during a run: from its first update
// (which replaces what the page showed before), every update and the run's end must keep the
// text shown and only add to it. A text set again is a document of new blocks, without the mark
// put on the first one.
class ResultViewChanges {
public:
    explicit ResultViewChanges(QWidget *page) : m_view(page->findChild<ResultTextView *>()) {
        EXPECT_NE(m_view, nullptr);
        if (!m_view)
            return;
        QObject::connect(m_view->document(), &QTextDocument::contentsChange, m_view, [this] {
            QTextBlock first = m_view->document()->firstBlock();
            if (m_streamed && !first.userData())
                m_rewrites.append(QStringLiteral("%1 characters%2")
                                      .arg(m_view->document()->characterCount() - 1)
                                      .arg(m_view->isStreaming() ? QStringLiteral(", streaming") : QString()));
            m_streamed = m_streamed || m_view->isStreaming();
            if (m_streamed && !first.userData())
                first.setUserData(new QTextBlockUserData);
        });
    }
    // Each time the text was set again whole: its length then.
    const QStringList &rewrites() const { return m_rewrites; }

private:
    ResultTextView *m_view;
    bool m_streamed = false;
    QStringList m_rewrites;
};

// The token limit of the server's latest streamed request.
LLMChatRequest latestStreamedRequest(const QList<QByteArray> &requests) {
    LLMChatRequest request;
    for (const QByteArray &line : requests) {
        const QJsonObject body = QJsonDocument::fromJson(line).object();
        if (body.value(QStringLiteral("stream")).toBool() && body.contains(QStringLiteral("max_tokens")))
            request.maxTokens = body.value(QStringLiteral("max_tokens")).toInteger();
    }
    return request;
}

} // namespace

// A server that never ends its plain reply: the cleanup reads it only up to a bound far above any
// real answer, drops the connection there (not when its time budget runs out, which at the speed
// of a loopback flood is hundreds of megabytes later) and fails, so Dictation pastes the raw
// transcript and Voice Compose writes from it, as after any failed cleanup. Each flood arrives
// while the program is busy, and the program takes no more of it off the connection than the
// bound and Qt's read-ahead.
TEST_F(AppServicesWritingModelTest, AReplyThatNeverEndsIsDroppedAndTheRawTranscriptIsUsed) {
    auto services = build({{"plainFlood", true}});

    auto &keys = static_cast<FakeKeySender &>(*services->platform().keySender);
    auto &board = static_cast<FakeClipboard &>(*services->platform().clipboard);
    QList<QByteArray> pasted;
    keys.onPress = [&board, &pasted] {
        QTimer::singleShot(10ms, [&board, &pasted] { pasted.append(board.paste().value_or(QByteArray())); });
    };
    auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
    DictationCoordinator &dictation = services->feature<DictationFeature>()->coordinator();
    dictation.toggle();
    ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }, 60s))
        << dictation.failureText().value_or(QString()).toStdString();
    ASSERT_TRUE(source.deliver(40000));
    ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }, 60s));
    // The cleanup's request has reached the server, which floods its answer from then on, while
    // the main thread is busy for a while and takes no events (held here on purpose).
    const auto busyOnceFlooded = [this](int request) {
        return [this, request] {
            EXPECT_TRUE(test::waitUntil([&] { return recorded(".requests").size() == request; }, 120s));
            std::this_thread::sleep_for(2s);
        };
    };
    QList<qint64> readOfFloods;
    qint64 before = test::bytesReadByNetworkThreads();
    dictation.toggle();
    busyOnceFlooded(1)();
    ASSERT_TRUE(test::waitUntil([&] { return dictation.completed() && !services->isRecorderBusy(); }, 120s))
        << dictation.failureText().value_or(QString()).toStdString();
    EXPECT_TRUE(dictation.cleanupSkipped());
    EXPECT_FALSE(dictation.failure().has_value());
    const QString text = dictation.latestText().value_or(QString());
    ASSERT_FALSE(text.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !pasted.isEmpty(); }));
    EXPECT_TRUE(pasted.first().startsWith(text.toUtf8())) << pasted.first().toStdString();
    const test::StoredRun dictated = test::onlyStoredRun(*services->library(), QStringLiteral("dictation"));
    EXPECT_EQ(dictated.output(), text);
    const std::optional<DictationMeasurements> measured = dictated.measurements<DictationMeasurements>();
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->cleanup, DictationMeasurements::Cleanup::Skipped);
    readOfFloods.append(test::bytesReadByNetworkThreads() - before);

    // Voice Compose's clean text is its cleanup's reply, or the transcript when that failed.
    before = test::bytesReadByNetworkThreads();
    composeOnce(*services, ComposeFormat::CleanText, busyOnceFlooded(2));
    readOfFloods.append(test::bytesReadByNetworkThreads() - before);
    VoiceComposeSession &session = services->feature<VoiceComposeFeature>()->session();
    EXPECT_FALSE(session.failure().has_value());
    EXPECT_FALSE(session.result().isEmpty());
    EXPECT_EQ(session.measurements().cleanup, VoiceComposeMeasurements::Cleanup::Skipped);

    // Each flood was cut off where it was read: the server noted the cut once its next write
    // failed, and the program took the bound off the connection and no more than Qt's read-ahead
    // and what the connection held besides.
    ASSERT_TRUE(test::waitUntil([&] { return recorded(".sent").size() == 2; }));
    for (const qint64 read : readOfFloods) {
        std::printf("flood read by the program: %lld bytes\n", read);
        EXPECT_GT(read, kPlainReplyBound);
        EXPECT_LE(read, kPlainReplyBound + kReadPastTheBound);
    }
    EXPECT_EQ(log.messages(QStringLiteral("llm"))
                  .filter(QRegularExpression(QStringLiteral("^LLM reply dropped after ")))
                  .size(),
              2);
    quit(*services);
}

// A server that streams valid pieces of a translation without end: the run is not left to go on
// until its time budget (a minute for this text, every piece put on the page meanwhile) but is
// dropped once the reply is far longer than any of the request's most tokens could be, even when
// the program is busy as the stream starts. The run ends failed, the page keeps the text that
// came and says that the translation stopped partway.
TEST_F(AppServicesWritingModelTest, ATranslationThatNeverEndsIsCutAtItsBound) {
    // A paragraph of Japanese a piece, as a page shows a long translation.
    const QString piece =
        QString::fromUtf8("\u304a\u306f\u3088\u3046\u3054\u3056\u3044\u307e\u3059\u3002").repeated(540) + u'\n';
    auto services = build({{"tokens", QJsonArray{piece}}, {"endlessPieces", true}});
    QWidget window;
    TranslateSession &session = services->feature<TranslateFeature>()->session();
    QWidget *page = services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Translate), &window);
    ASSERT_NE(page, nullptr);
    session.setText(QStringLiteral("Good morning, everyone. ").repeated(25));
    ASSERT_TRUE(session.canStart());
    const qint64 before = test::bytesReadByNetworkThreads();
    session.start();
    // The request has reached the server, which streams from then on, while the main thread is
    // busy for a while and takes no events (held here on purpose).
    ASSERT_TRUE(test::waitUntil([&] { return recorded(".requests").size() == 1; }, 60s));
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 120s));

    // What the program took off the connection meanwhile is held by Qt's read-ahead bound.
    const qint64 read = test::bytesReadByNetworkThreads() - before;
    std::printf("endless stream read by the program: %lld bytes\n", read);
    EXPECT_LE(read, kPlainReplyBound + kReadPastTheBound);
    // 600 characters ask for 856 tokens, which hold 14,720 characters at most: the third piece
    // passes that.
    LLMChatRequest asked;
    asked.maxTokens = 600 + 256;
    ASSERT_EQ(StreamedReply::maxCharacters(asked), 14720);
    EXPECT_EQ(log.messages(QStringLiteral("llm"))
                  .filter(QStringLiteral("LLM reply cut after 2 pieces, 10802 chars: longer than any answer"))
                  .size(),
              1)
        << log.messages(QStringLiteral("llm")).join(u'\n').toStdString();
    // Ended by the bound as a failed run, not by its time budget.
    EXPECT_EQ(log.messages(QStringLiteral("translate"))
                  .filter(QRegularExpression(QStringLiteral("^Translate finished: failed \\(failed\\(\"%1\"\\)\\), ")
                                                 .arg(QLatin1String(StreamedReply::kPastAnyAnswer))))
                  .size(),
              1)
        << log.messages(QStringLiteral("translate")).join(u'\n').toStdString();
    EXPECT_TRUE(session.isCut());
    EXPECT_TRUE(session.isCutPastAnyAnswer());
    EXPECT_FALSE(session.isFailed());
    EXPECT_EQ(session.result(), piece.repeated(2).trimmed());
    EXPECT_TRUE(pageSays(page, TextToolResultPane::pastAnyAnswerText()));
    EXPECT_FALSE(pageSays(page, QStringLiteral("The translation stopped partway through.")));
    quit(*services);
}

// llama-server refuses a text longer than the model's context (HTTP 400, an
// "exceed_context_size_error"): every writing tool says the text is too long for the model and
// what to do, rather than to try again, and the log has the status and the server's words.
// The stand-in's context is small enough that any request of Voice Compose and Proofread
// exceeds it, and Translate and Summarize are given 5,000 emoji, as many as their pages take.
TEST_F(AppServicesWritingModelTest, ATextTooLongForTheModelIsSaidOnEveryWritingToolsPage) {
    auto services = build({{"contextTokens", 1000}});
    QWidget window;
    const QString emoji = QString::fromUtf8("\U0001F600").repeated(5000);

    for (TextToolSession *session : std::initializer_list<TextToolSession *>{
             &services->feature<TranslateFeature>()->session(), &services->feature<SummarizeFeature>()->session()}) {
        SCOPED_TRACE(session->description().tool.toStdString());
        QWidget *page = services->pages().createPage(
            WorkspacePage::tool(session->description().tool == QStringLiteral("translate") ? WorkspaceTool::Translate
                                                                                           : WorkspaceTool::Summarize),
            &window);
        ASSERT_NE(page, nullptr);
        session->setText(emoji);
        ASSERT_TRUE(session->canStart());
        session->start();
        ASSERT_TRUE(test::waitUntil([&] { return !session->isRunning(); }, 60s));
        EXPECT_TRUE(session->isFailed());
        EXPECT_TRUE(session->isTooLong());
        EXPECT_TRUE(pageSays(page, TextToolResultPane::tooLongText()));
    }

    ProofreadSession &proofread = services->feature<ProofreadFeature>()->session();
    QWidget *proofreadPage = services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Proofread), &window);
    ASSERT_NE(proofreadPage, nullptr);
    test::run(proofread.receive(QStringLiteral("This sentence has a a mistake."), true));
    ASSERT_TRUE(test::waitUntil([&] { return proofread.phase() == ProofreadSession::Phase::Done; }, 60s));
    EXPECT_EQ(proofread.checkEnd(), ProofreadCheckEnd::Partial);
    EXPECT_TRUE(pageSays(proofreadPage, ProofreadText::partsTooLong()));
    EXPECT_TRUE(pageSays(proofreadPage, ProofreadText::splitToRetry()));

    composeOnce(*services, ComposeFormat::Email);
    VoiceComposeSession &compose = services->feature<VoiceComposeFeature>()->session();
    EXPECT_EQ(compose.failure(), VoiceComposeSession::Failure::TooLong);
    QWidget *composePage = services->pages().createPage(WorkspacePage::tool(WorkspaceTool::VoiceCompose), &window);
    ASSERT_NE(composePage, nullptr);
    EXPECT_TRUE(pageSays(composePage, VoiceComposeSession::message(VoiceComposeSession::Failure::TooLong)));

    // Translate, Summarize, Proofread's chunk, Voice Compose's cleanup and its compose.
    const QStringList said = log.messages(QStringLiteral("llm"))
                                 .filter(QRegularExpression(QStringLiteral(
                                     "^LLM server error: status 400, request \\(\\d+ tokens\\) exceeds the "
                                     "available context size \\(1000 tokens\\), try increasing it$")));
    EXPECT_EQ(said.size(), 5) << log.messages(QStringLiteral("llm")).join(u'\n').toStdString();
    quit(*services);
}

// A server busy with a chat may answer its metrics only once it is done (llama-server's main
// loop takes a metrics request up between its steps of work, which on a loaded machine take
// seconds). The quit during a run waits for that answer instead of closing the server's input
// under a chat it still works on (the crash), and Translate keeps the words so far.
TEST_F(AppServicesWritingModelTest, AQuitWaitsForAServerTooBusyToAnswerBeforeClosingItsInput) {
    // The next piece comes 2.5 s after the first: only then does the server notice that the run
    // was cancelled, and only then does it answer its metrics.
    auto services = build({{"tokenDelayMs", 2500}, {"crashIfStoppedBusy", true}, {"metricsWaitForIdle", true}});
    TranslateSession &session = services->feature<TranslateFeature>()->session();
    session.setText(QStringLiteral("The plan is simple and clear, and it is written down."));
    std::optional<QCoro::Task<QStringList>> quitting;
    AppServices *running = services.get();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&session, &TextToolSession::resultChanged, &session, [&, connection] {
        if (session.isRunning() && !session.result().isEmpty()) {
            QObject::disconnect(*connection);
            QMetaObject::invokeMethod(
                &session,
                [&quitting, running] {
                    quitting.emplace(AppLifetime::runSteps(AppLifetime::quitSteps(running->lifetime()), 10s));
                },
                Qt::QueuedConnection);
        }
    });
    session.start();
    ASSERT_TRUE(test::waitUntil([&] { return quitting.has_value(); }, 60s));
    EXPECT_TRUE(test::run(std::move(*quitting)).isEmpty());
    EXPECT_EQ(services->llm().server().processId(), 0);
    EXPECT_EQ(recorded(".crashes"), QList<QByteArray>());
    EXPECT_EQ(recorded(".aborts").size(), 1);
    EXPECT_FALSE(session.result().isEmpty());
    ASSERT_TRUE(session.taskId());
    EXPECT_EQ(test::storedRun(*services->library(), *session.taskId()).outcome(), ActivityEvent::Outcome::Partial);
}

// A model caught in a loop streams one word a piece without end, far faster than a page could
// lay each one out. Every page such a stream reaches keeps answering all through it (a timer on
// the main thread never waits behind 100 ms of its work), shows the words as they come, and Stop ends the run at
// once, keeping what came.
// A model caught in a loop streams a word a piece. The page shows more and more of it, at most
// one update a turn of the event loop, each taking in only what came since the one before, and
// Stop ends the run within a few turns, its stream let go of. (How long each turn takes is the
// benchmarks' to measure, on the Release program: scripts/bench.sh.)
TEST_F(AppServicesWritingModelTest, AnEndlessStreamOfWordsNeverHoldsTheWindowAndStopActsDuringIt) {
    // A word every 20 ms, as long as the client reads: Stop comes long before any bound.
    auto services =
        build({{"tokens", QJsonArray{QStringLiteral("word ")}}, {"endlessPieces", true}, {"tokenDelayMs", 20}});
    TranslateSession &translate = services->feature<TranslateFeature>()->session();
    SummarizeSession &summarize = services->feature<SummarizeFeature>()->session();
    ProofreadSession &proofread = services->feature<ProofreadFeature>()->session();
    VoiceComposeSession &compose = services->feature<VoiceComposeFeature>()->session();
    auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
    const auto textToolStarts = [](TextToolSession &session) {
        return [&session] {
            session.setText(QStringLiteral("The plan is simple and clear, and it is written down. ").repeated(4));
            ASSERT_TRUE(session.canStart());
            session.start();
        };
    };
    const auto textToolResult = [](TextToolSession &session) {
        return [&session](const std::function<void()> &changed) {
            return QObject::connect(&session, &TextToolSession::resultChanged, changed);
        };
    };
    struct Case {
        const char *name;
        WorkspaceTool tool;
        std::function<void()> start;
        std::function<bool()> running;
        std::function<void()> stop;
        std::function<QString()> shown; // what the page shows of the reply; none for Proofread
        // Calls back at each change of what the page shows.
        std::function<QMetaObject::Connection(const std::function<void()> &)> onShownChange;
        std::function<void()> stopped; // how the page ended the run
    };
    const std::vector<Case> cases{
        {"Translate", WorkspaceTool::Translate, textToolStarts(translate), [&] { return translate.isRunning(); },
         [&] { translate.stop(); }, [&] { return translate.result(); }, textToolResult(translate),
         [&] {
             EXPECT_FALSE(translate.isCut());
             EXPECT_FALSE(translate.isFailed());
         }},
        {"Summarize", WorkspaceTool::Summarize, textToolStarts(summarize), [&] { return summarize.isRunning(); },
         [&] { summarize.stop(); }, [&] { return summarize.result(); }, textToolResult(summarize),
         [&] {
             EXPECT_FALSE(summarize.isCut());
             EXPECT_FALSE(summarize.isFailed());
         }},
        {"Proofread",
         WorkspaceTool::Proofread,
         [&] { test::run(proofread.receive(QStringLiteral("This sentence has a a mistake. ").repeated(8), true)); },
         [&] { return proofread.phase() == ProofreadSession::Phase::Checking; },
         [&] { proofread.stop(); },
         {},
         {},
         [&] { EXPECT_EQ(proofread.checkEnd(), ProofreadCheckEnd::Stopped); }},
        {"Voice Compose", WorkspaceTool::VoiceCompose,
         [&] {
             compose.setSpokenLanguage(QStringLiteral("en"));
             compose.select(ComposeFormat::Email);
             compose.record();
             ASSERT_TRUE(
                 test::waitUntil([&] { return compose.phase() == VoiceComposeSession::Phase::Listening; }, 60s));
             ASSERT_TRUE(source.deliver(40000));
             ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }, 60s));
             services->recorder().stop();
         },
         [&] { return compose.phase() != VoiceComposeSession::Phase::Idle || services->isRecorderBusy(); },
         [&] { compose.stopWriting(); }, [&] { return compose.result(); },
         [&](const std::function<void()> &changed) {
             auto last = std::make_shared<QString>(compose.result());
             return QObject::connect(&compose, &VoiceComposeSession::changed, [&compose, last, changed] {
                 if (compose.result() != *last) {
                     *last = compose.result();
                     changed();
                 }
             });
         },
         [&] { EXPECT_FALSE(compose.failure().has_value()); }},
    };
    const auto streamed = [this] {
        const QList<QByteArray> requests = recorded(".requests");
        return qsizetype(std::count_if(requests.begin(), requests.end(), [](const QByteArray &request) {
            return request.contains(QByteArrayLiteral("\"stream\":true"));
        }));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(1000, 700);
        QWidget *page = services->pages().createPage(WorkspacePage::tool(c.tool), &window);
        ASSERT_NE(page, nullptr);
        page->resize(window.size());
        window.show();
        const qsizetype streamsBefore = streamed();
        const qsizetype endsBefore = recorded(".sent").size();
        test::MainThreadProbe probe;
        TurnCount turns;
        std::optional<ResultViewChanges> changes;
        if (c.shown)
            changes.emplace(page);
        QList<qint64> updateTurns;
        QMetaObject::Connection watching;
        if (c.onShownChange)
            watching = c.onShownChange([&] { updateTurns.append(turns.now()); });
        const qint64 readBefore = test::bytesReadByNetworkThreads();
        c.start();
        ASSERT_TRUE(test::waitUntil([&] { return streamed() > streamsBefore; }, 120s));
        // Some of the flood: the page shows more and more of it meanwhile (Proofread shows nothing
        // of it; some thirty words of it have been read).
        qsizetype shownWords = 0;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                if (c.shown)
                    shownWords = std::max(shownWords, c.shown().count(QStringLiteral("word")));
                return !c.running() ||
                       (c.shown ? shownWords >= 50 : test::bytesReadByNetworkThreads() - readBefore > (4 << 10));
            },
            120s));
        ASSERT_TRUE(c.running()) << "the flood ended the run before Stop";
        const qint64 stoppedAt = turns.now();
        const auto stopped = ContinuousClock::now();
        c.stop();
        ASSERT_TRUE(test::waitUntil([&] { return !c.running(); }, 60s));
        const auto stopTook = std::chrono::duration_cast<std::chrono::milliseconds>(ContinuousClock::now() - stopped);
        QObject::disconnect(watching);
        std::printf("%s: most main-thread work between two turns %lld ms, %lld words shown, Stop took %lld ms, "
                    "%lld updates\n",
                    c.name, qint64(probe.longestWork().count()), qint64(shownWords), qint64(stopTook.count()),
                    qint64(updateTurns.size()));
        c.stopped();
        if (c.shown) {
            EXPECT_TRUE(c.shown().startsWith(QStringLiteral("word word word")));
            // At most one update a turn.
            EXPECT_EQ(std::adjacent_find(updateTurns.begin(), updateTurns.end()), updateTurns.end())
                << "two updates in one turn";
            EXPECT_GT(updateTurns.size(), 1);
            // Stop acts within a few turns: what the page shows changes no more after them.
            const auto late = std::count_if(updateTurns.begin(), updateTurns.end(),
                                            [&](qint64 turn) { return turn > stoppedAt + 3; });
            EXPECT_EQ(late, 0) << "updates more than three turns after Stop";
            // Every update, the run's end as well, took in only the words that came since the one
            // before, never the whole text again.
            EXPECT_EQ(changes->rewrites(), QStringList());
        }
        // The stream was let go of: the stand-in notes what it sent once its client has gone.
        ASSERT_TRUE(test::waitUntil([&] { return recorded(".sent").size() > endsBefore; }));
    }
    quit(*services);
}

// A model caught in a loop streams on without end, a word a piece or 2,400 characters a piece: the
// run is cut where no answer to its request reaches (a piece past its token limit, or sixteen
// characters a token), every writing page says so above the text it kept, and History keeps that
// same text.
TEST_F(AppServicesWritingModelTest, AnEndlessStreamIsCutWhereNoAnswerReachesAndEveryPageSaysSo) {
    const QString wide = QStringLiteral("wide ").repeated(480);
    for (const QString &piece : {QStringLiteral("word "), wide}) {
        SCOPED_TRACE(piece.size());
        auto services = build({{"tokens", QJsonArray{piece}}, {"endlessPieces", true}});
        TranslateSession &translate = services->feature<TranslateFeature>()->session();
        SummarizeSession &summarize = services->feature<SummarizeFeature>()->session();
        VoiceComposeSession &compose = services->feature<VoiceComposeFeature>()->session();
        ProofreadSession &proofread = services->feature<ProofreadFeature>()->session();
        // What a run to the bound keeps of the flood.
        const auto kept = [&](const LLMChatRequest &request) {
            const qint64 pieces =
                std::min(StreamedReply::maxPieces(request), StreamedReply::maxCharacters(request) / piece.size());
            return piece.repeated(pieces).trimmed();
        };
        // A text of its own for each flood: a run of the same text would be an attempt on its task.
        const QString text =
            QStringLiteral("The plan is simple and clear, and it is written down in %1 pieces. ").arg(piece.size());
        const auto textTool = [&text](TextToolSession &session) {
            return [&session, &text] {
                session.setText(text.repeated(4));
                ASSERT_TRUE(session.canStart());
                session.start();
                ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 240s));
                EXPECT_TRUE(session.isCut());
                EXPECT_TRUE(session.isCutPastAnyAnswer());
            };
        };
        struct Case {
            const char *name;
            WorkspaceTool tool;
            QString key;
            std::function<void()> run;
            std::function<QString()> shown;
            QString note;
            // The result's length as the page's count measures it.
            std::function<TextLength()> length;
            // Makes the page read the session again around the same result.
            std::function<void()> readAgain;
        };
        const std::vector<Case> cases{
            {"Translate", WorkspaceTool::Translate, QStringLiteral("translate"), textTool(translate),
             [&] { return translate.result(); }, TextToolResultPane::pastAnyAnswerText(),
             [&] {
                 return TextLength{false, countWords(translate.result(), TranslatePanes::countLanguage(translate))};
             },
             [&] { translate.setText(translate.text() + QStringLiteral(" And then some.")); }},
            {"Summarize", WorkspaceTool::Summarize, QStringLiteral("summarize"), textTool(summarize),
             [&] { return summarize.result(); }, TextToolResultPane::pastAnyAnswerText(),
             [&] { return measureLength(summarize.result(), std::nullopt); },
             [&] { summarize.setText(summarize.text() + QStringLiteral(" And then some.")); }},
            {"Voice Compose", WorkspaceTool::VoiceCompose, QStringLiteral("voiceCompose"),
             [&] {
                 composeOnce(*services, ComposeFormat::Email);
                 EXPECT_TRUE(compose.isCutPastAnyAnswer());
             },
             [&] { return compose.result(); }, VoiceComposePaneState::pastAnyAnswerNote(),
             [&] {
                 const VoiceComposePaneState state = VoiceComposePaneState::of(compose);
                 return VoiceComposePaneState::measureWords(state.result, state.resultLanguage);
             },
             [&] { emit compose.changed(); }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            QWidget window;
            window.resize(1000, 700);
            QWidget *page = services->pages().createPage(WorkspacePage::tool(c.tool), &window);
            ASSERT_NE(page, nullptr);
            page->resize(window.size());
            window.show();
            ResultViewChanges changes(page);
            // The page's count of its result (the page shows the result the session kept from
            // the flood before, if any, and counted it as it came).
            const QList<TextCount *> counts = page->findChildren<TextCount *>();
            ASSERT_EQ(counts.size(), 1);
            const TextCount &count = *counts.first();
            const int measuredBefore = count.measured();
            test::TurnProbe measuring([&] { return count.measuredHere(); });
            c.run();
            const LLMChatRequest request = latestStreamedRequest(recorded(".requests"));
            ASSERT_TRUE(request.maxTokens);
            EXPECT_EQ(c.shown(), kept(request));
            EXPECT_TRUE(pageSays(page, c.note));
            EXPECT_EQ(changes.rewrites(), QStringList());
            // The page counted the result once, at the run's end, never as it streamed, nor again
            // as it read the session around the same result; no turn counted a long text.
            c.readAgain();
            EXPECT_TRUE(test::waitUntil([&] { return pageSays(page, countLabel(c.length())); }));
            c.readAgain();
            EXPECT_EQ(count.measured(), measuredBefore + 1);
            EXPECT_LE(measuring.mostInATurn(), TextCount::kCountedAtOnce);
            // History keeps what the page shows (its newest run: the Library is the one of the
            // pieces before).
            const QList<QUuid> tasks = test::storedTasks(*services->library(), c.key);
            ASSERT_FALSE(tasks.isEmpty());
            const test::StoredRun stored = test::storedRun(*services->library(), tasks.last());
            EXPECT_EQ(stored.output(), c.shown());
            EXPECT_EQ(stored.outcome(), ActivityEvent::Outcome::Failed);
        }
        // Proofread shows nothing of a reply: the chunk cut is one that couldn't be checked.
        QWidget window;
        QWidget *proofreadPage = services->pages().createPage(WorkspacePage::tool(WorkspaceTool::Proofread), &window);
        ASSERT_NE(proofreadPage, nullptr);
        test::run(proofread.receive(QStringLiteral("This sentence has a a mistake."), true));
        ASSERT_TRUE(test::waitUntil([&] { return proofread.phase() == ProofreadSession::Phase::Done; }, 120s));
        EXPECT_EQ(proofread.checkEnd(), ProofreadCheckEnd::Partial);
        // Translate, Summarize, Voice Compose's compose and Proofread's chunk, each cut at its bound.
        EXPECT_EQ(log.messages(QStringLiteral("llm")).filter(QStringLiteral("longer than any answer")).size(), 4)
            << log.messages(QStringLiteral("llm")).join(u'\n').toStdString();
        log.clear();
        quit(*services);
    }
}
