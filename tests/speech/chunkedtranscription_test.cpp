/*
 * Checks how a recording that grows on disk is cut into chunks, sent to a speech helper and joined
 * into one text. Tests append floats to a file, report the count through progress, which lets a
 * worker stream chunks from 50 s windows, and call finish for the rest. FakeHelper logs the
 * requests and plays back answers, failures or delays, so tests compare sample ranges, texts and
 * failure flags. The count given to progress or finish is separate from the file's length, which
 * is how short reads are provoked. The last test runs a real helper process instead.
 */
#include "speech/chunkedtranscription.h"
#include "speech/speechhelperclient.h"

#include "support/testsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <span>
#include <variant>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QUuid kRunId = QUuid::fromString(QStringLiteral("{01234567-89ab-cdef-0123-456789abcdef}"));

// Records every request; answers from a queue (by default a complete "c<N>"), optionally holding
// each answer until released.
class FakeHelper : public SpeechHelper {
public:
    // The arguments of one request as they came in, so that a test can compare ranges, file,
    // language and id afterwards.
    struct Call {
        QString file;
        qint64 offset;
        qint64 samples;
        QString language;
        QUuid id;
    };
    std::vector<Call> calls;
    // Used from the front, one for each request; an exception_ptr is thrown instead of returned.
    // Once the queue is empty, requests get the default text again.
    std::deque<std::variant<SpeechTranscription, std::exception_ptr>> answers;
    bool holding = false;
    std::deque<Promise<void>> held;

    bool isLoaded() const override { return true; }
    bool isBusy() const override { return false; }
    QCoro::Task<> load(QString, QUuid) override { co_return; }
    QCoro::Task<> terminate() override { co_return; }

    QCoro::Task<SpeechTranscription> transcribe(QString file, qint64 offset, qint64 samples, QString language,
                                                QUuid id) override {
        calls.push_back({file, offset, samples, language, id});
        // Taken before the wait below, so the number is the request's own place in the order: the
        // third request answers "c3" whenever it is released.
        const auto number = calls.size();
        if (holding) {
            Promise<void> gate;
            // The queue keeps a copy of the promise awaited here, and resolving that copy in
            // releaseOne is what lets this request go on.
            held.push_back(gate);
            co_await gate;
        }
        if (answers.empty())
            co_return SpeechTranscription{QStringLiteral("c%1").arg(number), true, 0};
        auto answer = answers.front();
        // Removed before a failure is thrown, so that a chunk asked again meets the next answer
        // and not the same one.
        answers.pop_front();
        if (auto *error = std::get_if<std::exception_ptr>(&answer))
            std::rethrow_exception(*error);
        co_return std::get<SpeechTranscription>(answer);
    }

    void releaseOne() {
        ASSERT_FALSE(held.empty());
        auto gate = held.front();
        // The gate leaves the queue before it is resolved, because resolving it may let the
        // transcription send its next request, which adds a gate of its own.
        held.pop_front();
        gate.resolve();
    }

    // The requests as offset and length, not as start and end.
    std::vector<std::pair<qint64, qint64>> ranges() const {
        std::vector<std::pair<qint64, qint64>> out;
        for (const Call &c : calls)
            out.emplace_back(c.offset, c.samples);
        return out;
    }
};

QCoro::Task<> readyNow() {
    co_return;
}
QCoro::Task<> loadFailed() {
    throw SpeechHelperError(SpeechHelperError::Kind::Engine, 2);
    // Never reached, but it makes the function a coroutine: the error then comes out where the
    // task is awaited and not from the call itself.
    co_return;
}

// Writes at the end of the file and creates it if needed, so calls add up. Tests that loop over
// cases therefore remove the file before each one.
void appendSamples(const QString &path, const std::vector<float> &samples) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * sizeof(float)));
}

class ChunkedTranscriptionTest : public ::testing::Test {
protected:
    // Must stay ahead of file, whose initial value is built from its path.
    test::TempHome home;
    QString file = home.path() + QStringLiteral("/recording.f32");
    FakeHelper helper;

    void writeSilence(qint64 samples) { appendSamples(file, std::vector<float>(size_t(samples), 0.0f)); }

    std::shared_ptr<ChunkedTranscription> make(const QString &language = QStringLiteral("en"),
                                               std::function<QCoro::Task<>()> ready = readyNow) {
        return ChunkedTranscription::create(helper, file, language, kRunId, ChunkPolicy::standard(), ready);
    }
};

using Ranges = std::vector<std::pair<qint64, qint64>>;

// Loud stretches of changing length with quiet gaps, so that every cut falls elsewhere.
std::vector<float> speechLike(size_t samples, unsigned seed) {
    std::vector<float> audio(samples, 0.0f);
    // A fixed seed gives the same audio on every run, so the expected cuts can be worked out from
    // the same samples that are written to the file.
    std::mt19937 rng(seed);
    for (size_t i = 0; i < audio.size();) {
        // Loud stretches last 8000 to 47999 samples, at 16 kHz from half a second to just under
        // three; the gaps added below last 3200 to 12799.
        const size_t loud = 8000 + rng() % 40000;
        for (size_t j = i; j < std::min(audio.size(), i + loud); ++j)
            audio[j] = (j % 2 ? 0.3f : -0.3f) * float(1 + rng() % 3);
        i += loud + 3200 + rng() % 9600;
    }
    return audio;
}

// The chunks of a recording written whole: the planner's first cuts over 50 s windows one after
// the other, then the plan of the rest.
Ranges chunksInTurn(const std::vector<float> &audio) {
    Ranges chunks;
    qint64 at = 0;
    const qint64 window = ChunkedTranscription::kStreamingWindowSamples;
    const std::span<const float> all(audio);
    // Stops as soon as less than a full window is left, since the worker also streams only from
    // full windows.
    while (qint64(audio.size()) - at >= window) {
        const auto cut = ChunkPlanner::firstCut(all.subspan(size_t(at), size_t(window)), {}, ChunkPolicy::standard());
        // An empty list tells the caller that no cut was found; both callers demand more than five
        // chunks before they go on.
        if (!cut)
            return {};
        // The cut counts from the start of its window, so its upper end is also the chunk's
        // length. A cut at 480000 in the window at 480000 gives {480000, 480000}.
        chunks.emplace_back(at, cut->upper);
        at += cut->upper;
    }
    const qint64 rest = qint64(audio.size()) - at;
    if (rest <= ChunkPolicy::standard().hardMaxSamples) {
        chunks.emplace_back(at, rest);
    } else {
        // The plan counts from the start of the rest, so at is added to get back to positions in
        // the recording.
        for (const SampleRange &chunk : ChunkPlanner::plan(all.subspan(size_t(at)), {}, ChunkPolicy::standard()))
            chunks.emplace_back(at + chunk.lower, chunk.length());
    }
    return chunks;
}

} // namespace

TEST_F(ChunkedTranscriptionTest, ShortRecordingsAreTranscribedAtTheStop) {
    struct Case {
        qint64 samples;
        Ranges requests;
    };
    const std::vector<Case> cases = {
        {500000, {{0, 500000}}},
        {560000, {{0, 560000}}},
        {700000, {{0, 350400}, {350400, 349600}}}, // planned at quiet points
    };
    // All cases stay below the 800000 samples that start the worker, so the requests come from
    // finish alone. The planned pair is adjacent and covers everything: 350400 + 349600 = 700000.
    for (const Case &c : cases) {
        QFile::remove(file);
        helper.calls.clear();
        writeSilence(c.samples);
        auto run = make();
        // Reports every 50 ms of audio, to show that no number of small steps starts the worker
        // early.
        for (qint64 at = 0; at <= c.samples; at += 800)
            run->progress(at);
        EXPECT_FALSE(run->isWorkerRunning());
        EXPECT_TRUE(helper.calls.empty());
        const auto result = test::run(run->finish(c.samples));
        EXPECT_EQ(helper.ranges(), c.requests) << c.samples;
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(run->chunkCount(), qsizetype(c.requests.size()));
        for (const auto &call : helper.calls) {
            EXPECT_EQ(call.file, file);
            EXPECT_EQ(call.language, "en");
            EXPECT_EQ(call.id, kRunId);
        }
    }
}

TEST_F(ChunkedTranscriptionTest, TheWorkerStartsAtFiftySecondsOfUntranscribedAudio) {
    writeSilence(800000);
    auto run = make();
    // One sample short of the window, to fix the exact point at which the worker starts.
    run->progress(799999);
    EXPECT_FALSE(run->isWorkerRunning());
    EXPECT_TRUE(helper.calls.empty());
    run->progress(800000);
    EXPECT_TRUE(test::waitUntil([&] { return !run->isWorkerRunning(); }));
    // The cut falls at 30 s of the window. The 320000 samples after it are less than another
    // window, so the worker stops by itself.
    EXPECT_EQ(helper.ranges(), (Ranges{{0, 480000}}));
    EXPECT_EQ(run->committed(), 480000);
    // A smaller count never lowers what is known to be written.
    run->progress(10);
    EXPECT_EQ(run->written(), 800000);
    // Nothing left beyond what is already committed when the stop comes there.
    const auto result = test::run(run->finish(480000));
    EXPECT_EQ(helper.calls.size(), 1u);
    EXPECT_EQ(result, (ChunkedTranscription::Result{"c1", true}));
}

TEST_F(ChunkedTranscriptionTest, TheStopWaitsForTheWorkerWhichGoesOnWhileFiftySecondsRemain) {
    writeSilence(2000000);
    helper.holding = true;
    auto run = make();
    // Fewer samples than the file holds; finish gives the full count while the first request is
    // still out.
    run->progress(1700000);
    ASSERT_TRUE(test::waitUntil([&] { return helper.held.size() == 1; }));
    bool finished = false;
    ChunkedTranscription::Result result;
    // The lambda takes its values as parameters and captures nothing: parameters are kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement.
    auto finishing = [](std::shared_ptr<ChunkedTranscription> run, ChunkedTranscription::Result *out,
                        bool *finished) -> QCoro::Task<> {
        *out = co_await run->finish(2000000);
        *finished = true;
    }(run, &result, &finished);
    // One request at a time, strictly in order.
    for (int released = 1; released <= 4; ++released) {
        ASSERT_TRUE(test::waitUntil([&] { return helper.held.size() == 1; })) << released;
        // Checked while one request is held: a second one sent alongside would make this count too
        // high.
        EXPECT_EQ(helper.calls.size(), size_t(released));
        helper.releaseOne();
    }
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    // With 1700000 samples the worker could cut only at 0 and 480000, as 740000 are left after
    // that. The third cut needs the 2000000 from finish, which leave 1040000 at 960000. The last
    // 560000 then go out in one request.
    EXPECT_EQ(helper.ranges(), (Ranges{{0, 480000}, {480000, 480000}, {960000, 480000}, {1440000, 560000}}));
    EXPECT_EQ(result, (ChunkedTranscription::Result{"c1 c2 c3 c4", true}));
}

TEST_F(ChunkedTranscriptionTest, AnIncompleteChunkEndsTheTranscription) {
    writeSilence(1500000);
    // The second answer is the incomplete one. The queue is empty after it, so a third request
    // would have been answered and would show up in the count.
    helper.answers = {SpeechTranscription{"first", true, 0}, SpeechTranscription{" half ", false, 3}};
    auto run = make();
    const auto result = test::run(run->finish(1500000));
    EXPECT_EQ(helper.calls.size(), 2u); // the plan has three or more chunks
    EXPECT_EQ(result, (ChunkedTranscription::Result{"first half", false}));
    // The texts are kept as the helper gave them; spaces are trimmed only when they are joined.
    EXPECT_EQ(run->texts(), (QStringList{"first", " half "}));
    EXPECT_TRUE(run->isFailed());
    EXPECT_FALSE(run->isHelperFailed()) << "an incomplete answer is still an answer";
}

TEST_F(ChunkedTranscriptionTest, FailuresKeepTheTextsGatheredSoFar) {
    struct Case {
        const char *name;
        std::function<QCoro::Task<>()> ready;
        std::deque<std::variant<SpeechTranscription, std::exception_ptr>> answers;
        // With 900000 samples the file could hold a first chunk of 550400, yet no request goes
        // out: the plan needs the whole rest, and reading that fails.
        qint64 fileSamples;
        size_t calls;
        ChunkedTranscription::Result result;
        bool helperFailed; // the helper, not the audio, ended it
    };
    // Queued twice below, since a failed chunk is asked once more: one good answer and two
    // failures make three calls.
    const auto fails = std::make_exception_ptr(SpeechHelperError(SpeechHelperError::Kind::TimedOut));
    const std::vector<Case> cases = {
        {"model load failed", loadFailed, {}, 1100000, 0, {"", false}, true},
        {"helper failed on the second chunk, and again when asked once more",
         readyNow,
         {SpeechTranscription{"one", true, 0}, fails, fails},
         1100000,
         3,
         {"one", false},
         true},
        {"short file at the stop", readyNow, {}, 900000, 0, {"", false}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        helper.calls.clear();
        helper.answers = c.answers;
        writeSilence(c.fileSamples);
        auto run = make("en", c.ready);
        EXPECT_EQ(test::run(run->finish(1100000)), c.result);
        EXPECT_EQ(helper.calls.size(), c.calls);
        EXPECT_TRUE(run->isFailed());
        EXPECT_EQ(run->isHelperFailed(), c.helperFailed);
    }
}

// A helper that answered the first chunk dies on the second: the first text stays, the second
// chunk is asked once more after ready (which starts a fresh helper), and only a second failure
// ends the transcription. A cancelled request is not asked again.
TEST_F(ChunkedTranscriptionTest, AChunkTheHelperFailsIsAskedOnceMoreOfAFreshHelper) {
    using Answer = std::variant<SpeechTranscription, std::exception_ptr>;
    const Answer exited = std::make_exception_ptr(SpeechHelperError(SpeechHelperError::Kind::Exited));
    const Answer first = SpeechTranscription{"one", true, 0};
    struct Case {
        const char *name;
        std::deque<Answer> answers;
        Ranges requests;
        // One for each request, the repeated one included: three requests give 3, and the
        // cancelled request, which is not repeated, leaves it at 2.
        int readies; // times the helper was made ready
        ChunkedTranscription::Result result;
        bool helperFailed;
    };
    // No progress is reported here, so finish plans the whole recording: 550400 + 549600 =
    // 1100000, and not the 480000 that streaming would cut first. The repeated request has the
    // same range as the failed one.
    const Ranges askedAgain{{0, 550400}, {550400, 549600}, {550400, 549600}};
    // In "one c3" the second text comes from the third call, because the failed call has used up
    // number 2.
    const std::vector<Case> cases = {
        {"the fresh helper answers", {first, exited}, askedAgain, 3, {"one c3", true}, false},
        {"the fresh helper fails too", {first, exited, exited}, askedAgain, 3, {"one", false}, true},
        {"the first helper times out",
         {first, std::make_exception_ptr(SpeechHelperError(SpeechHelperError::Kind::TimedOut))},
         askedAgain,
         3,
         {"one c3", true},
         false},
        {"the request was cancelled",
         {first, std::make_exception_ptr(CancelledError())},
         {{0, 550400}, {550400, 549600}},
         2,
         {"one", false},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        helper.calls.clear();
        helper.answers = c.answers;
        writeSilence(1100000);
        int readies = 0;
        auto run = make("en", [&readies]() -> QCoro::Task<> {
            ++readies;
            co_return;
        });
        EXPECT_EQ(test::run(run->finish(1100000)), c.result);
        EXPECT_EQ(helper.ranges(), c.requests);
        EXPECT_EQ(readies, c.readies);
        EXPECT_EQ(run->isHelperFailed(), c.helperFailed);
        // Holds after success, failure and cancellation alike: no ending may leave the run looking
        // as if a request were still out.
        EXPECT_FALSE(run->isRequesting());
    }
}

TEST_F(ChunkedTranscriptionTest, AFailedStreamingReadStopsEverything) {
    writeSilence(100000); // the capture reports more than the file holds
    auto run = make();
    run->progress(800000);
    EXPECT_TRUE(test::waitUntil([&] { return !run->isWorkerRunning(); }));
    EXPECT_TRUE(run->isFailed());
    // The file now holds all 1100000 samples, so a new read would succeed. The run must stay
    // failed all the same, and neither progress nor finish may start it again.
    writeSilence(1000000);
    run->progress(1100000);
    EXPECT_FALSE(run->isWorkerRunning());
    EXPECT_EQ(test::run(run->finish(1100000)), (ChunkedTranscription::Result{"", false}));
    EXPECT_TRUE(helper.calls.empty());
}

TEST_F(ChunkedTranscriptionTest, CancellingKeepsTheAnswerInFlightAndRequestsNoMore) {
    writeSilence(2000000);
    helper.holding = true;
    auto run = make();
    run->progress(2000000);
    ASSERT_TRUE(test::waitUntil([&] { return helper.held.size() == 1; }));
    run->cancel();
    // Watches the run without owning it, so the test can see when the worker lets go of the last
    // reference.
    std::weak_ptr<ChunkedTranscription> weak = run;
    run.reset(); // the worker keeps it alive until its request is answered
    ASSERT_FALSE(weak.expired());
    helper.releaseOne();
    ASSERT_TRUE(test::waitUntil([&] { return weak.expired(); }));
    // The 2000000 samples held more windows, so a worker that ignored the cancelling would have
    // asked again.
    EXPECT_EQ(helper.calls.size(), 1u);
}

// The next chunk is cut while the helper works on the one before: the requests are still the
// cuts the planner gives one after the other over 50 s windows, sent one at a time, also when
// the recording grows while a chunk is out.
TEST_F(ChunkedTranscriptionTest, CuttingAheadKeepsTheCutsAndTheirOrder) {
    const std::vector<float> audio = speechLike(3000000, 3);
    const Ranges expected = chunksInTurn(audio);
    // Also catches the empty list that chunksInTurn gives when the planner finds no cut.
    ASSERT_GT(expected.size(), 5u);

    // More than one window but not all of the audio, so the worker starts on a recording that is
    // still growing.
    appendSamples(file, std::vector<float>(audio.begin(), audio.begin() + 1300000));
    helper.holding = true;
    auto run = make();
    run->progress(1300000);
    ASSERT_TRUE(test::waitUntil([&] { return helper.held.size() == 1; }));
    // The rest comes while the first chunk is out.
    appendSamples(file, std::vector<float>(audio.begin() + 1300000, audio.end()));
    run->progress(qint64(audio.size()));
    bool finished = false;
    ChunkedTranscription::Result result;
    auto finishing = [](std::shared_ptr<ChunkedTranscription> run, ChunkedTranscription::Result *out,
                        bool *finished) -> QCoro::Task<> {
        *out = co_await run->finish(3000000);
        *finished = true;
    }(run, &result, &finished);
    for (size_t released = 1; released <= expected.size(); ++released) {
        ASSERT_TRUE(test::waitUntil([&] { return helper.held.size() == 1; })) << released;
        // Chunks may be cut ahead but not sent ahead: with one request held, the count must equal
        // the requests released so far plus that one.
        EXPECT_EQ(helper.calls.size(), released);
        helper.releaseOne();
    }
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_EQ(helper.ranges(), expected);
    EXPECT_TRUE(result.complete);
}

// With the chunks of the whole recording cut ahead, what befalls a chunk still happens in its
// turn: a helper that dies on it is asked once more and the next chunks follow, while an
// incomplete answer, a second failure or a cut the file cannot give ends the run right there.
TEST_F(ChunkedTranscriptionTest, ChunksCutAheadMeetFailuresInTheirTurn) {
    const std::vector<float> audio = speechLike(3000000, 4);
    const Ranges chunks = chunksInTurn(audio);
    // Must come before the lines below, which take the first three chunks without checking the
    // size.
    ASSERT_GT(chunks.size(), 5u);
    using Answer = std::variant<SpeechTranscription, std::exception_ptr>;
    const Answer exited = std::make_exception_ptr(SpeechHelperError(SpeechHelperError::Kind::Exited));
    const Answer first = SpeechTranscription{"one", true, 0};
    const Answer half = SpeechTranscription{"half", false, 3};
    const Ranges firstTwo(chunks.begin(), chunks.begin() + 2);
    // The second chunk appears twice in a row, as a repeated request has the same range. The next
    // list goes on from there with the third chunk to the last.
    Ranges secondAskedAgain = firstTwo;
    secondAskedAgain.push_back(chunks[1]);
    Ranges allAskedAgain = secondAskedAgain;
    allAskedAgain.insert(allAskedAgain.end(), chunks.begin() + 2, chunks.end());
    struct Case {
        const char *name;
        std::deque<Answer> answers;
        qint64 fileSamples; // the capture reports all of them
        Ranges requests;
        bool complete;
        bool helperFailed;
    };
    // In the last case the file ends 500000 samples after the third chunk's start, short of the
    // 800000 its window needs. The first two chunks must still be sent and answered before that
    // failure ends the run.
    const std::vector<Case> cases = {
        {"the helper dies on the second chunk, a fresh one answers",
         {first, exited},
         3000000,
         allAskedAgain,
         true,
         false},
        {"the helper dies on the second chunk twice", {first, exited, exited}, 3000000, secondAskedAgain, false, true},
        {"the second answer is incomplete", {first, half}, 3000000, firstTwo, false, false},
        {"the file cannot give the third chunk's window", {}, chunks[2].first + 500000, firstTwo, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        helper.calls.clear();
        helper.answers = c.answers;
        appendSamples(file, std::vector<float>(audio.begin(), audio.begin() + c.fileSamples));
        auto run = make();
        // Reporting the full count first lets the worker cut window by window, as chunksInTurn
        // does; finish alone would plan the recording as a whole and give other ranges.
        run->progress(3000000);
        const auto result = test::run(run->finish(3000000));
        EXPECT_EQ(helper.ranges(), c.requests);
        EXPECT_EQ(result.complete, c.complete);
        // Only a helper that died sets this; an incomplete answer or a short file ends the run
        // without it.
        EXPECT_EQ(run->isHelperFailed(), c.helperFailed);
        EXPECT_FALSE(run->isRequesting());
    }
}

TEST_F(ChunkedTranscriptionTest, TextsAreJoinedPerLanguage) {
    const QStringList texts = {" Hello", "", "world ", "\n\t"};
    struct Case {
        const char *language;
        const char *joined;
    };
    // Blank texts are dropped and the others trimmed. Only exactly "ja" and "zh" join without a
    // space; "JA" and "zh-Hans" are treated like any other language.
    for (const Case &c : std::vector<Case>{{"en", "Hello world"},
                                           {"de", "Hello world"},
                                           {"ja", "Helloworld"},
                                           {"zh", "Helloworld"},
                                           {"JA", "Hello world"},
                                           {"zh-Hans", "Hello world"}})
        EXPECT_EQ(ChunkedTranscription::joinTexts(texts, c.language), c.joined) << c.language;

    writeSilence(100000);
    helper.answers = {SpeechTranscription{"   ", true, 0}};
    auto run = make();
    EXPECT_FALSE(run->hasText());
    const auto result = test::run(run->finish(100000));
    EXPECT_TRUE(run->hasText()); // spaces count, although joining drops them
    EXPECT_EQ(result, (ChunkedTranscription::Result{"", true}));
}

// The result is all or nothing: a range that runs past the end, such as 2 samples from offset 3 of
// 4, gives no value rather than a shorter list.
TEST_F(ChunkedTranscriptionTest, ReadsExactlyTheAskedSamples) {
    appendSamples(file, {0.5f, -0.25f, 1.0f, 2.0f});
    EXPECT_EQ(ChunkedTranscription::readSamples(file, 1, 2), (std::vector<float>{-0.25f, 1.0f}));
    EXPECT_FALSE(ChunkedTranscription::readSamples(file, 3, 2)); // short
    EXPECT_FALSE(ChunkedTranscription::readSamples(file, 4, 1)); // nothing there
    EXPECT_FALSE(ChunkedTranscription::readSamples(file, -1, 1));
    EXPECT_FALSE(ChunkedTranscription::readSamples(home.path() + "/missing.f32", 0, 1));
}

// The real helper transcribes a recording whose file grows while it is read: the words of every
// burst come back once, in order, whatever the cuts.
TEST(ChunkedTranscriptionWithHelper, AGrowingRecordingGivesTheJoinedText) {
    test::TempHome home;
    const QString file = home.path() + QStringLiteral("/growing.f32");
    const QString modelPath = home.path() + QStringLiteral("/model.json");
    // The helper gets the path of its request log from this model file; the end of the test counts
    // the lines written there.
    test::writeFile(modelPath, QJsonDocument(QJsonObject{{"requestLog", home.path() + "/requests.log"}}).toJson());

    // 150 s: a 0.4 s burst every 2 s, each with its own level.
    constexpr qint64 total = 150 * 16000;
    std::vector<float> audio(total, 0.0f);
    QStringList words;
    for (int k = 0; k < 75; ++k) {
        // Each burst takes 6400 samples from half a second into its 2 s slot, so there is silence
        // on both sides of it. The 75 slots of 32000 samples fill the recording exactly.
        const qint64 start = k * 32000 + 8000;
        const float level = float(100 + k * 10) / 1000.0f;
        for (qint64 i = start; i < start + 6400; ++i)
            audio[size_t(i)] = (i % 2 ? level : -level);
        // The word is the level times 1000, from w100 for 0.1 to w840 for 0.84. As no two bursts
        // share a level, a lost, repeated or misplaced one changes the text.
        words << QStringLiteral("w%1").arg(100 + k * 10);
    }

    SpeechHelperClient client(test::helperPath(SpeechHelperClient::kStandInExecutableName));
    // Loaded here because readyNow, given to the run below, loads nothing.
    test::run(client.load(modelPath, kRunId));
    auto run = ChunkedTranscription::create(client, file, "en", kRunId, ChunkPolicy::standard(), readyNow);

    // Append 5 s at a time, reporting progress after each piece, as the capture does; halfway,
    // wait until the helper has answered a chunk, so the rest is written while chunks are read.
    qint64 written = 0;
    qint64 streamed = 0;
    while (written < total) {
        const qint64 piece = std::min<qint64>(80000, total - written);
        appendSamples(file, std::vector<float>(audio.begin() + written, audio.begin() + written + piece));
        written += piece;
        run->progress(written);
        // Lets the event loop run, so that the worker and the helper's answers move on between the
        // pieces.
        test::spin(2ms);
        // Met exactly, since 1200000 is 15 pieces of 80000; another piece size could step over it
        // and leave streamed at 0. By then more than one window is written, so a chunk can be
        // committed.
        if (written == total / 2) {
            ASSERT_TRUE(test::waitUntil([&] { return run->committed() > 0; }));
            streamed = run->committed();
        }
    }
    // Shows that a chunk was really streamed before the recording ended, and not only at the stop.
    EXPECT_GE(streamed, ChunkPolicy::standard().softMinSamples);

    const auto result = test::run(run->finish(total));
    EXPECT_EQ(result.text, words.join(' '));
    EXPECT_TRUE(result.complete);
    EXPECT_GT(run->chunkCount(), 4);
    const auto requests = test::readFile(home.path() + "/requests.log").split('\n');
    // Equal numbers also mean that no chunk was asked twice.
    EXPECT_EQ(requests.size() - 2, run->chunkCount()); // the load line and a trailing empty part
    test::run(client.terminate());
}
