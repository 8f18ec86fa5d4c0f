/*
 * Builds the Voice Compose page and keeps it in step with the session. Clicks, language choices
 * and edits go to VoiceComposeSession, whose changed() signal comes back to refresh(), which takes
 * one VoiceComposePaneState and writes it into the widgets. That snapshot is the session's or, in
 * a preview, a fixed one, and stageOf() turns it into one of four stacked pages: prompt,
 * listening, working or text. Outside the snapshot the page keeps little of its own, chiefly
 * whether the editor has focus and the timer behind the recording clock. The pages must be stacked
 * in the order of the Stage values.
 */
#include "tools/voicecompose/voicecomposeview.h"

#include "models/localmodels.h"
#include "recording/dictationprogresstext.h"
#include "recording/dictationwaveform.h"
#include "recording/overlayclock.h"
#include "speech/speechpermissions.h"
#include "speech/speechpreferences.h"
#include "text/languagename.h"
#include "text/textcount.h"
#include "tools/voicecompose/voicecomposecontrols.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "ui/badge.h"
#include "ui/buttonstyle.h"
#include "ui/copybutton.h"
#include "ui/environment.h"
#include "ui/languagemenu.h"
#include "ui/optionpills.h"
#include "ui/pagescaffold.h"
#include "ui/resulttextview.h"
#include "ui/stageentrance.h"
#include "ui/styledlabel.h"
#include "ui/textsize.h"
#include "ui/toolpageheader.h"
#include "ui/workspacepane.h"
#include "workspace/appnavigation.h"
#include "workspace/selectionsendto.h"
#include "workspace/sendabletext.h"
#include "workspace/sendtobutton.h"
#include "workspace/settingscategory.h"
#include "workspace/textmodelreadiness.h"
#include "workspace/toolpageframe.h"
#include "workspace/toolrecentsection.h"
#include "workspace/workspacetool.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Translates with the "VoiceCompose" table; being a class, it lets lupdate see which table.
struct VoiceComposeTr {
    Q_DECLARE_TR_FUNCTIONS(VoiceCompose)
};

// Read again at each use rather than stored, so language names follow a changed default locale at
// the next refresh().
QString displayLocale() {
    return QLocale().name();
}

QString formatSymbol(ComposeFormat format) {
    switch (format) {
    case ComposeFormat::CleanText: return QStringLiteral("text.alignleft");
    case ComposeFormat::Email: return QStringLiteral("envelope");
    case ComposeFormat::BulletPoints: return QStringLiteral("list.bullet");
    case ComposeFormat::JapaneseBusinessMail: return QStringLiteral("envelope.open");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can point out a format added without a symbol.
    return {};
}

// 0:00, 1:05.
QString minutesAndSeconds(double seconds) {
    // Rounds to the nearest second and turns a negative time into 0: 64.6 becomes 65 and reads
    // 1:05, and -3 reads 0:00. Minutes aren't folded into hours, so 3600 reads 60:00.
    const qint64 whole = std::max<qint64>(0, qint64(std::llround(seconds)));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// The label starts empty and without a parent. The layout it is added to gives it one, and
// refresh() fills in its text.
StyledLabel *centred(Typography style, std::optional<ColorName> color) {
    auto *label = new StyledLabel(QString(), style);
    label->setColor(color);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// A column no wider than the result's reading column at the current text size; a layout with
// room to spare centres it.
class StageColumn : public QWidget {
public:
    // The width limit must be there from the start, because sizeHint() returns it and change
    // events only come later.
    StageColumn() { fit(); }

    // As wide as it may be: a layout centring it gives it that much when it has the room.
    QSize sizeHint() const override { return {maximumWidth(), QWidget::sizeHint().height()}; }

protected:
    bool event(QEvent *event) override {
        // A new text size moves the reading column's width, so the limit is worked out again
        // before the base class handles the event.
        if (Environment::isChange(event))
            fit();
        return QWidget::event(event);
    }

private:
    void fit() { setMaximumWidth(ResultTextView::columnWidthAt(Environment::textSize(this))); }
};

// The shared layout of the prompt, listening and working stages: a centred column with 32 pt
// margins and 16 pt between its items, so a long line wraps where the result's text would.
QVBoxLayout *centredColumn(QWidget *stage) {
    auto *frame = new QVBoxLayout(stage);
    frame->setContentsMargins(32, 32, 32, 32);
    auto *box = new StageColumn;
    // With a horizontal alignment the layout gives the box its size hint at most instead of
    // stretching it across the stage. That is why StageColumn reports its maximum width as its
    // hint.
    frame->addWidget(box, 0, Qt::AlignHCenter);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Half of the vertical centring: a caller adds its items and then a second stretch. Without
    // that one the items would sit at the bottom of the stage.
    column->addStretch(1);
    return column;
}

// Each format travels through the pills as the int of its enum value. The title callback and the
// selected handler cast it back, so only values of ComposeFormat may be put in this list.
QVariantList formatOptions() {
    QVariantList options;
    for (ComposeFormat format : allComposeFormats())
        options.append(int(format));
    return options;
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here.
// m_services has to be declared before all that read it, m_systemClock before m_clock, and
// m_stages before m_entrance. The session, hand-off, models and permissions are used without a
// null check and must be given; the clock, the writing model, the navigation and the preview may
// be left out.
VoiceComposeView::VoiceComposeView(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)),
      m_systemClock(m_services.clock ? nullptr : std::make_unique<SystemOverlayClock>()),
      m_clock(m_services.clock ? m_services.clock : m_systemClock.get()),
      m_header(ToolPageFrame::header(WorkspaceTool::VoiceCompose, m_services.workspace.pins,
                                     m_services.workspace.navigation,
                                     [this](QMenu *more) {
                                         QAction *settings = more->addAction(VoiceComposeTr::tr(
                                             "Dictation Settings\u2026", "Voice Compose page overflow menu item"));
                                         // Without a navigation the menu item is still there, but
                                         // choosing it does nothing.
                                         AppNavigation *navigation = m_services.workspace.navigation;
                                         connect(settings, &QAction::triggered, this, [navigation] {
                                             if (navigation)
                                                 navigation->openSettings(SettingsCategory::Dictation);
                                         });
                                     })),
      m_banner(new SetupBanner(QString(), QString())),
      m_pills(new OptionPills(formatOptions(), int(m_services.session->format()),
                              [](const QVariant &option) { return title(ComposeFormat(option.toInt())); })),
      m_stages(new QStackedWidget), m_entrance(new StageEntrance(m_stages)), m_copy(new CopyButton(true)),
      m_sendTo(new SendToButton(*m_services.handoff)), m_spoken(new OptionsLabel(QString())),
      m_language(new LanguageMenu([session = m_services.session] {
          // The list is built from the recorder's current answer. An empty list of heard languages
          // counts as not known, so no language is marked: with "en" heard, "ja" gets the note,
          // while with nothing reported neither does.
          QList<LanguageMenu::Choice> choices;
          const QString locale = displayLocale();
          // Languages the speech engine cannot hear stay choosable, but say so.
          const QStringList heard = session->recorder().heardLanguages();
          for (const QString &code : sortedByLanguageName(SpeechPreferences::supportedLanguages(), locale)) {
              QString title = languageDisplayName(code, locale);
              if (!heard.isEmpty() && !heard.contains(code))
                  title = QCoreApplication::translate(
                              "VoiceCompose", "%1 (not understood by this computer's speech engine)",
                              "A spoken language the speech engine cannot hear; placeholder is its name")
                              .arg(title);
              choices.append({code, title});
          }
          return choices;
      })),
      m_record(new VoiceComposeRecordControls(*m_services.session)) {
    // The preview is made once and then stands in for the session in state(). The session goes on
    // working behind it, but its phase and result no longer reach the stage.
    if (m_services.preview)
        m_preview = VoiceComposePaneState::preview(*m_services.preview, QDateTime::currentDateTime());
    m_copy->setButtonStyle(PaneButtonStyle{});
    // The count is asked for in refresh(), and counted() runs refresh() again to put the measured
    // length into the pane's label.
    m_resultCount = new TextCount(this, &VoiceComposePaneState::measureWords);
    connect(m_resultCount, &TextCount::counted, this, &VoiceComposeView::refresh);

    // The controls of the pane's header: Copy, Send to, the spoken language, Record.
    auto *spokenBox = new QWidget;
    auto *spokenRow = new QHBoxLayout(spokenBox);
    spokenRow->setContentsMargins(8, 0, 8, 0);
    spokenRow->setSpacing(6);
    spokenRow->addWidget(m_spoken);
    spokenRow->addWidget(m_language);

    // The index in the stack is the Stage value: stage() casts the current index, and refresh()
    // looks up the page by int(stage). A page added or moved here needs the same change in the
    // enum, with the prompt as 0 and the result view as 3.
    m_stages->addWidget(makePromptStage());
    m_stages->addWidget(makeListeningStage());
    m_stages->addWidget(makeWorkingStage());
    m_result = new ResultTextView;
    m_result->setInset(QSizeF(32, 24));
    m_result->setCentered(true);
    m_result->setBulletSpacing(8);
    m_result->setSendTo(SelectionSendTo::menuProvider(*m_services.handoff, WorkspaceTool::VoiceCompose));
    m_stages->addWidget(m_result);
    m_pane = new WorkspacePane(m_pills, m_stages, {m_copy, m_sendTo, spokenBox, m_record});
    // In a narrow header the pills fold into their menu before the spoken language is cut short.
    m_pane->setTitleYieldsBefore(spokenBox);
    m_pills->setAccessibleName(VoiceComposeTr::tr("Format"));
    // The vertical policy set below ignores the pane's size hint, so this minimum is what keeps
    // the pane from being squeezed flat in a low window.
    m_pane->setMinimumHeight(360);
    // The pane takes the height the first screen leaves it, however long its text: the text
    // scrolls inside it rather than pushing the page down.
    m_pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);

    // The banner and the pane fill the first screen; the recent runs begin below it.
    auto *work = new QWidget;
    auto *workLayout = new QVBoxLayout(work);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    m_banner->setGapBelow(16);
    workLayout->addWidget(m_banner);
    workLayout->addWidget(m_pane, 1);
    m_recent = ToolPageFrame::recentSection(WorkspaceTool::VoiceCompose, m_services.workspace);
    auto *scaffold = new ToolPageScaffold(m_header, work, m_recent, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    VoiceComposeSession *session = m_services.session;
    // The session is the context object of these connections, so they end when either the widget
    // or the session is destroyed, and the captured pointer isn't used after that. The pills
    // aren't the record of the choice: refresh() sets them again from the state's format.
    connect(m_pills, &OptionPills::selected, session,
            [session](const QVariant &option) { session->select(ComposeFormat(option.toInt())); });
    connect(m_language, &LanguageMenu::selected, session, [session](std::optional<QString> code) {
        // A selection without a code leaves the spoken language as it is.
        if (code)
            session->setSpokenLanguage(*code);
    });
    connect(m_result, &ResultTextView::edited, session, [session](const QString &text) { session->editResult(text); });
    // Focus isn't part of the pane's state, so it is kept here, and the refresh hands it on to the
    // record controls.
    connect(m_result, &ResultTextView::focusChanged, this, [this](bool focused) {
        m_editorFocused = focused;
        refresh();
    });
    // The kind is worked out at the click, so the link acts on what is missing now. A missing
    // server program is looked for again on the spot, while the other kinds open the settings page
    // that belongs to them.
    connect(m_banner, &SetupBanner::linkActivated, this, [this] {
        const VoiceComposeBanner::Kind kind = bannerKind();
        if (kind == VoiceComposeBanner::Kind::ServerProgram)
            m_services.writingModel->recheckServerProgram();
        else if (m_services.workspace.navigation && kind != VoiceComposeBanner::Kind::None)
            m_services.workspace.navigation->openSettings(VoiceComposeBanner::settings(kind));
    });
    connect(session, &VoiceComposeSession::changed, this, &VoiceComposeView::refresh);
    // The level and the recorded time move without a change of the session's own values.
    for (auto signal : {&SpeechRecorder::audioLevelChanged, &SpeechRecorder::recordedSecondsChanged,
                        &SpeechRecorder::recordingStartedAtChanged})
        connect(&session->recorder(), signal, this, &VoiceComposeView::refresh);
    // Permissions and model states aren't session values, yet they decide the banner and whether
    // the record controls are told that setup is missing. Each of them therefore needs its own
    // connection to refresh().
    connect(m_services.permissions, &SpeechPermissions::microphoneChanged, this, &VoiceComposeView::refresh);
    connect(&m_services.models->speech(), &ModelStore::stateChanged, this, &VoiceComposeView::refresh);
    connect(&m_services.models->text(), &ModelStore::stateChanged, this, &VoiceComposeView::refresh);
    if (m_services.writingModel)
        connect(m_services.writingModel, &TextModelReadiness::changed, this, &VoiceComposeView::refresh);
    // The first fill of widgets that were built with empty texts. It has to come after all the
    // stages and the pane exist, since refresh() writes to them without checking.
    refresh();
}

VoiceComposeView::~VoiceComposeView() = default;

QWidget *VoiceComposeView::makePromptStage() {
    auto *stage = new QWidget;
    QVBoxLayout *column = centredColumn(stage);
    // The symbol is only a start value; refresh() sets the one of the current format whenever the
    // prompt is shown.
    m_icon = new EmptyStateIcon(formatSymbol(ComposeFormat::Email));
    m_promptTitle = centred(Typography::CardTitle, std::nullopt);
    m_promptText = centred(Typography::Body, ColorName::TextSecondary);
    // The title and its text get a box of their own so that they stand 4 pt apart, not the 16 pt
    // the column puts between its items.
    auto *texts = new QWidget;
    auto *textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    textColumn->addWidget(m_promptTitle);
    textColumn->addWidget(m_promptText);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(texts);
    column->addStretch(1);
    return stage;
}

QWidget *VoiceComposeView::makeListeningStage() {
    auto *stage = new QWidget;
    QVBoxLayout *column = centredColumn(stage);
    m_elapsed = centred(Typography::Title, ColorName::TextPrimary);
    VoiceComposeSession *session = m_services.session;
    m_waveform = new DictationWaveform(
        [this, session] {
            const double level = m_preview ? m_preview->level : double(session->recorder().audioLevel());
            // Stretches the part of the level from 0.25 to 0.8 over the whole height of the wave:
            // 0.25 gives 0, 0.525 gives 0.5 and 0.8 gives 1. Anything outside that range is held
            // at the nearer end.
            return std::clamp((level - 0.25) / 0.55, 0.0, 1.0);
        },
        false, *m_clock);
    m_waveform->setFixedHeight(40);
    m_listeningStatus = centred(Typography::Meta, ColorName::TextSecondary);
    column->addWidget(m_elapsed);
    column->addWidget(m_waveform, 0, Qt::AlignHCenter);
    column->addWidget(m_listeningStatus);
    column->addStretch(1);
    return stage;
}

QWidget *VoiceComposeView::makeWorkingStage() {
    auto *stage = new QWidget;
    QVBoxLayout *column = centredColumn(stage);
    m_recorded = centred(Typography::Title, ColorName::TextTertiary);
    m_steps = new QWidget;
    auto *steps = new QVBoxLayout(m_steps);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(4);
    // These three texts are reused for every run, and refresh() hides those it has no row for. It
    // walks the texts and not the rows, so a fourth row from VoiceComposeSteps would not appear
    // unless this number grows too.
    for (int i = 0; i < 3; ++i) {
        auto *text = new DictationProgressText(QString(), ColorName::TextTertiary, *m_clock);
        m_stepTexts.append(text);
        steps->addWidget(text, 0, Qt::AlignHCenter);
    }
    column->addWidget(m_recorded);
    column->addWidget(m_steps, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return stage;
}

// The phase alone doesn't settle the page. Streaming stays on the working steps until the first
// text is there, so no empty result is shown, and Idle shows the prompt only without a result. A
// failure with no result therefore lands on the prompt page, which then carries its message.
VoiceComposeView::Stage VoiceComposeView::stageOf(const VoiceComposePaneState &state) {
    using Phase = VoiceComposeSession::Phase;
    switch (state.phase) {
    case Phase::Idle: return state.result.isEmpty() ? Stage::Prompt : Stage::Text;
    case Phase::Preparing:
    case Phase::Listening: return Stage::Listening;
    case Phase::Transcribing:
    case Phase::Cleaning: return Stage::Working;
    case Phase::Streaming: return state.result.isEmpty() ? Stage::Working : Stage::Text;
    }
    return Stage::Prompt;
}

// Returned by value, so one refresh() works from a single consistent picture even if the session
// changes later.
VoiceComposePaneState VoiceComposeView::state() const {
    return m_preview ? *m_preview : VoiceComposePaneState::of(*m_services.session);
}

// Tells which page the stack is on, not which one the state asks for.
VoiceComposeView::Stage VoiceComposeView::stage() const {
    return Stage(m_stages->currentIndex());
}

VoiceComposeBanner::Kind VoiceComposeView::bannerKind() const {
    // Without a writing model the server program is never reported as missing. The preview named
    // "missing" asks for the banner whatever is installed.
    const bool serverMissing =
        m_services.writingModel && m_services.writingModel->missing() == TextModelReadiness::Missing::ServerProgram;
    return VoiceComposeBanner::kind(*m_services.permissions, *m_services.models,
                                    m_services.preview == QStringLiteral("missing"), serverMissing);
}

bool VoiceComposeView::setupMissing() const {
    return bannerKind() != VoiceComposeBanner::Kind::None;
}

QString VoiceComposeView::promptText() const {
    return m_promptText->text();
}

QString VoiceComposeView::elapsedText() const {
    return m_elapsed->text();
}

// Sets the clock text and, during a recording with a known start, books its own next call. Any
// other state drops the pending call and shows the recorded seconds as they stand, so the chain
// ends by itself.
void VoiceComposeView::showElapsed(const VoiceComposePaneState &now) {
    using Phase = VoiceComposeSession::Phase;
    if (now.phase != Phase::Listening || !now.startedAt) {
        m_tick.reset();
        m_elapsed->setText(minutesAndSeconds(now.seconds));
        return;
    }
    // The start time is turned into the overlay clock's seconds before subtracting. A start that
    // lies ahead of the clock counts as 0.
    const double elapsed = std::max(0.0, m_clock->now() - OverlayClock::secondsAt(*now.startedAt));
    // Rounded down first, because minutesAndSeconds() rounds to the nearest second: 4.75 s would
    // otherwise already read 0:05.
    const double whole = std::floor(elapsed);
    m_elapsed->setText(minutesAndSeconds(whole));
    // Redrawn as each second passes, not on every frame.
    const auto untilNext = std::chrono::milliseconds(qint64(std::ceil((whole + 1 - elapsed) * 1000)));
    // At 4.75 s elapsed the next call comes after 250 ms, when the text turns to 0:05. The
    // callback asks for the state again instead of keeping this one, so it notices a recording
    // that has ended. Storing the new timer replaces the one before, which keeps a single redraw
    // pending however often refresh() runs.
    m_tick = m_clock->after(std::max(untilNext, std::chrono::milliseconds(1)), [this] { showElapsed(state()); });
}

QStringList VoiceComposeView::stepTexts() const {
    QStringList texts;
    // isHidden() looks at the row's own flag, as refresh() set it. isVisible() would also be false
    // for a row in use while the page is off screen.
    for (DictationProgressText *text : m_stepTexts)
        if (!text->isHidden())
            texts.append(text->text());
    return texts;
}

// Safe to repeat at any moment, and run very often: every change of the audio level comes through
// here. It must only read the session, since a call that changes it would emit changed() and enter
// this method again.
void VoiceComposeView::refresh() {
    using Phase = VoiceComposeSession::Phase;
    const VoiceComposePaneState now = state();
    const bool missing = setupMissing();
    const QString locale = displayLocale();

    // Banner.
    const VoiceComposeBanner::Kind banner = bannerKind();
    const std::optional<QString> program =
        m_services.writingModel ? m_services.writingModel->serverProgram() : std::nullopt;
    m_banner->setShown(banner != VoiceComposeBanner::Kind::None);
    // An unknown program path becomes an empty string, and a known one is written with the
    // platform's own separators.
    m_banner->setMessage(VoiceComposeBanner::message(banner, QDir::toNativeSeparators(program.value_or(QString()))));
    m_banner->setLink(VoiceComposeBanner::link(banner, m_services.models->speech()));

    // Header of the pane.
    const bool writing =
        now.phase == Phase::Transcribing || now.phase == Phase::Cleaning || now.phase == Phase::Streaming;
    m_pills->setSelection(int(now.format));
    // The format can still be changed while the microphone is starting or recording and is locked
    // only once the writing steps run. The spoken language below is stricter and can be changed
    // only in Idle.
    m_pills->setEnabled(!writing);
    // Text that is still streaming in doesn't count as finished, so a half-written result is
    // neither copied, sent on nor measured.
    const bool finished = now.phase == Phase::Idle && !now.result.isEmpty();
    m_copy->setCopyText(finished ? std::optional(now.result) : std::nullopt);
    if (finished) {
        SendableText content;
        content.text = now.result;
        content.fileName = toolName(WorkspaceTool::VoiceCompose);
        content.from = WorkspaceTool::VoiceCompose;
        m_sendTo->setContent(content);
    } else {
        m_sendTo->setContent(std::nullopt);
    }
    m_spoken->setText(VoiceComposeTr::tr("Spoken"));
    // The language comes from the session and not from the state, so a preview shows the real
    // setting here.
    const QString spoken = m_services.session->spokenLanguage();
    m_language->setSelection(spoken);
    m_language->setTitle(languageDisplayName(spoken, locale));
    m_language->setEnabled(now.phase == Phase::Idle);
    m_language->setAccessibleName(
        VoiceComposeTr::tr("Spoken language", "VoiceOver label for the spoken language menu"));
    m_record->show(now, !m_editorFocused, missing);

    QStringList notes = now.resultNotes(locale);
    // Before the note on saving, which stays the last.
    if (const std::optional<QString> note =
            VoiceComposeRecordControls::recordingNote(*m_services.session, m_preview.has_value()))
        notes.append(*note);
    if (const std::optional<QString> note =
            VoiceComposeRecordControls::statusNote(*m_services.session, now, m_preview.has_value()))
        notes.append(*note);
    m_pane->setNotes(notes);
    // The same result is measured once, however often the page is read again around it.
    if (finished)
        m_resultCount->count(now.result, now.resultLanguage);
    // The counter may still hold the length of an earlier result while a new run is under way, so
    // its length is passed on only for a finished one.
    m_pane->setCount(now.wordCountLabel(finished ? m_resultCount->length() : std::nullopt));
    m_pane->setLive(now.phase == Phase::Preparing || now.phase == Phase::Listening);

    // The stage.
    const Stage stage = stageOf(now);
    // The result view scrolls its own text. The other stages have no scrolling of their own, so
    // the pane does it for them when they don't fit.
    m_pane->setScrollsBody(stage != Stage::Text);
    switch (stage) {
    case Stage::Prompt:
        // On a failure the icon and the invitation to speak give way, leaving the message alone on
        // the stage.
        m_icon->setVisible(!now.failure);
        m_promptTitle->setVisible(!now.failure);
        m_icon->setSymbol(formatSymbol(now.format));
        m_promptTitle->setText(VoiceComposeTr::tr("Say what you want to write", "Empty result pane title"));
        // The shown state's failure: a preview's stands in for the session's own.
        m_promptText->setText(now.failure ? VoiceComposeSession::message(*now.failure, &m_services.session->recorder())
                                          : summary(now.format));
        break;
    case Stage::Listening: {
        const bool listening = now.phase == Phase::Listening;
        // Called on every refresh of this stage, which also starts the ticking once the start time
        // is known. While the microphone is being prepared it shows the state's seconds.
        showElapsed(now);
        m_elapsed->setColor(listening ? ColorName::TextPrimary : ColorName::TextTertiary);
        m_waveform->setLive(listening);
        m_listeningStatus->setText(
            listening ? VoiceComposeTr::tr("Listening in %1",
                                           "Result pane while recording; placeholder is the spoken language")
                            .arg(languageDisplayName(spoken, locale))
                      : VoiceComposeTr::tr("Starting the microphone\u2026"));
        break;
    }
    case Stage::Working: {
        m_recorded->setText(minutesAndSeconds(now.seconds));
        const QList<VoiceComposeSteps::Row> rows = VoiceComposeSteps::rows(now.phase, now.format);
        const int rowHeight = int(scaled(Environment::textSize(this), 28, 4));
        for (qsizetype i = 0; i < m_stepTexts.size(); ++i) {
            DictationProgressText *text = m_stepTexts[i];
            text->setVisible(i < rows.size());
            // The text was hidden just above, and there is no row to read for it.
            if (i >= rows.size())
                continue;
            using Progress = VoiceComposeSteps::Progress;
            const Progress progress = rows[i].progress;
            text->setText(rows[i].text);
            text->setAnimates(progress == Progress::Running);
            text->setStyle(progress == Progress::Running ? Typography::BodyEmphasis : Typography::Body,
                           progress == Progress::Running    ? ColorName::TextPrimary
                           : progress == Progress::Finished ? ColorName::TextSecondary
                                                            : ColorName::TextTertiary);
            text->setMinimumHeight(rowHeight);
        }
        break;
    }
    // The flag is true while the text is still streaming and false once the run is finished.
    case Stage::Text: m_result->setResult(now.result, !finished); break;
    }
    // showElapsed() isn't called on the other stages, so the pending redraw has to be dropped
    // here.
    if (stage != Stage::Listening)
        m_tick.reset();
    // Runs on every stage, so the waveform also stops when the page goes straight from listening
    // to another one.
    m_waveform->setLive(stage == Stage::Listening && now.phase == Phase::Listening);
    // The microphone is open at once: the listening stage comes in without an animation.
    m_entrance->show(m_stages->widget(int(stage)), stage != Stage::Listening);
}

// The base class handles the event first. The check on m_pane covers a change that arrives while
// the constructor is still building, when refresh() would reach for widgets that don't exist yet.
bool VoiceComposeView::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    // The steps' rows follow the text size.
    if (Environment::isChange(event) && m_pane)
        refresh();
    return handled;
}

void VoiceComposeView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The pills' titles, their accessible name and the header's description aren't written by
        // refresh(), so they are translated again here. refresh() follows to set the selection on
        // the new options and to renew the other texts.
        m_pills->setOptions(formatOptions());
        m_pills->setAccessibleName(VoiceComposeTr::tr("Format"));
        m_header->setDescription(toolSummary(WorkspaceTool::VoiceCompose));
        refresh();
    }
    QWidget::changeEvent(event);
}

// Also called when a minimised window is restored. If the check finds a difference, the readiness
// object's changed() signal brings it to the banner through refresh().
void VoiceComposeView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The server program may have been installed or removed while the page was away.
    if (m_services.writingModel)
        m_services.writingModel->recheckServerProgram();
}

// Hiding also happens when the window is minimised or closed, not only on a change of page. There
// may be no write queue yet, in which case there is nothing to flush.
void VoiceComposeView::hideEvent(QHideEvent *event) {
    // Leaving the page writes a pending edit of the result at once.
    if (HistoryWriteQueue *writes = m_services.session->writes())
        writes->flush();
    QWidget::hideEvent(event);
}

} // namespace velmora
