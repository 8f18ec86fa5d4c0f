#pragma once

#include "library/history.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QMediaPlayer;

namespace velmora {

class Button;
class StyledLabel;

// The kept recording of a History entry: Play (Stop while it plays) and the file's name. Shared
// by the tools that record.
class RecordingEntrySection : public QWidget {
    Q_OBJECT
public:
    // The file URL of a stored audio path under the Library; none when there is no such file.
    using AudioLocator = std::function<std::optional<QUrl>(const QString &path)>;

    // The entry's first audio artifact, when its file is there and a player can read it.
    static std::optional<QUrl> recordingOf(const HistoryEntryDetail &detail, const AudioLocator &audio);
    // Raw samples kept when archiving failed have no header any player could read.
    static bool isPlayable(const QUrl &url);

    explicit RecordingEntrySection(const QUrl &url, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    Button *playButton() const { return m_play; }
    QMediaPlayer *player() const { return m_player; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QUrl m_url;
    Button *m_play;
    StyledLabel *m_name;
    QMediaPlayer *m_player;
};

} // namespace velmora
