// The writing tools and Dictation's cleanup as the composition root builds them, on a real
// llama-server with a tiny writing model of the user's own ("-textModelFile"), whose greedy reply
// is fixed: each run gets that reply, and History records it; and a quit in the middle of a reply
// of a second tiny model, whose reply never ends by itself. Not part of the regular run:
// scripts/test-llm-server.sh builds the server, writes the models and runs this with their paths
// in VELMORA_LLM_SERVER, VELMORA_TINY_MODEL and VELMORA_TINY_ENDLESS_MODEL.

#include "app/applifetime.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/standinmodels.h"
#include "app/standinoptions.h"
#include "app/standins.h"
#include "core/defaults.h"
#include "core/log.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationdelivery.h"
#include "dictation/dictationfeature.h"
#include "library/storedruns.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "platform/fakeclipboard.h"
#include "platform/fakekeysender.h"
#include "speech/fakecapturesource.h"
#include "speech/recordersetup.h"
#include "speech/speechhelperclient.h"
#include "speech/speechrecorder.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatesession.h"
#include "workspace/featureservices.h"
#include "workspace/textmodelreadiness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Dictation's coordinator, reached as the program reaches it: through its feature.
DictationCoordinator &dictationOf(AppServices &services) {
    return services.feature<DictationFeature>()->coordinator();
}

// The tiny model's reply to every chat.
const QString kTinyReply = QStringLiteral("Tiny model reply.");

class AppServicesRealServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = QString::fromLocal8Bit(qgetenv("VELMORA_LLM_SERVER"));
        model = QString::fromLocal8Bit(qgetenv("VELMORA_TINY_MODEL"));
        if (server.isEmpty() || model.isEmpty())
            GTEST_FAIL() << "VELMORA_LLM_SERVER and VELMORA_TINY_MODEL name the server and the tiny model";
        // The program leaves the thread count to the server, one per core. On a machine busy with
        // other work every step of the model then waits until all of them have been scheduled:
        // a reply of five tokens from the tiny model takes several seconds and a tool's budget
        // runs out. The server is started with two threads, through a script that adds them.
        const QString capped = home.path() + QStringLiteral("/llama-server");
        test::writeFile(capped, QStringLiteral("#!/bin/sh\nexec '%1' \"$@\" --threads 2\n").arg(server).toUtf8());
        ASSERT_TRUE(QFile::setPermissions(capped, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        server = capped;
    }

    // The program as launched with the real server and a tiny model (the fixed reply's unless
    // named); the speech model is the stand-in one, heard by the stand-in speech helper, and the
    // microphone speaks in bursts.
    std::unique_ptr<AppServices> build(const QString &writingModel = {}) {
        test::placeStandInModels();
        defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-modelManifests"),
                               QLatin1String(StandIns::kModelSet), QStringLiteral("-textModelFile"),
                               writingModel.isEmpty() ? model : writingModel});
        AppServices::Options options = test::standInOptions(home);
        options.llmServerPath = server;
        options.llmLoadTimeout = 60s;
        AppPlatform platform = fakeAppPlatform();
        test::speakInBursts(static_cast<FakeCaptureSource &>(*platform.captureSource));
        auto services = std::make_unique<AppServices>(defaults, std::move(platform), options);
        test::run(services->libraryHandedOff());
        return services;
    }

    static std::optional<QString> recorded(AppServices &services, const QUuid &id) {
        return test::storedRun(*services.library(), id).output();
    }

    test::TempHome home;
    Defaults defaults{QString()};
    QString server, model;
};

} // namespace

TEST_F(AppServicesRealServerTest, TranslateCleanupAndProofreadRecordTheModelsReply) {
    // xcb on the private Xvfb of the X11 tests' entry, offscreen where there is none.
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    auto services = build();
    ASSERT_TRUE(test::waitUntil(
        [&] { return services->models().speech().state().kind == ModelStore::State::Kind::Ready; }, 60s));
    ASSERT_TRUE(services->featureServices().textModel->isReady());

    {
        SCOPED_TRACE("translate");
        TranslateSession &session = services->feature<TranslateFeature>()->session();
        session.setText(QStringLiteral("Bonjour tout le monde, le lancement est reporté."));
        session.start();
        ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning() && session.taskId(); }, 120s));
        EXPECT_EQ(session.result(), kTinyReply);
        EXPECT_FALSE(session.isCut());
        EXPECT_EQ(recorded(*services, *session.taskId()), kTinyReply);
    }
    {
        // The model's text differs from the checked one in a single word: that is the one
        // suggestion, and accepting it makes the page's text the reply, as History records.
        SCOPED_TRACE("proofread");
        ProofreadSession &session = services->feature<ProofreadFeature>()->session();
        test::run(session.receive(QStringLiteral("Tiny modle reply."), true));
        ASSERT_TRUE(test::waitUntil([&] { return session.phase() == ProofreadSession::Phase::Done; }, 120s));
        ASSERT_EQ(session.suggestions().size(), 1);
        EXPECT_EQ(session.suggestions()[0].original, QStringLiteral("modle"));
        EXPECT_EQ(session.suggestions()[0].replacement, QStringLiteral("model"));
        ASSERT_TRUE(test::waitUntil([&] { return session.taskId().has_value(); }));
        session.accept(session.suggestions()[0].id);
        EXPECT_EQ(session.text(), kTinyReply);
        test::run(session.history()->flushAndWait());
        EXPECT_EQ(recorded(*services, *session.taskId()), kTinyReply);
    }
    {
        // A dictation whose transcript the stand-in speech helper makes up from the tone: the
        // cleanup's reply is what is pasted and recorded.
        SCOPED_TRACE("dictation");
        auto &source = static_cast<FakeCaptureSource &>(*services->platform().captureSource);
        // The focused program pastes when the chord comes, as a text field does.
        auto &keys = static_cast<FakeKeySender &>(*services->platform().keySender);
        auto &board = static_cast<FakeClipboard &>(*services->platform().clipboard);
        QList<QByteArray> pasted;
        keys.onPress = [&board, &pasted] {
            QTimer::singleShot(10ms, [&board, &pasted] { pasted.append(board.paste().value_or(QByteArray())); });
        };
        DictationCoordinator &dictation = dictationOf(*services);
        dictation.toggle();
        ASSERT_TRUE(test::waitUntil([&] { return dictation.state() == DictationCoordinator::State::Recording; }, 60s))
            << dictation.failureText().value_or(QString()).toStdString();
        ASSERT_TRUE(source.deliver(40000));
        ASSERT_TRUE(test::waitUntil([&] { return !services->recorder().isModelLoading(); }, 60s));
        dictation.toggle();
        ASSERT_TRUE(test::waitUntil([&] { return dictation.completed() && !services->isRecorderBusy(); }, 120s))
            << dictation.failureText().value_or(QString()).toStdString();
        EXPECT_FALSE(dictation.cleanupSkipped());
        EXPECT_EQ(dictation.latestText(), kTinyReply);
        EXPECT_FALSE(dictation.failure().has_value());
        // Pasted once, with the space that lets the next dictation follow on.
        EXPECT_EQ(pasted, QList<QByteArray>{DictationDelivery::pasteText(kTinyReply).toUtf8()});
        const test::StoredRun run = test::onlyStoredRun(*services->library(), QStringLiteral("dictation"));
        EXPECT_EQ(run.output(), kTinyReply);
    }
    EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services->lifetime()), 30s)).isEmpty());
    EXPECT_EQ(services->llm().server().processId(), 0);
}

namespace {

// Where a crash of a process running in folder would leave its core file, and the name it begins
// with; none when the system hands cores to a program (a pipe) instead of writing them.
std::optional<std::pair<QString, QString>> coreFiles(const QString &folder) {
    QFile file(QStringLiteral("/proc/sys/kernel/core_pattern"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString pattern = QString::fromLocal8Bit(file.readAll()).trimmed();
    if (pattern.startsWith(QLatin1Char('|')))
        return std::nullopt;
    const QFileInfo where(QDir(folder), pattern.isEmpty() ? QStringLiteral("core") : pattern);
    return std::pair{where.absolutePath(), where.fileName().section(QLatin1Char('%'), 0, 0)};
}

QStringList filesStartingWith(const std::pair<QString, QString> &place) {
    return QDir(place.first).entryList({place.second + QLatin1Char('*')}, QDir::Files);
}

} // namespace

// A quit while a reply streams in (the case that crashed llama-server, leaving core files), at
// two moments: while the server still reads the request's long prompt (when it may not answer
// whether it is busy for seconds), and once the reply's first words have come. Each is a launch
// of its own over the same Library. The run stops and, when it wrote something, is kept in
// History as cut; the server lets go and leaves when its input closes (or is killed after the
// wait), never crashing and never leaving a core file; the quit ends in time.
TEST_F(AppServicesRealServerTest, AQuitDuringAStreamedReplyKeepsTheCutRunAndNeverCrashesTheServer) {
    const QString endless = QString::fromLocal8Bit(qgetenv("VELMORA_TINY_ENDLESS_MODEL"));
    ASSERT_FALSE(endless.isEmpty()) << "VELMORA_TINY_ENDLESS_MODEL names the tiny model whose reply never ends";
    const auto cores = coreFiles(QDir::currentPath());
    std::printf("core pattern: %s\n",
                cores ? qPrintable(cores->first + QLatin1Char('/') + cores->second + QLatin1Char('*'))
                      : "a program's (pipe)");
    const QStringList coresBefore = cores ? filesStartingWith(*cores) : QStringList();

    enum class Moment { ReadingThePrompt, WritingTheReply };
    for (const Moment moment : {Moment::ReadingThePrompt, Moment::WritingTheReply}) {
        const bool writing = moment == Moment::WritingTheReply;
        SCOPED_TRACE(writing ? "writing the reply" : "reading the prompt");
        LogCapture log;
        auto services = build(endless);
        TranslateSession &session = services->feature<TranslateFeature>()->session();
        // A long text: the server reads it for seconds, and its token limit lets the endless
        // reply stream for thousands of tokens.
        session.setText(QStringLiteral("Le lancement est report\u00e9 \u00e0 la semaine prochaine. ").repeated(60));
        std::optional<QCoro::Task<QStringList>> quitting;
        AppServices *running = services.get();
        // In an event of its own, as a quit from the menu comes.
        const auto quitSoon = [&quitting, running, &session] {
            QMetaObject::invokeMethod(
                &session,
                [&quitting, running] {
                    quitting.emplace(AppLifetime::runSteps(AppLifetime::quitSteps(running->lifetime()), 30s));
                },
                Qt::QueuedConnection);
        };
        auto connection = std::make_shared<QMetaObject::Connection>();
        if (writing) {
            *connection = QObject::connect(&session, &TextToolSession::resultChanged, &session, [&, connection] {
                if (session.isRunning() && !session.result().isEmpty()) {
                    QObject::disconnect(*connection);
                    quitSoon();
                }
            });
        }
        session.start();
        if (!writing) {
            // The server has the request once it is ready and counts a chat in progress, or is too
            // busy reading to answer at all.
            LLMServer &server = services->llm().server();
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    if (!server.isReady())
                        return false;
                    const std::optional<int> chats =
                        test::run(server.tasksInProgress(server.baseUrl(), server.apiKey()));
                    return !chats || *chats > 0;
                },
                120s));
            ASSERT_TRUE(session.result().isEmpty()) << "the reply began before the quit";
            quitSoon();
        }
        ASSERT_TRUE(test::waitUntil([&] { return quitting.has_value(); }, 120s));
        ASSERT_NE(services->llm().server().processId(), 0);
        EXPECT_TRUE(test::run(std::move(*quitting), 60s).isEmpty());
        EXPECT_EQ(services->llm().server().processId(), 0);

        if (writing) {
            // The reply was cut: the words so far are on the page and in History, as a partial run.
            EXPECT_TRUE(session.result().startsWith(QStringLiteral("Tiny"))) << session.result().toStdString();
            EXPECT_TRUE(session.isCut());
            ASSERT_TRUE(session.taskId());
            const test::StoredRun stored = test::storedRun(*services->library(), *session.taskId());
            EXPECT_EQ(stored.outcome(), ActivityEvent::Outcome::Partial);
            EXPECT_EQ(stored.output(), session.result());
        } else {
            EXPECT_FALSE(session.isFailed());
        }

        // Stopped, not crashed: it left with status 1 when its input closed, or was killed after
        // the wait; never by a signal of its own failing.
        const QStringList llm = log.messages(QStringLiteral("llm"));
        std::printf("%s\n", qPrintable(llm.join(u'\n')));
        EXPECT_EQ(llm.filter(QStringLiteral("LLM helper exited unexpectedly")), QStringList());
        const QStringList stops = llm.filter(
            QRegularExpression(QStringLiteral("^LLM stopped (in \\d+ ms with status 1|by SIGKILL after \\d+ ms)$")));
        EXPECT_EQ(stops.size(), 1) << llm.join(u'\n').toStdString();
        if (cores) {
            EXPECT_EQ(filesStartingWith(*cores), coresBefore);
        }
    }
}
