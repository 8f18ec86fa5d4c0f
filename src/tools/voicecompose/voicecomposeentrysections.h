#pragma once

// A Voice Compose run as History's entry page shows it: the kept recording, and the written text
// with the format it was written in, its count, Copy and Send to, and a note when the run did
// not finish cleanly. Derived from the entry alone; it writes nothing.

#include "library/history.h"
#include "text/countlabel.h"
#include "tools/voicecompose/voicecomposemeasurements.h"
#include "workspace/recordingentrysection.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace velmora {

class EntrySection;
class EntryTextActions;
class StyledLabel;
class TextCount;
class ToolHandoff;

class VoiceComposeEntrySections : public QWidget {
    Q_OBJECT
public:
    using AudioLocator = RecordingEntrySection::AudioLocator;

    // What the entry holds, as the sections read it.
    struct Content {
        std::optional<QUrl> recording;
        // The last output text, when not empty.
        std::optional<QString> text;
        std::optional<QString> language;
        // The text's length: a short one's, measured with it; a long one's once counted off the
        // main thread.
        std::optional<TextLength> length;
        std::optional<ActivityEvent::Outcome> outcome;
        // None when absent or not decodable.
        std::optional<VoiceComposeMeasurements> measurements;

        static Content from(const HistoryEntryDetail &detail, const AudioLocator &audio);
        // The writing ended before the model finished.
        bool stoppedEarly() const;
        // In the in-app language.
        std::optional<QString> note() const;
        QStringList stats() const;
        bool hasResult() const { return text.has_value() || note().has_value(); }
    };

    // The section's title, "Result".
    static QString resultLabel();
    // Whether a run that kept no text failed at writing it, after its transcript was made: the
    // clean-up, which takes the transcript, recorded its outcome. Measurements absent or not
    // decodable mean the transcript was never made.
    static bool writingFailed(const std::optional<VoiceComposeMeasurements> &measurements);
    // What such a run says failed, in the in-app language.
    static QString writingFailedNote();

    // player plays the recording, handoff takes the result's Send to.
    VoiceComposeEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms, AudioLocator audio,
                              const RecordingPlayer &player, ToolHandoff &handoff, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    RecordingEntrySection *recordingSection() const { return m_recording; }
    EntrySection *resultSection() const { return m_result; }
    StyledLabel *noteLabel() const { return m_note; }
    QWidget *resultText() const { return m_text; }
    EntryTextActions *actions() const { return m_actions; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Content m_content;
    RecordingEntrySection *m_recording = nullptr;
    EntrySection *m_result = nullptr;
    StyledLabel *m_note = nullptr;
    QWidget *m_text = nullptr;
    EntryTextActions *m_actions = nullptr;
    TextCount *m_count = nullptr;
};

} // namespace velmora
