#pragma once

// The figures of one recorded Summarize run, stored as JSON with the run's History event: what
// was asked, what went in and came out, how the stream ended, the model's token counts, the
// timings and the model file. Every field is optional; the session fills all but the token
// counts, the languages and the first-text time whenever it records a run.

#include "core/measurementscodec.h"
#include "llm/replyend.h"
#include "llm/streamedreply.h"
#include "tools/summarize/summarylanguage.h"
#include "tools/summarize/summarystyle.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

struct SummarizeMeasurements : CodedMeasurements<SummarizeMeasurements> {
    static constexpr qint64 kVersion = 1;
    static constexpr qint64 kCountVersion = 1;

    using End = ReplyEnd;

    // What a run read when it started.
    struct Start {
        QString text;
        SummaryStyle style = SummaryStyle::KeyPoints;
        SummaryLanguage languageChoice = SummaryLanguage::SameAsText;
        std::optional<QString> detected;
        std::optional<QString> outputLanguage;
    };

    std::optional<SummaryStyle> style;
    std::optional<SummaryLanguage> languageChoice;
    std::optional<QString> sourceLanguage;
    std::optional<QString> outputLanguage;
    std::optional<qint64> sourceCharacters;
    std::optional<qint64> sourceWords;
    std::optional<qint64> resultCharacters;
    std::optional<qint64> resultWords;
    std::optional<qint64> countVersion;
    std::optional<End> end;
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    std::optional<qint64> firstTextMs;
    std::optional<qint64> summarizeMs;
    std::optional<QString> textModel;

    bool operator==(const SummarizeMeasurements &) const = default;

    // The record of a run from its start and its reply (the reply's text as the run ended);
    // milliseconds are whole, the fraction dropped. The source words count in the detected
    // language, the result words in the output language.
    static SummarizeMeasurements measure(const Start &start, const StreamedReply::Result &reply,
                                         const QString &textModel);

    static const MeasurementsCodec<SummarizeMeasurements> &codec();
};

} // namespace velmora
