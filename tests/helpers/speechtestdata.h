#pragma once

// The recordings of human speech in Debian's pocketsphinx-testdata package, with what is said in
// them, as 16 kHz float samples; and the word error rate by which recognition is measured.

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::test {

inline constexpr const char *kSpeechTestData = "/usr/share/pocketsphinx/test/data";
inline constexpr const char *kSpeechModel = "/usr/share/pocketsphinx/model/en-us";

struct Utterance {
    QString file;
    QString reference; // lower case words
    std::vector<float> samples;
};

// "go forward ten meters", then the card names and the read book passages; empty when the
// package is missing.
std::vector<Utterance> speechTestUtterances();
// 16-bit little-endian mono samples (a headerless file or a WAVE file) as floats.
std::vector<float> readSpeechFile(const QString &path);

// Word-level edit distance: substitutions, insertions and deletions.
int wordEdits(const QStringList &reference, const QStringList &hypothesis);
QStringList words(const QString &text);

} // namespace velmora::test
