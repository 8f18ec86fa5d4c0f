/*
 * Finds the audio file of a History entry and shows it in the shared entry frame. A caller first
 * asks recordingOf for a URL, then builds the section with it; the recording widget becomes the
 * content, while its reveal button sits in the header.
 */
#include "workspace/recordingentrysection.h"

#include "platform/audioplayback.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>

namespace velmora {

std::optional<QUrl> RecordingEntrySection::recordingOf(const HistoryEntryDetail &detail, const AudioLocator &audio) {
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (artifact.kind != LibraryArtifact::Kind::Audio)
            continue;
        // The search ends here even when nothing can be located, instead of going on to later
        // artifacts.
        if (!artifact.filePath || !audio)
            return std::nullopt;
        const std::optional<QUrl> url = audio(*artifact.filePath);
        // The constructor turns the URL into a path with toLocalFile, which gives an empty string
        // for a URL that is not a local file.
        return url && url->isLocalFile() ? url : std::nullopt;
    }
    return std::nullopt;
}

namespace {

QString sectionTitle() {
    return QCoreApplication::translate("Workspace", "Recording", "History entry section with the recording's audio");
}

} // namespace

RecordingEntrySection::RecordingEntrySection(const QUrl &url, const RecordingPlayer &player, QWidget *parent)
    : EntrySection(parent), m_url(url),
      m_recording(
          new RecordingSection(url.toLocalFile(), player.playback ? player.playback() : nullptr, player.reveal)) {
    setLabel(sectionTitle());
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_recording->revealButton());
    setActions(actions);
    setContent(m_recording);
}

void RecordingEntrySection::changeEvent(QEvent *event) {
    EntrySection::changeEvent(event);
    // The label holds text already translated, so a new language needs it set again.
    if (event->type() == QEvent::LanguageChange)
        setLabel(sectionTitle());
}

} // namespace velmora
