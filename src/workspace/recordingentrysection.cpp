#include "workspace/recordingentrysection.h"

#include "platform/audioplayback.h"

namespace velmora {

std::optional<QUrl> RecordingEntrySection::recordingOf(const HistoryEntryDetail &detail, const AudioLocator &audio) {
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (artifact.kind != LibraryArtifact::Kind::Audio)
            continue;
        if (!artifact.filePath || !audio)
            return std::nullopt;
        const std::optional<QUrl> url = audio(*artifact.filePath);
        return url && url->isLocalFile() ? url : std::nullopt;
    }
    return std::nullopt;
}

RecordingEntrySection::RecordingEntrySection(const QUrl &url, const RecordingPlayer &player, QWidget *parent)
    : RecordingSection(url.toLocalFile(), player.playback ? player.playback() : nullptr, player.reveal, parent),
      m_url(url) {}

} // namespace velmora
