#pragma once

#include "ui/button.h"
#include "ui/textsize.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace velmora {

class AudioPlayback;
class Button;
class FileReveal;
class StyledLabel;
class SymbolLabel;

// The track of a recording player: the rail, the part played and the knob on its end. A press
// or a drag anywhere on it asks to move there, as a fraction of the recording.
class PlaybackTrack : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackTrack(QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    void setFraction(double fraction);
    // Where a point of the track lies, 0 to 1; 0 on a track without width.
    static double fractionAt(double x, double width);

    QSize sizeHint() const override;

signals:
    void seekRequested(double fraction);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int knobSize() const;

    double m_fraction = 0;
};

// A kept recording on a History entry page: for an ".m4a" file a player row (a round play and
// pause button, the time played, the track, the length) and "Show in File Manager", which the
// entry section puts in its header (revealButton()). A file that cannot be opened leaves the
// row empty at its usual height; the reveal still works. Play that finds no sound output to play
// on says so under the row. Leaving the screen stops playing and goes back to the start. Main
// thread only.
class RecordingSection : public QWidget {
    Q_OBJECT
public:
    RecordingSection(const QString &path, std::unique_ptr<AudioPlayback> playback, FileReveal *reveal,
                     QWidget *parent = nullptr);
    ~RecordingSection() override;

    // Whole seconds as minutes and seconds ("75:30"); never hours.
    static QString timeLabel(double seconds);
    // Shown when Play finds no sound output.
    static QString noOutputMessage();

    // None when the recording could not be opened (or is no ".m4a").
    std::optional<double> duration() const { return m_duration; }
    AudioPlayback *playback() const { return m_playback.get(); }
    Button *playButton() const { return m_play; }
    Button *revealButton() const { return m_reveal; }
    StyledLabel *elapsedLabel() const { return m_elapsed; }
    StyledLabel *totalLabel() const { return m_total; }
    PlaybackTrack *track() const { return m_track; }
    QWidget *playerRow() const { return m_player; }
    // The longest the track grows, and the player row's height at a text size (32 / 36 / 40 / 48).
    static constexpr int kTrackMaximumWidth = 360;
    static int rowHeight(TextSize size);
    // The failure of the last Play; hidden while there is none.
    StyledLabel *failureLabel() const { return m_failure; }

protected:
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applySizes();
    void showPosition(double seconds);
    void showPlaying(bool playing);
    void play();
    void retranslate();

    QString m_path;
    std::unique_ptr<AudioPlayback> m_playback;
    FileReveal *m_revealer;
    std::optional<double> m_duration;
    QPointer<Button> m_reveal; // the caller's header holds it once placed
    QWidget *m_player;
    Button *m_play = nullptr;
    SymbolLabel *m_playSymbol = nullptr;
    StyledLabel *m_elapsed = nullptr;
    StyledLabel *m_total = nullptr;
    PlaybackTrack *m_track = nullptr;
    StyledLabel *m_failure = nullptr;
};

} // namespace velmora
