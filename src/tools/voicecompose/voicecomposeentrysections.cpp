/*
 * Shows a saved run in its History entry: the recording, and below it the result with its note,
 * figures and text. Content::from() reduces the stored detail to plain values once, and the
 * constructor builds only the widgets those values call for. The note and the figures are worked
 * out from Content on each call, so they come out in the current language. retranslate() writes
 * them into the widgets at the end of construction, on a language change and when a late length
 * count arrives.
 */
#include "tools/voicecompose/voicecomposeentrysections.h"

#include "text/countlabel.h"
#include "text/textcount.h"
#include "ui/styledlabel.h"
#include "workspace/entrysection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

using Outcome = ActivityEvent::Outcome;

// Translates with the "VoiceCompose" table; being a class, it lets lupdate see which table.
struct VoiceComposeTr {
    Q_DECLARE_TR_FUNCTIONS(VoiceCompose)
};

QString stoppedNote() {
    return VoiceComposeTr::tr("The text stopped partway through.",
                              "History entry note above a result that stopped early");
}

} // namespace

VoiceComposeEntrySections::Content VoiceComposeEntrySections::Content::from(const HistoryEntryDetail &detail,
                                                                            const AudioLocator &audio) {
    Content content;
    content.recording = RecordingEntrySection::recordingOf(detail, audio);
    // Searches from the end, so the last text output wins over earlier ones.
    for (qsizetype i = detail.artifacts.size() - 1; i >= 0; --i) {
        const LibraryArtifact &artifact = detail.artifacts.at(i);
        if (artifact.role != LibraryArtifact::Role::Output || artifact.kind != LibraryArtifact::Kind::Text)
            continue;
        if (artifact.text && !artifact.text->isEmpty()) {
            content.text = artifact.text;
            content.language = artifact.language;
            // May yield no length; the constructor then starts a TextCount, and the figure is
            // added once that has finished.
            content.length = TextCount::atOnce(*artifact.text, artifact.language);
        }
        // Stops at the last text output even when it is empty, so an earlier output isn't passed
        // off as the result.
        break;
    }
    content.outcome = detail.outcome;
    // Without stored measurements the field stays unset, and both stoppedEarly() and
    // writingFailed() then answer no.
    if (detail.measurements)
        content.measurements = VoiceComposeMeasurements::decode(*detail.measurements);
    return content;
}

// An end that wasn't stored doesn't count as an early stop; it takes a recorded end other than
// Finished.
bool VoiceComposeEntrySections::Content::stoppedEarly() const {
    return measurements && measurements->end && *measurements->end != VoiceComposeMeasurements::End::Finished;
}

std::optional<QString> VoiceComposeEntrySections::Content::note() const {
    if (!outcome || *outcome == Outcome::Completed)
        return std::nullopt;
    if (!text) {
        if (*outcome == Outcome::Interrupted)
            return VoiceComposeTr::tr("The recording was interrupted before any words were transcribed.",
                                      "History entry note for an interrupted recording without text");
        // Without clean-up figures the run is taken to have failed before there were words to work
        // on, so transcription gets the blame; with them, the writing does.
        if (!writingFailed(measurements))
            return VoiceComposeTr::tr("Transcription failed.", "History entry note for a recording without text");
        return writingFailedNote();
    }
    // A partial outcome has two sources, told apart by the reply's end: Partial with a Finished
    // end, or with none stored, means a gap in the transcript, while Partial with any other end
    // means the writing broke off.
    if (*outcome == Outcome::Partial && !stoppedEarly())
        return VoiceComposeTr::tr("Part of the recording couldn't be transcribed.",
                                  "History entry note above a result from a partial transcript");
    // Failed and interrupted runs that still have text end up here too, whatever their
    // measurements say.
    return stoppedNote();
}

QStringList VoiceComposeEntrySections::Content::stats() const {
    QStringList stats;
    // Either figure can be missing on its own: a run without a stored format shows just the count,
    // and one whose length is still being counted shows just the format.
    if (measurements && measurements->format)
        stats.append(title(*measurements->format));
    if (length)
        stats.append(countLabel(*length));
    return stats;
}

// The presence of clean-up figures is the test, whatever they contain: they show that the run got
// as far as the text model.
bool VoiceComposeEntrySections::writingFailed(const std::optional<VoiceComposeMeasurements> &measurements) {
    return measurements && measurements->cleanup;
}

QString VoiceComposeEntrySections::writingFailedNote() {
    return VoiceComposeTr::tr("Couldn't write the text.", "History entry note when the text model failed");
}

QString VoiceComposeEntrySections::resultLabel() {
    return VoiceComposeTr::tr("Result", "History entry section with the composed text");
}

// Works from the values in m_content, and later reads the widget pointers as flags: a part that
// isn't built stays null, and retranslate() skips it.
VoiceComposeEntrySections::VoiceComposeEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms,
                                                     AudioLocator audio, const RecordingPlayer &player,
                                                     ToolHandoff &handoff, QWidget *parent)
    : QWidget(parent), m_content(Content::from(detail, audio)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    if (m_content.recording) {
        m_recording = new RecordingEntrySection(*m_content.recording, player, this);
        column->addWidget(m_recording);
    }
    if (m_content.hasResult()) {
        m_result = new EntrySection(this);
        // The section can hold a note alone, so the actions, the text and the count are each made
        // only when there is text.
        if (m_content.text) {
            m_actions = new EntryTextActions(handoff, *m_content.text, std::nullopt, resultLabel());
            m_result->setActions(m_actions);
        }
        auto *body = new QWidget;
        auto *stack = new QVBoxLayout(body);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        if (m_content.note()) {
            // Created empty; retranslate() fills it in, so the wording is set in one place for the
            // first display and for later language changes.
            m_note = new StyledLabel(QString(), Typography::Body);
            m_note->setColor(ColorName::TextSecondary);
            m_note->setWordWrap(true);
            stack->addWidget(m_note);
        }
        if (m_content.text) {
            m_text = makeEntryText(*m_content.text, searchTerms, this);
            stack->addWidget(m_text);
            if (!m_content.length) {
                m_count = new TextCount(this);
                // Connected before count() is called, so the result can't be missed however soon
                // it arrives. Storing the length isn't enough by itself: retranslate() is what
                // puts the new figure on screen.
                connect(m_count, &TextCount::counted, this, [this] {
                    m_content.length = m_count->length();
                    retranslate();
                });
                m_count->count(*m_content.text, m_content.language);
            }
        }
        m_result->setContent(body);
        column->addWidget(m_result);
    }
    column->addStretch(1);
    // Has to come last, since it fills only the widgets that exist by then.
    retranslate();
}

void VoiceComposeEntrySections::retranslate() {
    // An entry with only a recording has nothing to set here; the recording section isn't updated
    // from this method.
    if (!m_result)
        return;
    m_result->setLabel(resultLabel());
    m_result->setStats(m_content.stats());
    if (m_actions)
        m_actions->setLabel(resultLabel());
    if (m_note)
        m_note->setText(m_content.note().value_or(QString()));
}

void VoiceComposeEntrySections::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
