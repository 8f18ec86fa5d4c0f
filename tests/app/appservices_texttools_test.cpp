// The writing tools as the composition root builds them, running on the stand-in language-model
// server: what their runs leave in History and what their pages bring back after a restart.

#include "app/applifetime.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/standinoptions.h"
#include "core/defaults.h"
#include "history/historyfeed.h"
#include "library/library.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/summarize/summarizeentrysections.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatesession.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

class AppServicesTextToolsTest : public ::testing::Test {
protected:
    test::TempHome home;
    Defaults defaults{QString()};

    std::unique_ptr<AppServices> build() {
        AppServices::Options options = test::standInOptions(home);
        options.llmLoadTimeout = 20s;
        auto services = std::make_unique<AppServices>(defaults, fakeAppPlatform(), options);
        test::run(services->libraryHandedOff());
        return services;
    }

    // Starts the stand-in server with a script, as a tool's request would load the model.
    void loadWritingModel(AppServices &services, const QJsonObject &script = {}) {
        const QString model = home.path() + QStringLiteral("/model.gguf");
        const QString draft = home.path() + QStringLiteral("/draft.gguf");
        test::writeFile(model, QJsonDocument(script).toJson(QJsonDocument::Compact));
        test::writeFile(draft, "{}");
        test::run(services.llm().server().start(model, draft));
        ASSERT_TRUE(services.llm().server().isReady());
    }

    static void quit(AppServices &services) {
        EXPECT_TRUE(test::run(AppLifetime::runSteps(AppLifetime::quitSteps(services.lifetime()), 10s)).isEmpty());
    }

    static std::optional<HistoryEntryDetail> detail(AppServices &services, const QUuid &id) {
        return test::run(services.history().detail(id));
    }

    static std::optional<QString> outputText(const HistoryEntryDetail &detail) {
        for (const LibraryArtifact &artifact : detail.artifacts) {
            if (artifact.role == LibraryArtifact::Role::Output && artifact.kind == LibraryArtifact::Kind::Text)
                return artifact.text;
        }
        return std::nullopt;
    }
};

// Some sixty words on one line: streamed a word every 20 ms (kStreamed), a run is still going
// well after its first words have arrived, even when a loaded machine holds up the reader.
const QJsonObject kStreamed{{"tokenDelayMs", 20}};

QString longText() {
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words.append(QStringLiteral("word%1").arg(i));
    return QStringLiteral("The plan is simple and clear ") + words.join(u' ') + u'.';
}

// Stops the session's run as soon as its first words are shown, the way a person presses Stop.
void stopAtFirstWords(TextToolSession &session, std::function<void()> stop) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&session, &TextToolSession::resultChanged, &session, [&session, stop, connection] {
        if (session.isRunning() && !session.result().isEmpty()) {
            QObject::disconnect(*connection);
            // In an event of its own, as a click would come.
            QMetaObject::invokeMethod(&session, stop, Qt::QueuedConnection);
        }
    });
}

} // namespace

// A second run of the same text that the user stops partway is kept as an attempt of the same
// entry: History goes on showing the whole text with its facts, and an edit of the stopped text
// on the page does not write over it, neither now nor after a restart brings the stopped text
// back. Both tools that run a text again on its entry do so.
TEST_F(AppServicesTextToolsTest, AStoppedRerunNeverReplacesTheCompleteTextInHistory) {
    auto services = build();
    loadWritingModel(*services, kStreamed);
    const auto sessions = [](AppServices &app) {
        return std::vector<std::pair<const char *, TextToolSession *>>{
            {"summarize", &app.feature<SummarizeFeature>()->session()},
            {"translate", &app.feature<TranslateFeature>()->session()},
        };
    };
    struct Kept {
        QUuid id;
        QString complete;
        QString stopped;
    };
    std::vector<Kept> kept;
    for (const auto &[name, session] : sessions(*services)) {
        SCOPED_TRACE(name);
        session->setText(longText());
        session->start();
        ASSERT_TRUE(test::waitUntil([&] { return !session->isRunning(); }, 60s));
        ASSERT_FALSE(session->isCut());
        ASSERT_TRUE(session->taskId());
        const QUuid id = *session->taskId();
        const QString complete = session->result();
        ASSERT_FALSE(complete.isEmpty());

        stopAtFirstWords(*session, [session] { session->stop(); });
        session->start();
        ASSERT_TRUE(test::waitUntil([&] { return !session->isRunning(); }, 60s));
        EXPECT_EQ(session->taskId(), id);
        const QString stopped = session->result();
        ASSERT_FALSE(stopped.isEmpty());
        ASSERT_NE(stopped, complete);

        std::optional<HistoryEntryDetail> entry = detail(*services, id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(outputText(*entry), complete);
        EXPECT_EQ(entry->outcome, ActivityEvent::Outcome::Completed);
        if (entry->tool == QStringLiteral("summarize")) {
            EXPECT_EQ(SummarizeEntrySections::Content::from(*entry).note, std::nullopt);
        }

        session->editResult(stopped + QStringLiteral(" and more"));
        test::run(session->history()->flushAndWait());
        entry = detail(*services, id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(outputText(*entry), complete);
        kept.push_back({id, complete, session->result()});
    }
    quit(*services);
    services.reset();

    auto again = build();
    const auto restored = sessions(*again);
    ASSERT_EQ(restored.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        const auto &[name, session] = restored[i];
        SCOPED_TRACE(name);
        ASSERT_TRUE(test::waitUntil([&] { return session->result() == kept[i].stopped; }));
        session->editResult(kept[i].stopped + QStringLiteral(", edited after the restart"));
        test::run(session->history()->flushAndWait());
        const std::optional<HistoryEntryDetail> entry = detail(*again, kept[i].id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(outputText(*entry), kept[i].complete);
    }
    quit(*again);
}

// The program's Proofread asks the system's dictionaries: a British spelling the model turns
// into an American one is not offered, while a real misspelling in the same sentence is.
TEST_F(AppServicesTextToolsTest, ProofreadKeepsBritishSpellingsWithTheSystemsDictionaries) {
    auto services = build();
    loadWritingModel(*services, QJsonObject{{"reply", "<corrected>\nThe color of the sky is nice today.\n"}});
    ProofreadSession &session = services->feature<ProofreadFeature>()->session();
    test::run(session.receive(QStringLiteral("The colour of the sky is nise today."), true));
    ASSERT_TRUE(test::waitUntil([&] { return session.phase() == ProofreadSession::Phase::Done; }, 60s));
    QStringList offered;
    for (const ProofreadSuggestion &suggestion : session.suggestions())
        offered.append(suggestion.original + QStringLiteral(" -> ") + suggestion.replacement);
    EXPECT_EQ(offered, QStringList{QStringLiteral("nise -> nice")});
    quit(*services);
}

// A real fix that the model merged with a swap of spellings is offered with the writer's own
// spelling: the doubled words go, "colour" and "centre" stay.
TEST_F(AppServicesTextToolsTest, ProofreadKeepsBritishSpellingsInsideALongerFix) {
    auto services = build();
    loadWritingModel(*services,
                     QJsonObject{{"reply", "<corrected>\nThe color of the wall is grey. The center is open.\n"}});
    ProofreadSession &session = services->feature<ProofreadFeature>()->session();
    test::run(
        session.receive(QStringLiteral("The colour colour of the wall is grey. The centre centre is open."), true));
    ASSERT_TRUE(test::waitUntil([&] { return session.phase() == ProofreadSession::Phase::Done; }, 60s));
    ASSERT_EQ(session.suggestions().size(), 2);
    while (!session.suggestions().isEmpty())
        session.accept(session.suggestions().first().id);
    EXPECT_EQ(session.text(), QStringLiteral("The colour of the wall is grey. The centre is open."));
    quit(*services);
}

// A text whose language is not detected is stored without a language, not with an empty one,
// so its entry names no language in its facts.
TEST_F(AppServicesTextToolsTest, AnUndetectedLanguageIsStoredAsNone) {
    auto services = build();
    loadWritingModel(*services);
    SummarizeSession &session = services->feature<SummarizeFeature>()->session();
    session.setText(QStringLiteral("12345 67890 2468 1357."));
    ASSERT_EQ(session.detected(), std::nullopt);
    session.start();
    ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 60s));
    ASSERT_TRUE(session.taskId());

    const std::optional<HistoryEntryDetail> entry = detail(*services, *session.taskId());
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->artifacts.size(), 2);
    for (const LibraryArtifact &artifact : entry->artifacts)
        EXPECT_EQ(artifact.language, std::nullopt) << LibraryArtifact::toString(artifact.role).toStdString();
    const SummarizeEntrySections::Content content = SummarizeEntrySections::Content::from(*entry);
    for (const QStringList &facts : {content.originalFacts(), content.summaryFacts()}) {
        EXPECT_FALSE(facts.isEmpty());
        EXPECT_FALSE(facts.contains(QString())) << facts.join(QStringLiteral(" · ")).toStdString();
    }
    quit(*services);
}

// A summary the token limit cut short comes back after a restart still marked as stopped
// partway, as a translation does.
TEST_F(AppServicesTextToolsTest, ACutSummaryIsStillCutAfterARestart) {
    auto services = build();
    loadWritingModel(*services, QJsonObject{{"finishReason", "length"}});
    SummarizeSession &session = services->feature<SummarizeFeature>()->session();
    session.setText(longText());
    session.start();
    ASSERT_TRUE(test::waitUntil([&] { return !session.isRunning(); }, 60s));
    ASSERT_TRUE(session.isCut());
    const QString summary = session.result();
    quit(*services);
    services.reset();

    auto again = build();
    SummarizeSession &restored = again->feature<SummarizeFeature>()->session();
    ASSERT_TRUE(test::waitUntil([&] { return restored.result() == summary; }));
    EXPECT_TRUE(restored.isCut());
    quit(*again);
}

// A translation still streaming when Velmora quits is stopped by the quit, not by the user: it
// comes back after a restart marked as stopped partway, as History shows it.
TEST_F(AppServicesTextToolsTest, ATranslationStoppedByTheQuitIsCutAfterARestart) {
    auto services = build();
    loadWritingModel(*services, kStreamed);
    TranslateSession &session = services->feature<TranslateFeature>()->session();
    session.setText(longText());
    std::optional<QCoro::Task<QStringList>> quitting;
    AppServices *running = services.get();
    stopAtFirstWords(session, [&quitting, running] {
        quitting.emplace(AppLifetime::runSteps(AppLifetime::quitSteps(running->lifetime()), 10s));
    });
    session.start();
    ASSERT_TRUE(test::waitUntil([&] { return quitting.has_value(); }, 60s));
    EXPECT_TRUE(test::run(std::move(*quitting)).isEmpty());
    const QString translation = session.result();
    ASSERT_FALSE(translation.isEmpty());
    ASSERT_TRUE(session.taskId());
    const std::optional<HistoryEntryDetail> entry = detail(*services, *session.taskId());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->outcome, ActivityEvent::Outcome::Partial);
    services.reset();

    auto again = build();
    TranslateSession &restored = again->feature<TranslateFeature>()->session();
    ASSERT_TRUE(test::waitUntil([&] { return restored.result() == translation; }));
    EXPECT_TRUE(restored.isCut());
    quit(*again);
}

// The quit during a run: Translate keeps the words so far, and the server, still working on the
// run when the quit cancels it, is stopped only once it has let go of it (llama-server dies of
// SIGSEGV when its input closes while it decodes, which this stand-in acts out).
TEST_F(AppServicesTextToolsTest, AQuitDuringARunStopsTheServerOnlyOnceItHasLetGoOfTheRun) {
    auto services = build();
    const QString record = home.path() + QStringLiteral("/server");
    loadWritingModel(*services, {{"tokenDelayMs", 400}, {"crashIfStoppedBusy", true}, {"recordTo", record}});
    TranslateSession &session = services->feature<TranslateFeature>()->session();
    session.setText(longText());
    std::optional<QCoro::Task<QStringList>> quitting;
    AppServices *running = services.get();
    stopAtFirstWords(session, [&quitting, running] {
        quitting.emplace(AppLifetime::runSteps(AppLifetime::quitSteps(running->lifetime()), 10s));
    });
    session.start();
    ASSERT_TRUE(test::waitUntil([&] { return quitting.has_value(); }, 60s));
    EXPECT_TRUE(test::run(std::move(*quitting)).isEmpty());
    EXPECT_EQ(services->llm().server().processId(), 0);
    EXPECT_FALSE(QFile::exists(record + QStringLiteral(".crashes")));
    EXPECT_EQ(test::readFile(record + QStringLiteral(".ends")).trimmed(), QByteArray("input closed"));
    EXPECT_FALSE(session.result().isEmpty());
    ASSERT_TRUE(session.taskId());
    const std::optional<HistoryEntryDetail> entry = detail(*services, *session.taskId());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->outcome, ActivityEvent::Outcome::Partial);
}
