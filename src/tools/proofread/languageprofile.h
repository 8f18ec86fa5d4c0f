#pragma once

// Everything the checking engine does differently for English and Japanese, in one record; no
// other part of the engine asks which language it checks.

#include "text/texttoken.h"
#include "tools/proofread/proofreadlanguage.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

// A text in its canonical form, with where each of its units came from: origins[i] is the
// offset in the source of unit i, and origins has one more entry, the source's length.
struct NormalizedText {
    QString text;
    QList<qsizetype> origins;
};

struct LanguageProfile {
    ProofreadLanguage language = ProofreadLanguage::English;
    QString sentenceLanguage;  // the sentence breaker's locale
    qsizetype chunkTarget = 0; // longest span of a chunk of several sentences
    qsizetype sentenceCap = 0; // longest sentence kept whole
    // The length of the first piece of a sentence longer than limit.
    qsizetype (*splitPoint)(QStringView text, qsizetype limit) = nullptr;
    // Tokens that tile the text.
    QList<TextToken> (*tokenize)(QStringView text) = nullptr;
    // The canonical form that the model's corrections are brought into.
    NormalizedText (*normalizeMapped)(QStringView text) = nullptr;
    bool mergeAcrossSingleSpace = false;
    int maxEditWords = 4;
    std::optional<qsizetype> maxEditChars;
    bool keepWhitespaceOnlyEdits = false;
    bool checkUSUKSpelling = false;
    double maxTokensPerChar = 1.0;

    QString normalize(QStringView text) const { return normalizeMapped(text).text; }

    static const LanguageProfile &english();
    static const LanguageProfile &japanese();
    // Japanese when the text has kana or kanji and they weigh at least half as much as its
    // Latin letters; English otherwise (also for no letters at all).
    static const LanguageProfile &detect(QStringView text);

    static qsizetype englishSplitPoint(QStringView text, qsizetype limit);
    static qsizetype japaneseSplitPoint(QStringView text, qsizetype limit);
    static QList<TextToken> englishTokens(QStringView text);
    static QList<TextToken> japaneseTokens(QStringView text);
    static NormalizedText englishNormalized(QStringView text);
    static NormalizedText japaneseNormalized(QStringView text);
};

} // namespace velmora
