#pragma once

#include "library/history.h"
#include "ui/recordingsection.h"
#include "workspace/entrysection.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AudioPlayback;
class FileReveal;

// What the History page plays a kept recording with and shows its file in: one player for every
// tool's entry sections.
struct RecordingPlayer {
    // A new player for each section; not given: the sections show no player.
    std::function<std::unique_ptr<AudioPlayback>()> playback;
    FileReveal *reveal = nullptr;
};

// The kept recording of a History entry, in the frame every entry section shares: "Recording"
// with the file manager's button in the header and, for the archive's own format, the player.
// Shared by the tools that record.
class RecordingEntrySection : public EntrySection {
    Q_OBJECT
public:
    // The file URL of a stored audio path under the Library; none when there is no such file.
    using AudioLocator = std::function<std::optional<QUrl>(const QString &path)>;

    // The file of the entry's first audio artifact, when it is there. Only the first: a later one
    // is no stand-in for a recording that has gone.
    static std::optional<QUrl> recordingOf(const HistoryEntryDetail &detail, const AudioLocator &audio);

    RecordingEntrySection(const QUrl &url, const RecordingPlayer &player, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    RecordingSection *recording() const { return m_recording; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QUrl m_url;
    RecordingSection *m_recording;
};

} // namespace velmora
