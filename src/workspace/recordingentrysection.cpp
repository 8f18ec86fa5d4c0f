#include "workspace/recordingentrysection.h"

#include "ui/button.h"
#include "ui/styledlabel.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMediaPlayer>

namespace velmora {

namespace {

QString playTitle() {
    return QCoreApplication::translate("Workspace", "Play", "History entry: plays the recording");
}

QString stopTitle() {
    return QCoreApplication::translate("Workspace", "Stop", "History entry: stops the recording");
}

} // namespace

bool RecordingEntrySection::isPlayable(const QUrl &url) {
    return url.isLocalFile() &&
           QFileInfo(url.toLocalFile()).suffix().compare(QLatin1String("f32"), Qt::CaseInsensitive) != 0;
}

std::optional<QUrl> RecordingEntrySection::recordingOf(const HistoryEntryDetail &detail, const AudioLocator &audio) {
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (artifact.kind != LibraryArtifact::Kind::Audio)
            continue;
        if (!artifact.filePath || !audio)
            return std::nullopt;
        const std::optional<QUrl> url = audio(*artifact.filePath);
        if (url && isPlayable(*url))
            return url;
        return std::nullopt;
    }
    return std::nullopt;
}

RecordingEntrySection::RecordingEntrySection(const QUrl &url, QWidget *parent) : QWidget(parent), m_url(url) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_play = new Button(playTitle(), QStringLiteral("play.fill"), SecondaryButtonStyle{});
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    connect(m_play, &QAbstractButton::clicked, m_player, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState) {
            m_player->stop();
            return;
        }
        m_player->setSource(m_url);
        m_player->play();
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &RecordingEntrySection::retranslate);
    m_name = new StyledLabel(QFileInfo(url.toLocalFile()).fileName(), Typography::Meta);
    m_name->setColor(ColorName::TextSecondary);
    row->addWidget(m_play);
    row->addWidget(m_name);
    row->addStretch(1);
}

void RecordingEntrySection::retranslate() {
    m_play->setText(m_player->playbackState() == QMediaPlayer::PlayingState ? stopTitle() : playTitle());
}

void RecordingEntrySection::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
