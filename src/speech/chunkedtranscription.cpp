#include "speech/chunkedtranscription.h"

#include "core/runinbackground.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace velmora {

std::shared_ptr<ChunkedTranscription> ChunkedTranscription::create(SpeechHelper &helper, QString sampleFile,
                                                                   QString language, QUuid id, ChunkPolicy policy,
                                                                   std::function<QCoro::Task<>()> ready) {
    return std::shared_ptr<ChunkedTranscription>(
        new ChunkedTranscription(helper, std::move(sampleFile), std::move(language), id, policy, std::move(ready)));
}

ChunkedTranscription::ChunkedTranscription(SpeechHelper &helper, QString sampleFile, QString language, QUuid id,
                                           ChunkPolicy policy, std::function<QCoro::Task<>()> ready)
    : m_helper(&helper), m_url(std::move(sampleFile)), m_language(std::move(language)), m_id(id), m_policy(policy),
      m_ready(std::move(ready)) {}

void ChunkedTranscription::progress(qint64 samplesWritten) {
    m_written = std::max(m_written, samplesWritten);
    if (m_workerDone || m_finishing || m_failed)
        return;
    if (m_written - m_committed < kStreamingWindowSamples)
        return;
    m_workerDone.emplace();
    m_workerCancel = CancellationSource();
    // Runs on by itself; it keeps the transcription alive until it ends.
    runWorker(shared_from_this(), m_workerCancel.token());
}

std::vector<Promise<ChunkedTranscription::PlannedCut>> ChunkedTranscription::cutAhead(qint64 offset, qint64 limit,
                                                                                      CancellationToken stop) const {
    // A first cut is never shorter than the soft minimum, so this many promises hold every chunk
    // the written part can give.
    const qint64 most =
        std::max<qint64>(limit - offset - kStreamingWindowSamples, 0) / std::max<qint64>(m_policy.softMinSamples, 1) +
        1;
    std::vector<Promise<PlannedCut>> cuts(static_cast<size_t>(most));
    // One job cuts them all, so the pool thread wakes once for as many chunks as are written, and
    // the requests never wait on a fresh job while the helper is idle.
    // Only the windows a cut can fall in are read (up to the window's end, which the file must
    // hold), into one buffer the reads fill.
    runInBackground([file = m_url, policy = m_policy, offset, limit, stop, cuts]() mutable {
        size_t next = 0;
        try {
            const qint64 count = std::min(kStreamingWindowSamples, ChunkPlanner::firstCutReach(policy));
            const qint64 from = std::min(ChunkPlanner::firstCutStart(policy), count - 1);
            const std::unique_ptr<float[]> samples(new float[size_t(count - from)]);
            const std::span<float> tail(samples.get(), size_t(count - from));
            qint64 at = offset;
            while (next < cuts.size() && !stop.isCancelled() && limit - at >= kStreamingWindowSamples) {
                std::optional<qint64> length;
                if (readInto(file, at + from, tail)) {
                    if (const auto cut = ChunkPlanner::firstCutFrom(tail, from, policy))
                        length = cut->upper;
                }
                cuts[next++].resolve(PlannedCut{at, length});
                if (!length)
                    break;
                at += *length;
            }
        } catch (...) {
            for (; next < cuts.size(); ++next)
                cuts[next].reject(std::current_exception());
        }
        for (; next < cuts.size(); ++next)
            cuts[next].resolve(PlannedCut{});
    });
    return cuts;
}

QCoro::Task<> ChunkedTranscription::runWorker(std::shared_ptr<ChunkedTranscription> self, CancellationToken token) {
    // The chunks are cut on a pool thread ahead of the requests, as far as the recording has
    // been written, while the helper works; the requests still go out one at a time, in order.
    CancellationSource cutting(token);
    std::deque<Promise<PlannedCut>> ahead;
    while (!self->m_failed && !token.isCancelled() && self->m_written - self->m_committed >= kStreamingWindowSamples) {
        const qint64 at = self->m_committed;
        if (ahead.empty()) {
            auto cuts = self->cutAhead(at, self->m_written, cutting.token());
            ahead.assign(cuts.begin(), cuts.end());
        }
        const Promise<PlannedCut> planned = ahead.front();
        ahead.pop_front();
        const PlannedCut cut = co_await planned;
        if (cut.at != at) {
            // The cutting stopped short of here, and the recording has grown since it began.
            ahead.clear();
            continue;
        }
        if (!cut.length) {
            self->m_failed = true;
            break;
        }
        if (self->m_failed || token.isCancelled())
            break;
        co_await self->transcribeChunk(*cut.length);
    }
    cutting.cancel();
    Promise<void> done = *self->m_workerDone;
    self->m_workerDone.reset();
    done.resolve();
}

namespace {

// A request that failed because of the helper itself (it went, hung, broke the protocol or was
// not there) rather than because the run was cancelled.
bool isHelperFailure(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const SpeechHelperError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<> ChunkedTranscription::transcribeChunk(qint64 count) {
    auto keep = shared_from_this();
    // A helper that answered earlier chunks may die on this one: what it gave stays, and the
    // chunk is asked once more of a fresh helper (ready starts one when none is loaded).
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (m_ready)
                co_await m_ready();
        } catch (...) {
            m_failed = true;
            m_helperFailed = true;
            break;
        }
        if (m_failed) {
            m_helperFailed = m_helperFailed || attempt > 0;
            break;
        }
        SpeechTranscription result;
        std::exception_ptr error;
        if (!m_requestDone)
            m_requestDone.emplace();
        QCoro::Task<SpeechTranscription> request = m_helper->transcribe(m_url, m_committed, count, m_language, m_id);
        try {
            result = co_await std::move(request);
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) {
            m_texts.append(result.text);
            if (result.complete)
                m_committed += count;
            else
                m_failed = true;
            break;
        }
        if (attempt == 1 || m_failed || !isHelperFailure(error)) {
            m_failed = true;
            m_helperFailed = true;
            break;
        }
    }
    if (m_requestDone) {
        Promise<void> done = *m_requestDone;
        m_requestDone.reset();
        done.resolve();
    }
}

QCoro::Task<> ChunkedTranscription::requestSettled() {
    auto keep = shared_from_this();
    if (m_requestDone) {
        const Promise<void> done = *m_requestDone;
        co_await done;
    }
}

QCoro::Task<ChunkedTranscription::Result> ChunkedTranscription::finish(qint64 total) {
    auto keep = shared_from_this();
    m_finishing = true;
    m_written = total;
    if (m_workerDone) {
        const Promise<void> worker = *m_workerDone;
        co_await worker;
    }
    if (!m_failed && m_committed < total) {
        for (const SampleRange &chunk : planRest()) {
            co_await transcribeChunk(chunk.length());
            if (m_failed)
                break;
        }
    }
    co_return Result{joinTexts(m_texts, m_language), !m_failed};
}

void ChunkedTranscription::cancel() {
    m_failed = true;
    m_workerCancel.cancel();
}

std::vector<SampleRange> ChunkedTranscription::planRest() {
    const qint64 rest = m_written - m_committed;
    if (rest <= m_policy.hardMaxSamples)
        return {SampleRange{0, rest}};
    const auto samples = readSamples(m_url, m_committed, rest);
    if (!samples) {
        m_failed = true;
        return {};
    }
    return ChunkPlanner::plan(*samples, {}, m_policy);
}

bool ChunkedTranscription::hasText() const {
    return std::any_of(m_texts.begin(), m_texts.end(), [](const QString &t) { return !t.isEmpty(); });
}

QString ChunkedTranscription::joinTexts(const QStringList &texts, const QString &language) {
    QStringList kept;
    for (const QString &text : texts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    const bool noSpaces = language == QLatin1String("ja") || language == QLatin1String("zh");
    return kept.join(noSpaces ? QString() : QStringLiteral(" "));
}

bool ChunkedTranscription::readInto(const QString &sampleFile, qint64 offset, std::span<float> samples) {
    const auto count = qint64(samples.size());
    if (offset < 0 || count > std::numeric_limits<qint64>::max() / 4 - offset)
        return false;
    // A fresh handle for every read, while the capture appends through its own.
    const int fd = ::open(QFile::encodeName(sampleFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char *out = reinterpret_cast<char *>(samples.data());
    const qint64 want = count * 4;
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, out + got, size_t(want - got), off_t(offset * 4 + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got != want || want == 0)
        return false;
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
        for (float &s : samples)
            s = qFromLittleEndian(s);
    }
    return true;
}

std::optional<std::vector<float>> ChunkedTranscription::readSamples(const QString &sampleFile, qint64 offset,
                                                                    qint64 count) {
    if (count < 0 || offset < 0 || count > std::numeric_limits<qint64>::max() / 4 - offset)
        return std::nullopt;
    std::vector<float> samples(static_cast<size_t>(count));
    if (!readInto(sampleFile, offset, samples))
        return std::nullopt;
    return samples;
}

} // namespace velmora
