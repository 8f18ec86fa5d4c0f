#pragma once

// What becomes of a transcript: the clean-up step (Dictation's request) and, for every format
// but clean text, the compose step that streams the text in the format.

#include "core/cancellationtoken.h"
#include "library/records.h"
#include "llm/streamedreply.h"
#include "recording/cleanupcontext.h"
#include "tools/voicecompose/composeformat.h"

#include <QString>

#include <chrono>
#include <optional>

namespace velmora {

class TextGenerator;

namespace Composition {

struct Cleanup {
    // The cleaned transcript when the clean-up was applied, else the transcript as it came.
    QString text;
    bool applied = false;
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    std::chrono::nanoseconds duration{0};

    bool operator==(const Cleanup &) const = default;
};

struct Result {
    Cleanup cleanup;
    // The compose reply; none for clean text.
    std::optional<StreamedReply::Result> reply;

    // Completed with text and a finished reply (or cleaned text without one); partial with text
    // from a reply that was cut short; failed without text or after a failure.
    ActivityEvent::Outcome outcome() const;
    // The reply's text, or the cleaned text without a reply.
    QString text() const;

    bool operator==(const Result &) const = default;
};

// A reply without a single letter or number says nothing: it counts as empty.
QString contentOf(const QString &text);

// The clean-up raced against its budget; the transcript unchanged when the reply is late,
// refused, failed or cancelled.
QCoro::Task<Cleanup> clean(QString transcript, CleanupContext context, TextGenerator &llm, CancellationToken token);

// The streamed compose request within the format's budget, the content test applied to its
// text; a closing tag of the text that the reply copied reads as written. Already cancelled: no
// request, an empty stopped reply.
QCoro::Task<StreamedReply::Result> compose(QString cleanedText, ComposeFormat format, QString outputLanguage,
                                           TextGenerator &llm, StreamedReply::Progress progress,
                                           CancellationToken token);

} // namespace Composition

} // namespace velmora
