#pragma once

// A dictation run as History's entry page shows it: its recording (the shared Recording
// section) and its transcript with a note on how the run ended, its count and whether it was pasted.

#include "library/history.h"
#include "workspace/recordingentrysection.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora {

class CopyButton;
class SendToButton;
class StyledLabel;
class TextCount;
class ToolHandoff;

class DictationEntrySections : public QWidget {
    Q_OBJECT
public:
    using AudioLocator = RecordingEntrySection::AudioLocator;

    struct Transcript {
        // "Transcript".
        QString label;
        // The count (a long text's once counted), then "Pasted" or "Couldn't paste" when known;
        // empty without a text.
        QStringList stats;
        std::optional<QString> note;
        std::optional<QString> text;
    };
    // Which sections the entry gets.
    struct Plan {
        std::optional<QUrl> recording;
        std::optional<Transcript> transcript;
    };

    // A long transcript is counted by count, off the main thread; without one it has no count.
    static Plan plan(const HistoryEntryDetail &detail, const AudioLocator &audio, TextCount *count = nullptr);

    // player plays the recording; the transcript's Send to menu hands it on through the handoff.
    DictationEntrySections(const HistoryEntryDetail &detail, QStringList searchTerms, AudioLocator audio,
                           RecordingPlayer player, ToolHandoff &handoff, QWidget *parent = nullptr);
    ~DictationEntrySections() override;

    const Plan &sections() const { return m_plan; }
    RecordingEntrySection *recordingSection() const { return m_recording; }
    QWidget *transcriptSection() const { return m_transcript; }
    QWidget *transcriptText() const { return m_text; }
    StyledLabel *noteLabel() const { return m_note; }
    StyledLabel *statsLabel() const { return m_stats; }
    CopyButton *copyButton() const { return m_copy; }
    SendToButton *sendToButton() const { return m_sendTo; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    // States the count that came.
    void restate();
    void clear();

    HistoryEntryDetail m_detail;
    QStringList m_terms;
    AudioLocator m_audio;
    RecordingPlayer m_player;
    ToolHandoff &m_handoff;
    Plan m_plan;
    RecordingEntrySection *m_recording = nullptr;
    QWidget *m_transcript = nullptr;
    QWidget *m_text = nullptr;
    StyledLabel *m_note = nullptr;
    StyledLabel *m_stats = nullptr;
    CopyButton *m_copy = nullptr;
    SendToButton *m_sendTo = nullptr;
    TextCount *m_count;
};

} // namespace velmora
