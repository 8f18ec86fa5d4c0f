/*
 * Scripted doubles for a recorder's capture, speech helper, cues, history store and owner. Calls
 * note themselves in a journal, and some then wait at a gate or throw a preset error, so a test
 * can hold one step, act on another and compare the order. Stopping a capture or ending the helper
 * also fails the gates that its held calls wait at, so those calls throw instead of hanging.
 */
#include "recordingfakes.h"

#include "core/uuid.h"
#include "support/testsupport.h"

#include <QFile>

namespace velmora::test {

// Keeps the order of the entries, whatever the order of the prefixes.
QStringList Journal::only(const QStringList &prefixes) const {
    QStringList out;
    for (const QString &entry : entries)
        for (const QString &prefix : prefixes)
            if (entry.startsWith(prefix)) {
                out.append(entry);
                // An entry matching two prefixes, such as "capture" and "capture.st", is listed
                // once.
                break;
            }
    return out;
}

QCoro::Task<> Gate::pass() const {
    if (promise) {
        // The coroutine waits on its own copy, so the wait does not depend on the gate's member
        // staying set. Without a promise the call passes straight through.
        const Promise<void> held = *promise;
        co_await held;
    }
}

QCoro::Task<QString> FakeCapture::start(std::optional<QString>, QUuid recordingID, std::optional<QString> stagingPath) {
    m_journal.add(QStringLiteral("capture.start"));
    // Thrown before any state is reset, so a failed start is journaled but leaves the previous
    // run's file and counts as they were.
    if (startError)
        std::rethrow_exception(startError);
    url = stagingPath.value_or(m_folder + QLatin1Char('/') + uuidString(recordingID) + QStringLiteral(".f32"));
    test::writeFile(url, QByteArray());
    samples = 0;
    cutShortBy = nullptr;
    lost = {};
    left.clear();
    running = true;
    co_return QString(url); // a copy: GCC 12 moves from a member named in co_return
}

QCoro::Task<> FakeCapture::beginRecording() {
    m_journal.add(QStringLiteral("capture.begin"));
    co_await beginGate.pass();
    // Looked at after the gate, so a capture stopped during the wait reports a cancellation even
    // when beginError is set.
    if (!running)
        throw CancelledError();
    if (beginError)
        std::rethrow_exception(beginError);
}

void FakeCapture::write(const std::vector<float> &more) {
    QFile file(url);
    if (!file.open(QIODevice::Append))
        return;
    file.write(reinterpret_cast<const char *>(more.data()), qint64(more.size() * sizeof(float)));
    file.close();
    samples += qint64(more.size());
    // Carries the running total, not the size of this write: two writes of 8000 samples emit 8000,
    // then 16000.
    emit samplesWritten(samples);
}

void FakeCapture::moveTo(const QString &path, int cause) {
    m_journal.add(QStringLiteral("capture.moved"));
    QFile::copy(url, path);
    // The old file stays on disk until cancel() removes it. The path changes before the signal, so
    // a slot that writes more appends to the new file.
    left.append(url);
    url = path;
    emit moved(path, cause);
}

void FakeCapture::failWriting(std::exception_ptr error) {
    // Kept rather than thrown: stop() hands it over inside the recording, and the next start()
    // clears it.
    cutShortBy = std::move(error);
    emit writeFailed();
}

QCoro::Task<SpeechRecording> FakeCapture::stop() {
    m_journal.add(QStringLiteral("capture.stop"));
    running = false;
    beginGate.fail(std::make_exception_ptr(CancelledError()));
    if (stopError)
        std::rethrow_exception(stopError);
    co_return SpeechRecording{QString(url), samples, cutShortBy, lost};
}

QCoro::Task<> FakeCapture::cancel(bool keepingFile) {
    m_journal.add(keepingFile ? QStringLiteral("capture.cancel keep") : QStringLiteral("capture.cancel delete"));
    // While held here the capture still counts as running and its files are untouched.
    co_await cancelGate.pass();
    running = false;
    beginGate.fail(std::make_exception_ptr(CancelledError()));
    if (!keepingFile && !url.isEmpty())
        QFile::remove(url);
    // Files left behind by moves go even when keepingFile spares the current one.
    for (const QString &file : std::as_const(left))
        QFile::remove(file);
    ++cancelsDone;
}

QCoro::Task<> FakeHelper::load(QString, QUuid) {
    m_journal.add(QStringLiteral("helper.load"));
    if (loaded)
        co_return;
    ++pending;
    std::exception_ptr error;
    try {
        co_await loadGate.pass();
    } catch (...) {
        // Caught so that pending is lowered on failure too; the error is rethrown afterwards,
        // ahead of any loadError.
        error = std::current_exception();
    }
    --pending;
    if (!error && loadError)
        error = loadError;
    if (error)
        std::rethrow_exception(error);
    loaded = true;
}

QCoro::Task<SpeechTranscription> FakeHelper::transcribe(QString sampleFile, qint64 offset, qint64 count, QString,
                                                        QUuid) {
    m_journal.add(QStringLiteral("helper.transcribe %1+%2").arg(offset).arg(count));
    lastFile = sampleFile;
    ++pending;
    std::exception_ptr error;
    try {
        co_await transcribeGate.pass();
    } catch (...) {
        error = std::current_exception();
    }
    --pending;
    if (error)
        std::rethrow_exception(error);
    // The exchange uses up the allowance made by exitAfterAnswering(), so only one answer gets
    // through after the exit.
    if (!loaded && !std::exchange(m_answerAfterExit, false))
        throw SpeechHelperError(SpeechHelperError::Kind::Unavailable);
    // Whole seconds at 16000 samples each: offset 40000 gives "words 2".
    co_return SpeechTranscription{text.value_or(QStringLiteral("words %1").arg(offset / 16000)), true, 0};
}

QCoro::Task<> FakeHelper::terminate() {
    m_journal.add(QStringLiteral("helper.terminate"));
    ++terminations;
    loaded = false;
    const auto exited = std::make_exception_ptr(SpeechHelperError(SpeechHelperError::Kind::Exited));
    loadGate.fail(exited);
    transcribeGate.fail(exited);
    co_return;
}

void FakeHelper::crash() {
    loaded = false;
    // Listeners hear of the exit before the held calls are failed.
    emit failed();
    const auto exited = std::make_exception_ptr(SpeechHelperError(SpeechHelperError::Kind::Exited));
    loadGate.fail(exited);
    transcribeGate.fail(exited);
}

void FakeHelper::exitAfterAnswering() {
    loaded = false;
    // Set before the gate opens, because the released call checks it once loaded is already false.
    m_answerAfterExit = true;
    emit failed();
    transcribeGate.open();
}

QCoro::Task<> FakeSounds::playStart(CancellationToken token) {
    m_journal.add(QStringLiteral("cue.start"));
    // Like the real cue, a cancelled start returns at once.
    Gate *gate = &startGate;
    auto stopping = token.onCancelled([gate] { gate->open(); });
    co_await startGate.pass();
    // Also reached after a cancellation, since that opens the gate rather than failing it.
    m_journal.add(QStringLiteral("cue.start done"));
}

double FakeSounds::play(bool rising) {
    m_journal.add(rising ? QStringLiteral("cue.rising") : QStringLiteral("cue.falling"));
    return 0.2;
}

QString FakeHistoryStore::stagedURL(const QUuid &taskId) const {
    return m_folder + QStringLiteral("/Staging/") + uuidString(taskId) + QStringLiteral(".f32");
}

QCoro::Task<> FakeHistoryStore::begin(QUuid, std::optional<QString> language, QDateTime) {
    m_journal.add(QStringLiteral("history.begin ") + language.value_or(QStringLiteral("-")));
    co_await beginGate.pass();
    if (failBegin)
        throw Error(QStringLiteral("Velmora.Test"), 1);
    co_return;
}

QCoro::Task<> FakeHistoryStore::discard(QUuid taskId) {
    m_journal.add(QStringLiteral("history.discard"));
    // A failing discard leaves the staged samples in place.
    if (failDiscard)
        throw Error(QStringLiteral("Velmora.Test"), 2);
    QFile::remove(stagedURL(taskId));
    co_return;
}

QCoro::Task<> TestOwner::transcriptDidArrive(SpeechRecorder::Transcript t, QUuid id) {
    // Stored and noted before the hook runs, so the hook can already read it; the caller then
    // waits for the hook's task.
    transcript = t;
    note(QStringLiteral("transcript ") + t.text);
    if (onTranscript) {
        auto work = onTranscript(t, id);
        co_await std::move(work);
    }
}

QCoro::Task<> TestOwner::operationDidEnd(QUuid id, ActivityEvent::Outcome outcome) {
    note(QStringLiteral("didEnd ") + ActivityEvent::toString(outcome));
    if (onEnd) {
        auto work = onEnd(id, outcome);
        co_await std::move(work);
    }
}

} // namespace velmora::test
