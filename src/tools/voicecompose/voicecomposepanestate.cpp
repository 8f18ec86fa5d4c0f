/*
 * Turns the session and the shared recorder into plain values that the page can draw and compare,
 * and words the labels around a result. of() copies the live state and preview() builds the same
 * struct from fixed values, so drawing needs no separate path for screenshots. The count and the
 * notes are given only when idle with a result, so a text still being written carries none. rows()
 * finds each step's progress by comparing its place in the Step enum with that of the running
 * step.
 */
#include "tools/voicecompose/voicecomposepanestate.h"

#include "text/languagename.h"
#include "text/wordcount.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// Translates with the "VoiceCompose" table; being a class, it lets lupdate see which table.
struct VoiceComposeTr {
    Q_DECLARE_TR_FUNCTIONS(VoiceCompose)
};

} // namespace

// The snapshot does not follow the session; a new one has to be taken after each change. The
// language is the result's own, which may differ from what the currently selected format would
// give.
VoiceComposePaneState VoiceComposePaneState::of(const VoiceComposeSession &session) {
    const SpeechRecorder &recorder = session.recorder();
    VoiceComposePaneState state;
    state.phase = session.phase();
    state.format = session.format();
    state.startedAt = recorder.recordingStartedAt();
    state.seconds = recorder.recordedSeconds();
    state.level = double(recorder.audioLevel());
    state.result = session.result();
    state.resultFormat = session.resultFormat();
    state.resultLanguage = session.outputLanguage();
    state.failure = session.failure();
    state.isEdited = session.isEdited();
    state.isCut = session.isCutPastAnyAnswer();
    state.dictationRunning = session.recorderBusyElsewhere();
    state.cleaningUp = session.isStopping();
    return state;
}

QString VoiceComposePaneState::sampleEmail() {
    return QStringLiteral(
        "Hi Halvern-san,\n\nFollowing up on the Q3 numbers we discussed this morning: the Osaka plant is tracking "
        "about 4% under forecast, mostly because of the line two retooling.\n\nCould we move the review to "
        "Thursday? That way we'll have the final figures in hand. Could you also check with Quillon-san whether the "
        "NDA has come back from legal?\n\nBest regards,");
}

// An unknown name gives no value, which the caller can tell apart from "empty", whose state is a
// default one with nothing in it.
std::optional<VoiceComposePaneState> VoiceComposePaneState::preview(const QString &name, const QDateTime &now) {
    VoiceComposePaneState state;
    if (name == u"empty" || name == u"missing")
        return state;
    if (name == u"listening") {
        state.phase = Phase::Listening;
        // Placed 42 seconds before now, so elapsed time counted from the start reads 42 seconds at
        // that moment.
        state.startedAt = now.addSecs(-42);
        state.level = 0.62;
        return state;
    }
    if (name == u"transcribing" || name == u"cleaning" || name == u"streaming") {
        state.phase = name == u"transcribing" ? Phase::Transcribing
                      : name == u"cleaning"   ? Phase::Cleaning
                                              : Phase::Streaming;
        state.seconds = 51;
        if (state.phase == Phase::Streaming) {
            const QString sample = sampleEmail();
            // Cuts the sample so that it ends in "under forecast,", like a text in the middle of
            // being written. This depends on the sample's wording: if " mostly" were not found,
            // indexOf() would give -1 and left() would return the whole email.
            state.result = sample.left(sample.indexOf(QStringLiteral(" mostly")));
            state.resultFormat = ComposeFormat::Email;
        }
        return state;
    }
    if (name == u"done" || name == u"edited") {
        state.result = sampleEmail();
        state.resultFormat = ComposeFormat::Email;
        // Gives resultNotes() a language to name; the streaming state has none, as notes are not
        // shown there.
        state.resultLanguage = QStringLiteral("en");
        state.isEdited = name == u"edited";
        return state;
    }
    if (name == u"failed") {
        state.failure = Failure::NoSpeech;
        return state;
    }
    if (name == u"busy") {
        state.dictationRunning = true;
        return state;
    }
    return std::nullopt;
}

TextLength VoiceComposePaneState::measureWords(const QString &result, const std::optional<QString> &language) {
    return {false, countWords(result, language)};
}

// Words not counted yet give no label rather than a count of zero.
std::optional<QString> VoiceComposePaneState::wordCountLabel(const std::optional<TextLength> &words) const {
    if (phase != Phase::Idle || result.isEmpty() || !words)
        return std::nullopt;
    // tr() takes the number as an int and chooses the plural form by it, so one word and two words
    // can read differently in each translation.
    return VoiceComposeTr::tr("%n words", "Result word count", int(words->count));
}

QString VoiceComposePaneState::pastAnyAnswerNote() {
    return VoiceComposeTr::tr("The writing model's answer ran past any answer's length and was cut.",
                              "Result note when the writing model went on past any real answer's length and its "
                              "text was cut there");
}

QStringList VoiceComposePaneState::resultNotes(const QString &displayLocale) const {
    QStringList notes;
    if (phase != Phase::Idle || result.isEmpty())
        return notes;
    if (resultLanguage) {
        const QString name = languageDisplayName(*resultLanguage, displayLocale);
        // A name equal to the code means that no display name was found, and a bare language code
        // would tell the reader nothing.
        if (name != *resultLanguage)
            notes.append(name);
    }
    if (isCut)
        notes.append(pastAnyAnswerNote());
    if (isEdited)
        notes.append(VoiceComposeTr::tr("Edited", "Result note after the user edits the result"));
    return notes;
}

QList<VoiceComposeSteps::Row> VoiceComposeSteps::rows(VoiceComposeSession::Phase phase, ComposeFormat format) {
    using Phase = VoiceComposeSession::Phase;
    // Clean text ends with the clean-up, so it has no writing row.
    QList<Step> steps{Step::Transcribe, Step::CleanUp};
    if (format != ComposeFormat::CleanText)
        steps.append(Step::Write);
    // A clean-text run in its streaming phase gets Write as the current step although it has no
    // such row. Both of its rows then compare as earlier and show as finished, which is what they
    // are.
    const Step current = phase == Phase::Transcribing ? Step::Transcribe
                         : phase == Phase::Cleaning   ? Step::CleanUp
                                                      : Step::Write;
    QList<Row> rows;
    for (Step step : steps) {
        // Relies on the enum listing the steps in the order they run. While cleaning, current is
        // 1: Transcribe (0) is finished, CleanUp (1) is running and Write (2) is to come. A step
        // put in the wrong place in the enum would show the wrong progress.
        const Progress progress = int(step) < int(current) ? Progress::Finished
                                  : step == current        ? Progress::Running
                                                           : Progress::ToCome;
        QString text;
        switch (step) {
        case Step::Transcribe:
            text = progress == Progress::ToCome    ? VoiceComposeTr::tr("Transcribe", "Step still to come after Stop")
                   : progress == Progress::Running ? VoiceComposeTr::tr("Transcribing\u2026")
                                                   : VoiceComposeTr::tr("Transcribed", "Finished step after Stop");
            break;
        case Step::CleanUp:
            text = progress == Progress::ToCome
                       ? VoiceComposeTr::tr("Clean up", "Step still to come: punctuation and filler words")
                   : progress == Progress::Running
                       ? VoiceComposeTr::tr("Cleaning up\u2026")
                       : VoiceComposeTr::tr("Cleaned up", "Finished step: punctuation and filler words");
            break;
        case Step::Write:
            if (progress == Progress::Finished) {
                text = VoiceComposeTr::tr("Written", "Finished step");
            } else if (format == ComposeFormat::BulletPoints) {
                text = progress == Progress::Running
                           ? VoiceComposeTr::tr("Writing the bullet points\u2026", "Step running now")
                           : VoiceComposeTr::tr("Write the bullet points", "Step still to come");
            } else if (format == ComposeFormat::JapaneseBusinessMail) {
                text = progress == Progress::Running
                           ? VoiceComposeTr::tr("Writing the business email\u2026", "Step running now")
                           : VoiceComposeTr::tr("Write the business email", "Step still to come");
            } else {
                // Takes the plain email and whatever other format has no wording of its own above.
                text = progress == Progress::Running ? VoiceComposeTr::tr("Writing the email\u2026", "Step running now")
                                                     : VoiceComposeTr::tr("Write the email", "Step still to come");
            }
            break;
        }
        rows.append({step, progress, text});
    }
    return rows;
}

} // namespace velmora
