#include "pocketsphinxrecogniser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace velmora::helper {

namespace {
constexpr qsizetype kFrame = 160;         // 10 ms
constexpr qsizetype kPauseFrames = 30;    // a pause of 300 ms or more separates stretches
constexpr qsizetype kMarginFrames = 15;   // silence kept around each stretch
constexpr qsizetype kMinSpeechFrames = 5; // shorter bursts (clicks) are not speech
constexpr double kFloorRms = 0.002;       // quieter than this is always silence (about -54 dBFS)

// The hidden Markov model folder, the language model and the dictionary.
const char *const kFiles[] = {"en-us", "en-us.lm.bin", "cmudict-en-us.dict"};

// Whether a binary model definition holds all that its header declares. PocketSphinx maps the
// file and reads a short one past its end: it crashes, or, where the memory after the file
// happens to be readable, loads a damaged model as if it were whole. A text definition is left
// to PocketSphinx, which reads it line by line.
bool binaryDefinitionIsWhole(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(8);
    if (head.size() < 4 || (head.left(4) != "BMDF" && head.left(4) != "FDMB"))
        return true;
    const bool swapped = head.left(4) == "FDMB";
    const qint64 size = file.size();
    qint64 offset = 8;
    const auto int32At = [&](qint64 at, qint32 &value) {
        if (at + 4 > size || !file.seek(at))
            return false;
        const QByteArray bytes = file.read(4);
        if (bytes.size() != 4)
            return false;
        quint32 v = 0;
        std::memcpy(&v, bytes.constData(), 4);
        if (swapped)
            v = __builtin_bswap32(v);
        value = qint32(v);
        return true;
    };
    // The format description, then the ten counts of the header.
    qint32 descriptionLength = 0;
    if (!int32At(offset, descriptionLength) || descriptionLength < 0)
        return false;
    offset += 4 + descriptionLength;
    qint32 counts[10] = {};
    for (qint32 &count : counts) {
        if (!int32At(offset, count) || count < 0)
            return false;
        offset += 4;
    }
    const qint64 ciPhones = counts[0], phones = counts[1], emitStates = counts[2], sequences = counts[6],
                 treeNodes = counts[8];
    // The phone names, each ended by a NUL, padded to four bytes.
    if (!file.seek(offset))
        return false;
    for (qint64 i = 0; i < ciPhones; ++i) {
        char c = 1;
        while (c != 0) {
            if (!file.getChar(&c))
                return false;
        }
    }
    offset = (file.pos() + 3) & ~qint64(3);
    // The context tree (8 bytes a node), the phones (12 bytes each) and the senone sequences.
    offset += treeNodes * 8 + phones * 12;
    offset += emitStates > 0 ? sequences * emitStates * 2 : sequences;
    return offset <= size;
}
} // namespace

QStringList PocketSphinxRecogniser::requiredFiles() {
    QStringList files;
    for (const char *f : kFiles)
        files.append(QString::fromLatin1(f));
    files.append(QStringLiteral("en-us/mdef"));
    files.append(QStringLiteral("en-us/means"));
    return files;
}

QStringList PocketSphinxRecogniser::decoderOptions() {
    // Dither keeps digital silence from upsetting the features; skipping the second passes
    // costs no accuracy on conversational speech and a third of the time.
    return {QStringLiteral("-dither"), QStringLiteral("yes"),       QStringLiteral("-fwdflat"),
            QStringLiteral("no"),      QStringLiteral("-bestpath"), QStringLiteral("no")};
}

std::unique_ptr<PocketSphinxRecogniser> PocketSphinxRecogniser::open(const QString &folder, QString &error,
                                                                     Options options) {
    const QDir dir(folder);
    for (const QString &file : requiredFiles()) {
        if (!QFileInfo::exists(dir.filePath(file))) {
            error = QStringLiteral("The speech model is missing %1").arg(dir.filePath(file));
            return nullptr;
        }
    }
    if (!binaryDefinitionIsWhole(dir.filePath(QStringLiteral("en-us/mdef")))) {
        error = QStringLiteral("The speech model in %1 is damaged").arg(folder);
        return nullptr;
    }
    // The library logs to standard error by default; the protocol has no use for it.
    err_set_logfp(nullptr);
    const QByteArray hmm = dir.filePath(QStringLiteral("en-us")).toLocal8Bit();
    const QByteArray lm = dir.filePath(QStringLiteral("en-us.lm.bin")).toLocal8Bit();
    const QByteArray dict = dir.filePath(QStringLiteral("cmudict-en-us.dict")).toLocal8Bit();
    QList<QByteArray> arguments{"-hmm", hmm, "-lm", lm, "-dict", dict, "-logfn", "/dev/null"};
    for (const QString &a : decoderOptions() + options.extraArguments)
        arguments.append(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : arguments)
        argv.push_back(a.data());
    cmd_ln_t *config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), TRUE);
    if (!config) {
        error = QStringLiteral("The speech model in %1 cannot be configured").arg(folder);
        return nullptr;
    }
    ps_decoder_t *decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!decoder) {
        error = QStringLiteral("The speech model in %1 cannot be loaded").arg(folder);
        return nullptr;
    }
    return std::unique_ptr<PocketSphinxRecogniser>(new PocketSphinxRecogniser(decoder, options));
}

PocketSphinxRecogniser::PocketSphinxRecogniser(ps_decoder_s *decoder, Options options)
    : m_decoder(decoder), m_options(options) {}

PocketSphinxRecogniser::~PocketSphinxRecogniser() {
    ps_free(m_decoder);
}

std::vector<std::pair<qsizetype, qsizetype>> PocketSphinxRecogniser::speechStretches(std::span<const float> samples) {
    const qsizetype frames = qsizetype(samples.size()) / kFrame + (samples.size() % kFrame ? 1 : 0);
    std::vector<double> rms(size_t(frames), 0.0);
    for (qsizetype f = 0; f < frames; ++f) {
        double sum = 0;
        const qsizetype begin = f * kFrame;
        const qsizetype end = std::min<qsizetype>(begin + kFrame, qsizetype(samples.size()));
        for (qsizetype i = begin; i < end; ++i) {
            const double x = std::isfinite(samples[size_t(i)]) ? samples[size_t(i)] : 0.0;
            sum += x * x;
        }
        rms[size_t(f)] = std::sqrt(sum / double(end - begin));
    }
    // Speech stands out from the background: above the quietest tenth by a margin.
    std::vector<double> sorted = rms;
    double noise = 0;
    if (!sorted.empty()) {
        const auto tenth = sorted.begin() + qsizetype(sorted.size()) / 10;
        std::nth_element(sorted.begin(), tenth, sorted.end());
        noise = *tenth;
    }
    const double threshold = std::max(kFloorRms, noise * 3.0);

    std::vector<std::pair<qsizetype, qsizetype>> stretches; // in frames
    qsizetype start = -1, lastLoud = -1, loudCount = 0;
    auto close = [&] {
        if (start >= 0 && loudCount >= kMinSpeechFrames)
            stretches.emplace_back(start, lastLoud + 1);
        start = -1;
        loudCount = 0;
    };
    for (qsizetype f = 0; f < frames; ++f) {
        if (rms[size_t(f)] < threshold)
            continue;
        if (start >= 0 && f - lastLoud > kPauseFrames)
            close();
        if (start < 0)
            start = f;
        lastLoud = f;
        ++loudCount;
    }
    close();

    // Widen each stretch into its pauses, meeting the neighbour halfway at most.
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    for (size_t i = 0; i < stretches.size(); ++i) {
        qsizetype begin = stretches[i].first - kMarginFrames;
        qsizetype end = stretches[i].second + kMarginFrames;
        if (i > 0)
            begin = std::max(begin, (stretches[i - 1].second + stretches[i].first) / 2);
        if (i + 1 < stretches.size())
            end = std::min(end, (stretches[i].second + stretches[i + 1].first) / 2);
        begin = std::max<qsizetype>(begin, 0) * kFrame;
        end = std::min<qsizetype>(end * kFrame, qsizetype(samples.size()));
        if (end > begin)
            ranges.emplace_back(begin, end);
    }
    return ranges;
}

bool PocketSphinxRecogniser::decode(std::span<const short> samples, QString &text) {
    if (ps_start_utt(m_decoder) < 0)
        return false;
    if (ps_process_raw(m_decoder, samples.data(), samples.size(), FALSE, TRUE) < 0) {
        ps_end_utt(m_decoder);
        return false;
    }
    if (ps_end_utt(m_decoder) < 0)
        return false;
    const char *hyp = ps_get_hyp(m_decoder, nullptr);
    const QString words = QString::fromUtf8(hyp ? hyp : "").simplified();
    if (!words.isEmpty()) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += words;
    }
    return true;
}

bool PocketSphinxRecogniser::recognise(std::span<const float> samples, QString &text) {
    text.clear();
    std::vector<short> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float x) {
        if (!std::isfinite(x))
            return short(0);
        return short(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
    });
    const auto stretches = speechStretches(samples);
    if (!m_options.splitAtPauses) {
        if (stretches.empty())
            return true;
        return decode(pcm, text);
    }
    for (const auto &[begin, end] : stretches) {
        if (!decode(std::span<const short>(pcm).subspan(size_t(begin), size_t(end - begin)), text))
            return false;
    }
    return true;
}

} // namespace velmora::helper
