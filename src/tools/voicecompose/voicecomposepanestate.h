#pragma once

// What the Voice Compose page draws from: a snapshot of the session and the shared recorder
// taken at every update, the fixed states shown for screenshots instead, and the progress steps
// of a run after its recording.

#include "text/countlabel.h"
#include "tools/voicecompose/composeformat.h"
#include "tools/voicecompose/voicecomposesession.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

struct VoiceComposePaneState {
    using Phase = VoiceComposeSession::Phase;
    using Failure = VoiceComposeSession::Failure;

    Phase phase = Phase::Idle;
    ComposeFormat format = ComposeFormat::Email;
    std::optional<QDateTime> startedAt;
    double seconds = 0;
    double level = 0;
    QString result;
    std::optional<ComposeFormat> resultFormat;
    std::optional<QString> resultLanguage;
    std::optional<Failure> failure;
    bool isEdited = false;
    // The writing model's answer ran past any answer's length and was cut.
    bool isCut = false;
    // Dictation, not Voice Compose, holds the shared recorder.
    bool dictationRunning = false;
    // The recorder is still finishing a run of Voice Compose's or of nobody's.
    bool cleaningUp = false;

    static VoiceComposePaneState of(const VoiceComposeSession &session);

    // The fixed state named ("empty", "missing", "listening", "transcribing", "cleaning",
    // "streaming", "done", "edited", "failed", "busy"), built at now; none for any other name.
    static std::optional<VoiceComposePaneState> preview(const QString &name, const QDateTime &now);
    // The email the previews show.
    static QString sampleEmail();

    // How the result's words are counted (off the main thread for a long result), in its language.
    static TextLength measureWords(const QString &result, const std::optional<QString> &language);
    // "%n words" of the result while idle with a result whose words are counted, in the in-app
    // language; else none.
    std::optional<QString> wordCountLabel(const std::optional<TextLength> &words) const;
    // The note on a result cut because the writing model's answer ran past any answer's length.
    static QString pastAnyAnswerNote();
    // While idle with a result: the result language's name in the display locale (when it has
    // one), then the note of a text cut past any answer's length, then "Edited" when the user
    // changed it.
    QStringList resultNotes(const QString &displayLocale) const;

    bool operator==(const VoiceComposePaneState &) const = default;
};

// The progress list of a run after its recording: transcribe, clean up and, but for clean
// text, write.
struct VoiceComposeSteps {
    enum class Step { Transcribe, CleanUp, Write };
    enum class Progress { Finished, Running, ToCome };
    struct Row {
        Step step;
        Progress progress;
        QString text;
        bool operator==(const Row &) const = default;
    };

    // Transcribing and cleaning are their own steps; every other phase counts as writing.
    static QList<Row> rows(VoiceComposeSession::Phase phase, ComposeFormat format);
};

} // namespace velmora
