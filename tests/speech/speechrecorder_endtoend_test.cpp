// A recording from the microphone to History: the fake capture source, the stand-in speech
// helper and a real Library in the test's temporary home.

#include "speech/fakecapturesource.h"
#include "speech/recordingaudioarchive.h"
#include "speech/recordinghistory.h"
#include "speech/speechcapture.h"
#include "speech/speechhelperclient.h"
#include "speech/speechrecorder.h"

#include "recordersetup.h"
#include "recordingfakes.h"
#include "recordingfixture.h"
#include "testaudio.h"

#include "core/log.h"
#include "core/uuid.h"
#include "support/smallfilesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/wait.h>

using namespace velmora;
using namespace velmora::test;
using Outcome = ActivityEvent::Outcome;

namespace {

// The owner's saving work, as Dictation does it: take the run's record and save it inside
// the recorder's saving step.
QCoro::Task<> saveOnly(TestHistory *history, QUuid id, Outcome outcome, std::optional<QString> text,
                       TestMeasurements measurements, int *failures) {
    try {
        QCoro::Task<> saving = history->save(id, outcome, text, measurements);
        co_await std::move(saving);
    } catch (...) {
        ++*failures;
    }
}

QCoro::Task<> saveRun(SpeechRecorder *recorder, TestHistory *history, QUuid id, Outcome outcome,
                      std::optional<QString> text, TestMeasurements measurements, int *failures) {
    if (!recorder->takeHistory(id))
        co_return;
    std::function<QCoro::Task<>()> work = [=] { return saveOnly(history, id, outcome, text, measurements, failures); };
    QCoro::Task<> finishing = recorder->finishOperation(std::move(work));
    co_await std::move(finishing);
}

class SpeechRecordingFlowTest : public ::testing::Test {
protected:
    SpeechRecordingFlowTest() : sounds(journal), muter(journal), owner(journal) {}

    void SetUp() override {
        library = Library::open(Library::defaultRoot());
        history = std::make_unique<TestHistory>(QStringLiteral("dictation"), library, &RecordingAudioArchive::convert);
        speakInBursts(source);
        capture = std::make_unique<SpeechCapture>(SpeechCapture::defaultDirectory(), QString(), source);
        helper = std::make_unique<SpeechHelperClient>(helperPath(SpeechHelperClient::kStandInExecutableName));

        recorder = std::make_unique<SpeechRecorder>(recorderDependencies(
            *capture, *helper, sounds, muter, [this](bool) { return std::optional<QString>(modelPath); }));

        owner.onTranscript = [this](SpeechRecorder::Transcript t, QUuid id) {
            lastId = id;
            TestMeasurements m;
            m.chunks = t.chunks;
            return saveRun(recorder.get(), history.get(), id, t.complete ? Outcome::Completed : Outcome::Partial,
                           t.text, m, &saveFailures);
        };
        owner.onEnd = [this](QUuid id, Outcome outcome) {
            lastId = id;
            return saveRun(recorder.get(), history.get(), id, outcome, std::nullopt, TestMeasurements{}, &saveFailures);
        };
    }

    void TearDown() override {
        if (!recorder->isQuitting())
            run(recorder->prepareToQuit(&owner));
    }

    void useModel(const QJsonObject &script) {
        modelPath = home.path() + QStringLiteral("/speech-model.json");
        test::writeFile(modelPath, QJsonDocument(script).toJson());
    }

    // Records frames of the signal and returns once the capture has written them.
    void record(qint64 frames) {
        ASSERT_EQ(recorder->begin(&owner, std::nullopt, true, history.get()), SpeechRecorder::BeginResult::Started);
        ASSERT_TRUE(waitUntil([&] { return recorder->state() == SpeechRecorder::State::Recording; }));
        ASSERT_TRUE(source.deliver(frames));
    }

    TempHome home;
    Journal journal;
    FakeSounds sounds;
    FakeMuter muter;
    TestOwner owner;
    std::shared_ptr<Library> library;
    std::unique_ptr<TestHistory> history;
    FakeCaptureSource source;
    std::unique_ptr<SpeechCapture> capture;
    std::unique_ptr<SpeechHelperClient> helper;
    std::unique_ptr<SpeechRecorder> recorder;
    QString modelPath;
    QUuid lastId;
    int saveFailures = 0;
};

TEST_F(SpeechRecordingFlowTest, ARecordingBecomesATranscriptAndAHistoryEntryWithItsAudio) {
    useModel({{"text", "hello there"}});
    record(40000);
    ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return owner.calls.endsWith("ownershipDidEnd"); }, std::chrono::seconds(30)));

    EXPECT_EQ(owner.calls.join(" | "), QStringLiteral("willBegin | transcript hello there | ownershipDidEnd"));
    EXPECT_EQ(saveFailures, 0);
    ASSERT_TRUE(owner.transcript);
    EXPECT_TRUE(owner.transcript->complete);
    EXPECT_EQ(owner.transcript->chunks, 1);

    const StoredRun rows = storedRun(*library, lastId);
    ASSERT_TRUE(rows.task && rows.audio() && rows.artifact(LibraryArtifact::Role::Output));
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Completed);
    EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->text, QStringLiteral("hello there"));
    EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->language, QStringLiteral("en"));
    ASSERT_TRUE(rows.audio()->filePath->startsWith(QStringLiteral("Assets/") + uuidString(lastId) + "/"));
    ASSERT_TRUE(rows.audio()->filePath->endsWith(QStringLiteral(".m4a")));
    const DecodedAudio audio = decodeAudio(library->root() + QLatin1Char('/') + *rows.audio()->filePath);
    EXPECT_EQ(audio.samples.size(), 40000u);
    EXPECT_EQ(rows.events.first().measurements, QStringLiteral(R"({"audioSeconds":2.5,"chunks":1})"));
    EXPECT_TRUE(QDir(library->root() + QStringLiteral("/Staging")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(journal.only({"mute", "restore", "cue"}).join(" | "),
              QStringLiteral("cue.start | cue.start done | mute | restore | cue.falling"));
}

// A helper that answers the only chunk and exits at once (stopped or crashed right after its
// answer) costs nothing: the transcript is delivered and saved as complete.
TEST_F(SpeechRecordingFlowTest, AHelperThatExitsRightAfterAnsweringStillDeliversTheTranscript) {
    // A moment of engine work before the answer, so the test is waiting for the exit before
    // the answer can be read.
    useModel({{"transcribeDefault",
               QJsonArray{QJsonObject{{"sleepMs", 100}}, QJsonObject{{"result", true}}, QJsonObject{{"exit", 0}}}}});
    LogCapture logs;
    record(24000);
    ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
    // The chunk's request is noticed as it goes out (a poll could miss a quick answer).
    bool asked = false;
    QObject::connect(helper.get(), &SpeechHelperClient::isBusyChanged,
                     [&](bool busy) { asked = asked || (busy && helper->isLoaded()); });
    recorder->stop();
    // Once the chunk is asked for, let the helper answer and be gone before the program reads
    // anything: its answer and its exit then arrive together, as on a busy machine.
    ASSERT_TRUE(waitUntil([&] { return asked; }));
    siginfo_t info{};
    if (const qint64 pid = helper->processId())
        ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    ASSERT_TRUE(waitUntil([&] { return owner.calls.endsWith("ownershipDidEnd"); }, std::chrono::seconds(30)));

    ASSERT_EQ(owner.calls.size(), 3) << owner.calls.join(" | ").toStdString();
    EXPECT_TRUE(owner.calls[1].startsWith(QStringLiteral("transcript w")));
    ASSERT_TRUE(owner.transcript);
    EXPECT_TRUE(owner.transcript->complete);
    EXPECT_FALSE(logs.contains("speech", LogLevel::Error, "Recording failed: helper, error none"));
    EXPECT_EQ(storedRun(*library, lastId).task->status, LibraryTask::Status::Completed);
}

TEST_F(SpeechRecordingFlowTest, AHelperCrashMidChunkFailsTheRunAndKeepsItsAudio) {
    useModel({{"transcribeDefault", QJsonArray{QJsonObject{{"exit", 3}}}}});
    LogCapture logs;
    record(24000);
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return owner.calls.endsWith("ownershipDidEnd"); }, std::chrono::seconds(30)));

    EXPECT_EQ(owner.calls.join(" | "),
              QStringLiteral("willBegin | didFail helper | willCancel | didEnd failed | ownershipDidEnd"));
    EXPECT_TRUE(logs.contains("speech", LogLevel::Error, "Recording failed: helper, error none"));
    const StoredRun rows = storedRun(*library, lastId);
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Failed);
    EXPECT_EQ(rows.events.first().outcome, Outcome::Failed);
    ASSERT_TRUE(rows.audio());
    EXPECT_EQ(decodeAudio(library->root() + QLatin1Char('/') + *rows.audio()->filePath).samples.size(), 24000u);
}

// A helper that answered the first chunk dies on the second: a fresh helper is started and
// asked once more for that chunk. When it answers the run is whole; when it dies too the run
// is kept as partial, with the first chunk's text and all of its audio.
TEST_F(SpeechRecordingFlowTest, AHelperThatDiesOnTheNextChunkIsReplacedOnceAndTheRunKeepsItsText) {
    constexpr qint64 kSamples = 700000; // two chunks, both sent after the stop
    struct Case {
        const char *name;
        bool everyHelperDies; // the answers are counted over every launch
        bool complete;
        LibraryTask::Status status;
    };
    const std::vector<Case> cases = {
        {"the fresh helper answers", false, true, LibraryTask::Status::Completed},
        {"the fresh helper dies too", true, false, LibraryTask::Status::Partial},
    };
    QString whole; // the whole recording's words, from the first case
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject script{{"dieAfterAnswers", 1}};
        if (c.everyHelperDies)
            script.insert("answerLog", home.path() + QStringLiteral("/answers-%1").arg(&c - cases.data()));
        useModel(script);
        run(helper->terminate()); // the next run starts a helper that reads this script
        owner.calls.clear();
        owner.transcript.reset();
        LogCapture logs;
        record(kSamples);
        recorder->stop();
        ASSERT_TRUE(waitUntil([&] { return owner.calls.endsWith("ownershipDidEnd"); }, std::chrono::seconds(60)));
        ASSERT_TRUE(waitUntil([&] { return recorder->state() == SpeechRecorder::State::Idle; }));

        ASSERT_EQ(owner.calls.size(), 3) << owner.calls.join(" | ").toStdString();
        ASSERT_TRUE(owner.transcript);
        EXPECT_EQ(owner.transcript->complete, c.complete);
        const QString &text = owner.transcript->text;
        if (c.complete)
            whole = text;
        else // the first chunk's words
            EXPECT_TRUE(!text.isEmpty() && text.size() < whole.size() && whole.startsWith(text + QLatin1Char(' ')));
        EXPECT_EQ(owner.transcript->chunks, c.complete ? 2 : 1);
        EXPECT_FALSE(logs.contains("speech", LogLevel::Error, "Recording failed: helper, error none"));
        EXPECT_EQ(saveFailures, 0);

        const StoredRun rows = storedRun(*library, lastId);
        ASSERT_TRUE(rows.task && rows.audio() && rows.artifact(LibraryArtifact::Role::Output));
        EXPECT_EQ(rows.task->status, c.status);
        EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->text, owner.transcript->text);
        EXPECT_EQ(decodeAudio(library->root() + QLatin1Char('/') + *rows.audio()->filePath).samples.size(),
                  size_t(kSamples));
    }
}

// The staging folder fills up after about a second of a longer recording: the samples go on in
// the capture folder and the recording goes on to its stop, so the whole of it is transcribed,
// word for word as on a disk with room. The History record, which would hold only part of it, is
// dropped, the owner hears why, and no file is left behind.
TEST_F(SpeechRecordingFlowTest, AFullStagingDiskCostsTheRunItsHistoryNotItsWords) {
    const QString stagingFolder = library->root() + QStringLiteral("/Staging");
    std::optional<SmallFileSystem> staging(std::in_place, stagingFolder, 64 * 1024);
    if (!staging->mounted())
        GTEST_SKIP() << "no file system can be mounted here: " << staging->error().toStdString();
    useModel({});
    LogCapture logs;
    record(48000); // three seconds; the staging folder holds about one
    ASSERT_TRUE(waitUntil([&] { return owner.calls.contains(QStringLiteral("notKept Staging 28")); }));
    EXPECT_EQ(recorder->state(), SpeechRecorder::State::Recording) << "the recording went on";
    ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return owner.calls.endsWith("ownershipDidEnd"); }, std::chrono::seconds(30)));

    ASSERT_TRUE(owner.transcript);
    EXPECT_TRUE(owner.transcript->complete);
    const QString heard = owner.transcript->text;
    EXPECT_EQ(owner.calls.filter(QStringLiteral("notKept")).size(), 1);
    EXPECT_TRUE(logs.contains("speech", LogLevel::Error,
                              QStringLiteral("Recording not kept in History: %1 can't be written, error "
                                             "NSPOSIXErrorDomain 28")
                                  .arg(stagingFolder)));
    EXPECT_FALSE(storedRun(*library, lastId).task) << "no record of part of the run";
    EXPECT_EQ(saveFailures, 0);
    EXPECT_EQ(QDir(stagingFolder).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(SpeechCapture::defaultDirectory()).entryList(QDir::Files), QStringList());

    // The same speech on a disk with room: the same words, kept in History.
    staging.reset();
    owner.calls.clear();
    owner.transcript.reset();
    record(48000);
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return owner.calls.endsWith("ownershipDidEnd"); }, std::chrono::seconds(30)));
    ASSERT_TRUE(owner.transcript);
    EXPECT_EQ(owner.transcript->text, heard);
    const StoredRun rows = storedRun(*library, lastId);
    ASSERT_TRUE(rows.task && rows.artifact(LibraryArtifact::Role::Output));
    EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->text, heard);
}

// The Library refuses the run's History write: the owner hears that the save failed and still
// has its transcript, and the next launch records the run as it ended, with that transcript.
TEST_F(SpeechRecordingFlowTest, ATranscriptWhoseHistoryWriteFailsIsRecordedAtTheNextLaunch) {
    useModel({{"text", "keep these words"}});
    execSql(*library, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON artifact WHEN new.role = 'output' BEGIN "
                                     "SELECT RAISE(ABORT, 'disk full'); END"));
    record(24000);
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return owner.calls.endsWith("ownershipDidEnd"); }, std::chrono::seconds(30)));
    EXPECT_EQ(owner.calls.join(" | "), QStringLiteral("willBegin | transcript keep these words | ownershipDidEnd"));
    EXPECT_EQ(saveFailures, 1);
    EXPECT_EQ(storedRun(*library, lastId).task->status, LibraryTask::Status::Active);

    execSql(*library, QStringLiteral("DROP TRIGGER refuse"));
    TestHistory nextLaunch(QStringLiteral("dictation"), library, &RecordingAudioArchive::convert);
    run(nextLaunch.recoverStagedRecordings());
    const StoredRun rows = storedRun(*library, lastId);
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Completed);
    ASSERT_TRUE(rows.artifact(LibraryArtifact::Role::Output));
    EXPECT_EQ(rows.artifact(LibraryArtifact::Role::Output)->text, QStringLiteral("keep these words"));
    EXPECT_EQ(rows.events.first().outcome, Outcome::Completed);
    EXPECT_EQ(rows.events.first().measurements, QStringLiteral(R"({"audioSeconds":1.5,"chunks":1})"));
    ASSERT_TRUE(rows.audio());
    EXPECT_EQ(decodeAudio(library->root() + QLatin1Char('/') + *rows.audio()->filePath).samples.size(), 24000u);
}

// The Library refuses the run's History write while the staging disk is full, so what the run
// ended with cannot be kept beside its samples: the failure is logged, no empty file stands in
// for the transcript, and the samples stay for the next launch.
TEST_F(SpeechRecordingFlowTest, ATranscriptThatCannotBeKeptOnAFullDiskIsLoggedNotLostSilently) {
    SmallFileSystem staging(library->root() + QStringLiteral("/Staging"), 64 * 1024);
    if (!staging.mounted())
        GTEST_SKIP() << "no file system can be mounted here: " << staging.error().toStdString();
    useModel({{"text", "keep these words"}});
    execSql(*library, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON artifact WHEN new.role = 'output' BEGIN "
                                     "SELECT RAISE(ABORT, 'disk full'); END"));
    const auto save = owner.onTranscript;
    owner.onTranscript = [&staging, save](SpeechRecorder::Transcript t, QUuid id) {
        EXPECT_GT(staging.fill(), 0); // the recording fits; then the disk fills up
        return save(std::move(t), id);
    };
    LogCapture logs;
    record(8000);
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return owner.calls.endsWith("ownershipDidEnd"); }, std::chrono::seconds(30)));
    EXPECT_EQ(owner.calls.join(" | "), QStringLiteral("willBegin | transcript keep these words | ownershipDidEnd"));
    EXPECT_EQ(saveFailures, 1);

    EXPECT_TRUE(logs.contains("library", LogLevel::Error, "dictation history keep failed: NSPOSIXErrorDomain 28"));
    const QString kept = QFileInfo(history->stagedURL(lastId)).path() + QLatin1Char('/') + uuidString(lastId);
    EXPECT_FALSE(QFileInfo::exists(kept + QStringLiteral(".save")));
    EXPECT_EQ(QFileInfo(kept + QStringLiteral(".f32")).size(), 8000 * 4);
    EXPECT_EQ(storedRun(*library, lastId).task->status, LibraryTask::Status::Active);
}

// A quit while a stopped recording is transcribed lets the transcription finish: the owner gets
// the transcript (told that the program quits) and saves it before the recorder lets go, and
// the helper stops after it.
TEST_F(SpeechRecordingFlowTest, QuittingDuringProcessingHandsTheTranscriptOverFirst) {
    useModel({{"transcribeDefault", QJsonArray{QJsonObject{{"sleepMs", 1500}}, QJsonObject{{"result", true}}}}});
    record(32000);
    ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return helper->isBusy(); }));
    std::optional<bool> quittingAtTranscript;
    const auto save = owner.onTranscript;
    owner.onTranscript = [&, save](SpeechRecorder::Transcript t, QUuid id) {
        quittingAtTranscript = recorder->isQuitting();
        return save(std::move(t), id);
    };

    run(recorder->prepareToQuit(&owner));
    EXPECT_EQ(quittingAtTranscript, true);
    ASSERT_GE(owner.calls.size(), 3) << owner.calls.join(" | ").toStdString();
    EXPECT_EQ(owner.calls[0], QStringLiteral("willBegin"));
    EXPECT_TRUE(owner.calls[1].startsWith(QStringLiteral("transcript w"))) << owner.calls[1].toStdString();
    EXPECT_EQ(owner.calls[2], QStringLiteral("ownershipDidEnd"));
    EXPECT_FALSE(helper->isLoaded());
    EXPECT_EQ(saveFailures, 0);
    const StoredRun rows = storedRun(*library, lastId);
    ASSERT_TRUE(rows.task && rows.audio() && rows.artifact(LibraryArtifact::Role::Output));
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Completed);
    EXPECT_EQ(decodeAudio(library->root() + QLatin1Char('/') + *rows.audio()->filePath).samples.size(), 32000u);
}

// A quit while a run records leaves it for the next launch, which closes it as interrupted with
// its audio.
TEST_F(SpeechRecordingFlowTest, QuittingDuringARecordingLeavesItForTheNextLaunch) {
    useModel({});
    record(32000);
    ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
    const QUuid id = run(library->read([](SQLite::Database &db) {
        SQLite::Statement query(db, "SELECT id FROM task WHERE status = 'active'");
        return query.executeStep() ? column::uuid(query, "id") : QUuid();
    }));
    ASSERT_FALSE(id.isNull());

    run(recorder->prepareToQuit(&owner));
    EXPECT_EQ(owner.calls.join(" | "), QStringLiteral("willBegin | willCancel | ownershipDidEnd"));
    EXPECT_FALSE(helper->isLoaded());
    EXPECT_EQ(storedRun(*library, id).task->status, LibraryTask::Status::Active);
    EXPECT_EQ(QFileInfo(history->stagedURL(id)).size(), 32000 * 4);

    // The next launch closes it as interrupted, with its audio.
    TestHistory nextLaunch(QStringLiteral("dictation"), library, &RecordingAudioArchive::convert);
    run(nextLaunch.recoverStagedRecordings());
    const StoredRun rows = storedRun(*library, id);
    EXPECT_EQ(rows.task->status, LibraryTask::Status::Failed);
    EXPECT_EQ(rows.events.first().outcome, Outcome::Interrupted);
    EXPECT_EQ(rows.events.first().measurements, QStringLiteral(R"({"audioSeconds":2})"));
    ASSERT_TRUE(rows.audio());
    EXPECT_EQ(decodeAudio(library->root() + QLatin1Char('/') + *rows.audio()->filePath).samples.size(), 32000u);
}

TEST_F(SpeechRecordingFlowTest, WithoutALibraryTheRecordingStillGivesItsTranscript) {
    test::writeFile(home.path() + QStringLiteral("/broken/Library.sqlite"), QByteArray(4096, 'x'));
    auto unavailable = Library::open(home.path() + QStringLiteral("/broken"));
    ASSERT_FALSE(unavailable->status().isReady());
    history = std::make_unique<TestHistory>(QStringLiteral("dictation"), unavailable, &RecordingAudioArchive::convert);
    useModel({{"text", "kept anyway"}});
    record(16000);
    recorder->stop();
    ASSERT_TRUE(waitUntil([&] { return owner.calls.endsWith("ownershipDidEnd"); }, std::chrono::seconds(30)));
    EXPECT_EQ(owner.calls.join(" | "),
              QStringLiteral("historySaveDidFail | willBegin | transcript kept anyway | ownershipDidEnd"));
    EXPECT_TRUE(QDir(home.path() + QStringLiteral("/broken/Staging")).entryList(QDir::Files).isEmpty());
}

} // namespace
