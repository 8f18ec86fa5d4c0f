/*
 * Shows one recording as a small player: a play button, the elapsed time, a seekable track and the
 * total length, along with a separate button that reveals the file. User actions go to the
 * AudioPlayback object, and the display follows the signals that come back: positionChanged drives
 * the elapsed time and track, playingChanged the button's face and names. The player's controls
 * exist only if the file could be opened, so code that can run without them tests m_duration or
 * the widget pointer first.
 */
#include "ui/recordingsection.h"

#include "platform/audioplayback.h"
#include "platform/filereveal.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/symbollabel.h"
#include "ui/textsize.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

// Translates with the "Workspace" table; being a class, it lets lupdate see which table.
struct WorkspaceTr {
    Q_DECLARE_TR_FUNCTIONS(Workspace)
};

// Used both for the play button's fixed size and as its symbol's side, so the two stay equal at
// every text size.
int circleSide(TextSize size) {
    return int(scaled(size, 28, 4));
}

} // namespace

PlaybackTrack::PlaybackTrack(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMaximumWidth(RecordingSection::kTrackMaximumWidth);
    setAccessibleName(WorkspaceTr::tr("Playback position", "History audio player track"));
}

// Maps a mouse position to 0..1: at width 120, x 30 gives 0.25 and x 150 gives 1. The negated
// comparisons also send NaN and an empty width to 0.
double PlaybackTrack::fractionAt(double x, double width) {
    if (!(width > 0) || !(x > 0))
        return 0;
    return std::min(1.0, x / width);
}

void PlaybackTrack::setFraction(double fraction) {
    // std::clamp would let NaN through, so a value that is not finite becomes 0 first.
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (clamped == m_fraction)
        return;
    m_fraction = clamped;
    update();
}

int PlaybackTrack::knobSize() const {
    return int(scaled(Environment::textSize(this), 14, 1));
}

QSize PlaybackTrack::sizeHint() const {
    return {120, knobSize()};
}

bool PlaybackTrack::event(QEvent *event) {
    if (Environment::isChange(event)) {
        // The knob's size, and with it the fixed height, follows the text size, so the layout has
        // to ask for the size hint again.
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

void PlaybackTrack::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal mid = height() / 2.0;
    const QRectF rail(0, mid - 2, w, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Environment::color(this, ColorName::LineStrong));
    painter.drawRoundedRect(rail, 2, 2);
    painter.setBrush(Environment::color(this, ColorName::AccentFill));
    painter.drawRoundedRect(QRectF(0, mid - 2, w * m_fraction, 4), 2, 2);
    const qreal knob = knobSize();
    // The knob is centred on the end of the filled part: at width 200 and fraction 0.25 the fill
    // ends at 50, and a knob of 14 spans 43 to 57.
    const QRectF circle(w * m_fraction - knob / 2, mid - knob / 2, knob, knob);
    painter.setBrush(Environment::color(this, ColorName::TextOnAccent));
    painter.setPen(QPen(Environment::color(this, ColorName::LineStrong), 1));
    // The half-pixel inset keeps the 1 px outline inside the knob's size.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
}

// Only asks for a seek. The knob stays where it is until setFraction() is called, so the track
// shows the position reported to it rather than the one asked for.
void PlaybackTrack::mousePressEvent(QMouseEvent *event) {
    emit seekRequested(fractionAt(event->position().x(), width()));
}

void PlaybackTrack::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton)
        emit seekRequested(fractionAt(event->position().x(), width()));
}

QString RecordingSection::noOutputMessage() {
    return WorkspaceTr::tr("Can't play the recording: no sound output is available.",
                           "History audio player, when Play finds no speakers or headphones to play on");
}

// Rounds down to whole seconds, and minutes run on past an hour: 75.9 gives "1:15" and 3725 gives
// "62:05". Negative, infinite and NaN values give "0:00".
QString RecordingSection::timeLabel(double seconds) {
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(seconds)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

int RecordingSection::rowHeight(TextSize size) {
    return int(scaled(size, 32, 4));
}

RecordingSection::RecordingSection(const QString &path, std::unique_ptr<AudioPlayback> playback, FileReveal *reveal,
                                   QWidget *parent)
    : QWidget(parent), m_path(path), m_playback(std::move(playback)), m_revealer(reveal),
      m_reveal(new Button(QString(), QStringLiteral("folder"), PaneButtonStyle{})), m_player(new QWidget) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_player);
    // The reveal button has no parent yet; whoever places it in a layout gives it one. Without a
    // revealer a click does nothing.
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        if (m_revealer)
            m_revealer->reveal(m_path);
    });

    auto *row = new QHBoxLayout(m_player);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Only the archive's own format plays; a failed open leaves the row empty.
    if (m_playback && QFileInfo(path).suffix() == QLatin1String("m4a"))
        m_duration = m_playback->open(path);
    if (m_duration) {
        // The radius of 0 is a starting value; applySizes() below replaces it with half the side.
        m_play = new Button(QString(), QStringLiteral("play.fill"), FillButtonStyle{ColorName::SurfacePressed, 0, {}});
        // The button's face: its symbol, centred in the round fill.
        m_playSymbol = new SymbolLabel(
            m_play->symbol(), ColorName::TextPrimary, [](TextSize size) { return int(scaled(size, 12, 1)); }, m_play);
        m_playSymbol->setSide(&circleSide);
        m_play->setLabelWidget(m_playSymbol);
        m_elapsed = new StyledLabel(timeLabel(0), Typography::Meta);
        m_track = new PlaybackTrack;
        m_total = new StyledLabel(timeLabel(*m_duration), Typography::Meta);
        row->addWidget(m_play, 0, Qt::AlignVCenter);
        row->addWidget(m_elapsed, 0, Qt::AlignVCenter);
        row->addWidget(m_track, 1, Qt::AlignVCenter);
        row->addWidget(m_total, 0, Qt::AlignVCenter);
        // The track stops growing at its longest; the rest of the row stays empty after it.
        row->addStretch(0);
        m_failure = new StyledLabel(QString(), Typography::Meta);
        m_failure->setColor(ColorName::TextSecondary);
        m_failure->setWordWrap(true);
        m_failure->hide();
        column->addWidget(m_failure);
        connect(m_play, &QAbstractButton::clicked, this, [this] {
            if (m_playback->isPlaying())
                m_playback->pause();
            else
                play();
        });
        connect(m_track, &PlaybackTrack::seekRequested, this,
                [this](double fraction) { m_playback->seek(fraction * *m_duration); });
        connect(m_playback.get(), &AudioPlayback::positionChanged, this, &RecordingSection::showPosition);
        connect(m_playback.get(), &AudioPlayback::playingChanged, this, &RecordingSection::showPlaying);
        // Puts the time and track back to the start; the button's face is left to playingChanged.
        connect(m_playback.get(), &AudioPlayback::finished, this, [this] { showPosition(0); });
    }
    // Both calls need the widgets made above: they give the buttons their sizes, names and
    // tooltips, which are still unset here.
    applySizes();
    retranslate();
}

RecordingSection::~RecordingSection() {
    if (m_playback)
        m_playback->stop();
    // Never placed in a header: still ours.
    if (m_reveal && !m_reveal->parent())
        delete m_reveal;
}

// Needs the player's widgets: it is reached from connections made along with them, or from
// hideEvent() after its check of m_duration.
void RecordingSection::showPosition(double seconds) {
    m_elapsed->setText(timeLabel(seconds));
    // A recording of zero length keeps the track at 0 instead of dividing by zero; 30 of 120
    // seconds gives 0.25.
    m_track->setFraction(m_duration && *m_duration > 0 ? seconds / *m_duration : 0);
    m_track->setAccessibleDescription(m_elapsed->text());
}

// Shows the failure message when playback is refused and hides it again at the next successful
// start.
void RecordingSection::play() {
    // The file is open, so a refusal means there is nothing to play on.
    const bool playing = m_playback->play();
    if (!playing)
        m_failure->setText(noOutputMessage());
    m_failure->setVisible(!playing);
}

void RecordingSection::showPlaying(bool playing) {
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_playSymbol->setSymbol(m_play->symbol());
    // The label is chosen from isPlaying(), not from the argument, so the playback has to report
    // its new state by the time it emits playingChanged.
    retranslate();
}

void RecordingSection::retranslate() {
    const QString reveal = WorkspaceTr::tr("Show in File Manager", "History entry button that reveals the audio file");
    if (m_reveal) {
        m_reveal->setText(reveal);
        m_reveal->setToolTip(reveal);
    }
    if (m_play) {
        const QString label = m_playback->isPlaying() ? WorkspaceTr::tr("Pause", "History audio player button")
                                                      : WorkspaceTr::tr("Play", "History audio player button");
        m_play->setAccessibleName(label);
        m_play->setToolTip(label);
    }
    // isHidden() is true only for a widget hidden itself, so a message inside a page not on screen
    // is still translated. A hidden one can wait, as play() sets the text before showing it.
    if (m_failure && !m_failure->isHidden())
        m_failure->setText(noOutputMessage());
}

void RecordingSection::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Leaving the page stops the sound; coming back starts from the beginning again.
    if (m_playback && m_duration) {
        m_playback->stop();
        // Resets the display directly instead of counting on stop() to report a position.
        showPosition(0);
        m_failure->hide();
    }
}

void RecordingSection::applySizes() {
    const TextSize size = Environment::textSize(this);
    m_player->setFixedHeight(rowHeight(size));
    if (m_play) {
        const int side = circleSide(size);
        // Half the side as radius makes the square button a full circle: a side of 28 takes a
        // radius of 14.
        m_play->setButtonStyle(FillButtonStyle{ColorName::SurfacePressed, side / 2.0, {}});
        m_play->setFixedSize(side, side);
    }
}

bool RecordingSection::event(QEvent *event) {
    // The text size may differ once the section sits in its window, so the sizes set in the
    // constructor are worked out again.
    if (Environment::isChange(event))
        applySizes();
    return QWidget::event(event);
}

void RecordingSection::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velmora
