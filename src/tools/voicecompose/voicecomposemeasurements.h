#pragma once

// The figures of one Voice Compose run, stored as JSON with the run's finished attempt: the
// recording, the transcription, the clean-up and compose steps, what came out and which model
// files did the work. Every field is optional so that a run that ended early stores only what it
// reached; a re-run in another format stores a record of its own.

#include "core/measurementscodec.h"
#include "llm/replyend.h"
#include "llm/streamedreply.h"
#include "tools/voicecompose/composeformat.h"
#include "tools/voicecompose/composition.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

struct VoiceComposeMeasurements : CodedMeasurements<VoiceComposeMeasurements> {
    Q_GADGET
public:
    // Whether the clean-up step's text replaced the transcript. Stored by their names.
    enum class Cleanup { Applied, Skipped };
    Q_ENUM(Cleanup)
    using End = ReplyEnd;

    static constexpr qint64 version = 1;
    static constexpr qint64 kCountVersion = 1;

    std::optional<ComposeFormat> format;
    std::optional<QString> spokenLanguage;
    std::optional<QString> outputLanguage;
    std::optional<double> audioSeconds;
    std::optional<qint64> chunks;
    std::optional<bool> micInterrupted;
    std::optional<qint64> transcribeMs;
    std::optional<qint64> spokenCharacters;
    std::optional<qint64> spokenWords;
    std::optional<Cleanup> cleanup;
    std::optional<qint64> cleanupMs;
    std::optional<qint64> cleanupPromptTokens;
    std::optional<qint64> cleanupCompletionTokens;
    std::optional<End> end;
    std::optional<qint64> firstTextMs;
    std::optional<qint64> composeMs;
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    std::optional<qint64> characters;
    std::optional<qint64> words;
    std::optional<qint64> countVersion;
    std::optional<QString> speechModel;
    std::optional<QString> textModel;

    bool operator==(const VoiceComposeMeasurements &) const = default;

    // The compose reply: how it ended, its first-text and total times (whole milliseconds, the
    // fraction dropped) and its token counts.
    void record(const StreamedReply::Result &reply);
    // The clean-up's fields (the cleaned text counted in the spoken language when there is
    // text), then the compose reply's when there is one.
    void record(const Composition::Result &result);
    // The result's counts: characters and words (in the output language, else the spoken one)
    // when there is text, and the counting rules' version with them.
    void countResult(const QString &text);

    static const MeasurementsCodec<VoiceComposeMeasurements> &codec();
};

// Whole milliseconds of a duration, truncated toward zero.
qint64 wholeMilliseconds(std::chrono::nanoseconds duration);

} // namespace velmora
