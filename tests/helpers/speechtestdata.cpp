/*
 * Reads recorded speech with its transcripts from disk and scores a recogniser's text against
 * them. speechTestUtterances collects file names and reference texts first, then fills in the
 * samples through readSpeechFile. A test splits both the reference and the heard text with words
 * and passes the two lists to wordEdits. Failures are not reported in detail: a missing or
 * unreadable file shows as an empty result, which the caller has to check.
 */
#include "speechtestdata.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace velmora::test {

std::vector<float> readSpeechFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("RIFF")) {
        // The samples are in the "data" chunk.
        const qsizetype data = bytes.indexOf("data", 12);
        if (data < 0)
            return {};
        // Skips the four letters of the tag and the four bytes of the chunk's size; the rest of
        // the file is taken as samples.
        bytes = bytes.mid(data + 8);
    }
    // The division drops an odd last byte: 5 bytes give 2 samples.
    std::vector<float> samples(size_t(bytes.size() / 2));
    for (size_t i = 0; i < samples.size(); ++i) {
        qint16 v;
        // Copied rather than read through a cast pointer, because the bytes need not be aligned
        // for a qint16.
        std::memcpy(&v, bytes.constData() + i * 2, 2);
        // Maps the 16-bit range to -1.0 up to just below 1.0: -32768 becomes -1.0 and 16384
        // becomes 0.5.
        samples[i] = float(v) / 32768.0f;
    }
    return samples;
}

QStringList words(const QString &text) {
    return text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::vector<Utterance> speechTestUtterances() {
    const QString root = QString::fromLatin1(kSpeechTestData);
    std::vector<Utterance> list;
    list.push_back({root + QStringLiteral("/goforward.raw"), QStringLiteral("go forward ten meters"), {}});
    // Transcription lines: "<s> words </s> (file id)".
    for (const QString &folder : {QStringLiteral("cards"), QStringLiteral("librivox")}) {
        QFile f(root + QLatin1Char('/') + folder +
                (folder == QLatin1String("cards") ? QStringLiteral("/cards.transcription")
                                                  : QStringLiteral("/transcription")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Splits at the last bracket: "<s> two words </s> (x1)" gives the id x1 and, once the
            // marks and outer spaces are gone, "two words".
            const qsizetype open = line.lastIndexOf(QLatin1Char('('));
            const QString id = line.mid(open + 1).chopped(1);
            QString said = line.left(open);
            said.remove(QStringLiteral("<s>")).remove(QStringLiteral("</s>"));
            list.push_back({root + QLatin1Char('/') + folder + QLatin1Char('/') + id + QStringLiteral(".wav"),
                            said.simplified(),
                            {}});
        }
    }
    for (Utterance &u : list) {
        u.samples = readSpeechFile(u.file);
        // One unreadable recording empties the whole list, so that a test cannot pass on part of
        // the data.
        if (u.samples.empty())
            return {};
    }
    return list;
}

// Fills the edit distance table row by row, keeping two rows. "go forward two" against the
// reference "go forward ten meters" gives 2: one word replaced, one missing.
int wordEdits(const QStringList &reference, const QStringList &hypothesis) {
    std::vector<int> previous(size_t(hypothesis.size()) + 1), current(previous.size());
    // The row for an empty reference: j heard words cost j insertions.
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= hypothesis.size(); ++j) {
            const int substitution = previous[size_t(j - 1)] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // The swap has just moved the finished row into previous. With an empty reference the loop
    // does not run and this is the number of heard words.
    return previous.back();
}

} // namespace velmora::test
