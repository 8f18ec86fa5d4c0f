/*
 * Works in two steps: plan() reduces a history entry to plain data, and build() makes the widgets
 * that data asks for. The constructor connects the count signal and installs the layout first,
 * because build() may start a count and needs the layout. A finished count leads to restate(),
 * which plans again but touches only the stats label, while a language or environment change goes
 * through build(), which deletes the old widgets and makes new ones. Pointers from the accessors
 * therefore hold only until the next rebuild.
 */
#include "dictation/dictationentrysections.h"

#include "dictation/dictationmeasurements.h"
#include "text/countlabel.h"
#include "text/textcount.h"
#include "ui/copybutton.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "workspace/entrysection.h"
#include "workspace/sendabletext.h"
#include "workspace/sendtobutton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

using Outcome = ActivityEvent::Outcome;

// Translates with the "Dictation" table; being a class, it lets lupdate see which table.
struct DictationTr {
    Q_DECLARE_TR_FUNCTIONS(Dictation)
};

// Gives no note for an unknown outcome or a completed run. For the others hasText picks the
// wording: an interrupted run with words was cut off partway, one without had nothing transcribed.
std::optional<QString> noteFor(std::optional<Outcome> outcome, bool hasText) {
    if (!outcome)
        return std::nullopt;
    switch (*outcome) {
    case Outcome::Partial:
        return hasText ? DictationTr::tr("Part of the recording couldn't be transcribed.",
                                         "History entry note above a partial transcript")
                       : DictationTr::tr("Transcription failed.", "History entry note for a run without text");
    case Outcome::Failed:
        return hasText ? DictationTr::tr("Transcription didn't finish.",
                                         "History entry note above the transcript of a failed run")
                       : DictationTr::tr("Transcription failed.", "History entry note for a run without text");
    case Outcome::Interrupted:
        return hasText ? DictationTr::tr("The recording was interrupted partway through.",
                                         "History entry note above the transcript of an interrupted recording")
                       : DictationTr::tr("The recording was interrupted before any words were transcribed.",
                                         "History entry note for an interrupted recording without text");
    case Outcome::Completed: return std::nullopt;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn about a newly added outcome.
    return std::nullopt;
}

} // namespace

DictationEntrySections::Plan DictationEntrySections::plan(const HistoryEntryDetail &detail, const AudioLocator &audio,
                                                          TextCount *count) {
    Plan plan;
    plan.recording = RecordingEntrySection::recordingOf(detail, audio);
    // The loop doesn't stop at a match, so the last text output wins. The pointer refers into
    // detail and is used only within this call.
    const LibraryArtifact *transcript = nullptr;
    for (const LibraryArtifact &artifact : detail.artifacts)
        if (artifact.role == LibraryArtifact::Role::Output && artifact.kind == LibraryArtifact::Kind::Text)
            transcript = &artifact;
    // A missing text and an empty one count alike: a failed run that stored an empty string gets
    // "Transcription failed." and no text, stats or buttons.
    std::optional<QString> value;
    if (transcript && transcript->text && !transcript->text->isEmpty())
        value = transcript->text;
    const std::optional<QString> note = noteFor(detail.outcome, value.has_value());
    // A completed run without text has neither, so it gets no transcript section; a recording
    // already found stays in the plan.
    if (!value && !note)
        return plan;

    Transcript section;
    section.label = DictationTr::tr("Transcript", "History entry section with the dictation's text");
    section.note = note;
    section.text = value;
    if (value) {
        // When atOnce() gives no length, the counter is asked. Until it has one the stats go
        // without; after the counted signal restate() comes through here again and takes it from
        // length().
        std::optional<TextLength> length = TextCount::atOnce(*value, transcript->language);
        if (!length && count) {
            count->count(*value, transcript->language);
            length = count->length();
        }
        if (length)
            section.stats.append(countLabel(*length));
        // Absent measurements, ones that don't decode, and a delivery other than the two below all
        // leave the stats without a word on pasting.
        std::optional<DictationMeasurements> measurements;
        if (detail.measurements)
            measurements = DictationMeasurements::decode(*detail.measurements);
        if (measurements && measurements->delivery == DictationMeasurements::Delivery::Pasted)
            section.stats.append(
                DictationTr::tr("Pasted", "History entry: the text was pasted where the user was typing"));
        else if (measurements && measurements->delivery == DictationMeasurements::Delivery::Failed)
            section.stats.append(DictationTr::tr("Couldn't paste", "History entry: pasting the text failed"));
    }
    plan.transcript = section;
    return plan;
}

DictationEntrySections::DictationEntrySections(const HistoryEntryDetail &detail, QStringList searchTerms,
                                               AudioLocator audio, RecordingPlayer player, ToolHandoff &handoff,
                                               QWidget *parent)
    : QWidget(parent), m_detail(detail), m_terms(std::move(searchTerms)), m_audio(std::move(audio)),
      m_player(std::move(player)), m_handoff(handoff), m_count(new TextCount(this)) {
    connect(m_count, &TextCount::counted, this, &DictationEntrySections::restate);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    build();
}

DictationEntrySections::~DictationEntrySections() = default;

// Deleting the two section widgets also deletes the labels, buttons and text inside them, so the
// other pointers are only reset. On the first build all are null and the deletes do nothing.
void DictationEntrySections::clear() {
    delete m_recording;
    delete m_transcript;
    m_recording = nullptr;
    m_transcript = nullptr;
    m_text = nullptr;
    m_note = m_stats = nullptr;
    m_copy = nullptr;
    m_sendTo = nullptr;
}

void DictationEntrySections::build() {
    clear();
    m_plan = plan(m_detail, m_audio, m_count);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    const auto title = [](const QString &label) {
        auto *heading = new StyledLabel(label, Typography::SectionHeader);
        heading->setHeading(true);
        return heading;
    };
    if (m_plan.recording) {
        m_recording = new RecordingEntrySection(*m_plan.recording, m_player);
        layout->addWidget(m_recording);
    }
    if (!m_plan.transcript)
        return;
    const Transcript &section = *m_plan.transcript;
    m_transcript = new QWidget;
    auto *column = new QVBoxLayout(m_transcript);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(title(section.label));
    // A text's label is there before a long one's count comes.
    if (!section.stats.isEmpty() || section.text) {
        m_stats = new StyledLabel(section.stats.join(QStringLiteral(" \u00B7 ")), Typography::Meta);
        m_stats->setColor(ColorName::TextSecondary);
        m_stats->setVisible(!section.stats.isEmpty());
        head->addWidget(m_stats, 0, Qt::AlignBaseline);
    }
    head->addStretch(1);
    if (section.text) {
        m_copy = new CopyButton(true);
        m_copy->setCopyText(section.text);
        head->addWidget(m_copy);
        m_sendTo = new SendToButton(m_handoff);
        SendableText sendable;
        sendable.text = *section.text;
        sendable.from = WorkspaceTool::Dictation;
        m_sendTo->setContent(sendable);
        head->addWidget(m_sendTo);
    }
    // Until the row joins the column its widgets have no parent; from here they belong to
    // m_transcript and go with it in clear().
    column->addLayout(head);
    if (section.note) {
        m_note = new StyledLabel(*section.note, Typography::Body);
        m_note->setColor(ColorName::TextSecondary);
        m_note->setWordWrap(true);
        column->addWidget(m_note);
    }
    if (section.text) {
        // Created under this widget, but adding it to the column moves it under m_transcript, so
        // clear() need not delete it.
        m_text = makeEntryText(*section.text, m_terms, this);
        column->addWidget(m_text);
    }
    layout->addWidget(m_transcript);
}

void DictationEntrySections::restate() {
    // The sections stay, and the long text where the user scrolled it.
    m_plan = plan(m_detail, m_audio, m_count);
    // A section with only a note has no stats label. For a long pasted text the label goes from
    // "Pasted" alone to the count, a middle dot and "Pasted".
    if (m_stats && m_plan.transcript) {
        m_stats->setText(m_plan.transcript->stats.join(QStringLiteral(" \u00B7 ")));
        m_stats->setVisible(!m_plan.transcript->stats.isEmpty());
    }
}

void DictationEntrySections::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // plan() translates its words as it runs, so a new language needs a fresh plan and fresh
    // labels.
    if (event->type() == QEvent::LanguageChange || Environment::isChange(event)) {
        // A move to another parent never rebuilds, even if Environment::isChange() counts it as a
        // change.
        if (event->type() != QEvent::ParentChange)
            build();
    }
}

} // namespace velmora
