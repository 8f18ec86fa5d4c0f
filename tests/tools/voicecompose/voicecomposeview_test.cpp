// The Voice Compose page over the real session, recorder, permissions and model stores: its
// stages, controls, banner and notes, for live runs and for the fixed preview states.

#include "voicecomposerunfixture.h"

#include "models/localmodels.h"
#include "platform/accessibilitytrust.h"
#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakemicrophoneaccess.h"
#include "platform/fakesettingspanes.h"
#include "platform/fakesleepinhibitor.h"
#include "platform/microphoneaccess.h"
#include "platform/settingspanes.h"
#include "platform/sleepinhibitor.h"
#include "recording/dictationprogresstext.h"
#include "recording/fakeoverlayclock.h"
#include "recording/overlayclock.h"
#include "speech/speechpermissions.h"
#include "text/wordcount.h"
#include "tools/voicecompose/voicecomposecontrols.h"
#include "tools/voicecompose/voicecomposeview.h"
#include "ui/copybutton.h"
#include "ui/environment.h"
#include "ui/languagemenu.h"
#include "ui/optionpills.h"
#include "ui/resulttextview.h"
#include "ui/stageentrance.h"
#include "ui/styledlabel.h"
#include "ui/workspacepane.h"
#include "workspace/handofffakes.h"
#include "workspace/pinnedtools.h"

#include <QCryptographicHash>
#include <QLayout>
#include <QMenu>
#include <QStackedWidget>

using namespace velmora;
using namespace velmora::test;
using Look = VoiceComposeRecordControls::Look;
using Stage = VoiceComposeView::Stage;

namespace {

// The page is built at the first call of view(), so a test can change the microphone, the heard
// languages, the clock or the model setup before that and have the page start from them. Changes
// made to these fields afterwards may not reach it.
class VoiceComposeViewTest : public VoiceComposeRunTest {
protected:
    void SetUp() override {
        VoiceComposeRunTest::SetUp();
        // Writes a small file and returns a manifest with that file's true size and SHA-256, so
        // the model store finds it installed and nothing has to be downloaded. A change to the
        // bytes alone would make the file fail its check.
        const auto manifest = [this](const char *name, const QByteArray &bytes, const QString &folder) {
            writeFile(folder + QLatin1Char('/') + QLatin1String(name), bytes);
            return ModelManifest{
                QUrl(QStringLiteral("http://127.0.0.1:9/") + QLatin1String(name)), name, bytes.size(),
                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
        };
        // The folders come first because the manifests below write their files into them.
        setup.speechFolder = home.dataHome() + QStringLiteral("/Models/Speech");
        setup.textFolder = home.dataHome() + QStringLiteral("/Models/Text");
        setup.speechManifests = {manifest("speech.bin", "speech model", setup.speechFolder)};
        setup.textManifests = {manifest("text.bin", "writing model", setup.textFolder)};
        setup.spaceFolder = home.dataHome();
        // Reports 32 GiB, 34,359,738,368 bytes. The cast comes before the shift, as the value
        // would overflow a 32-bit int.
        setup.machineMemory = [] { return quint64(32) << 30; };
        // Everything is granted by default, so a test about missing setup takes away just the one
        // thing it is about.
        microphone.current = MicrophoneAccess::Status::Authorized;
        trust.trusted = true;
    }

    // Later calls return the same page, so the preview name counts only at the first one, as do
    // the clock and the setup.
    VoiceComposeView &view(std::optional<QString> preview = std::nullopt) {
        if (!m_view) {
            models = std::make_unique<LocalModels>(defaults, sleep, setup);
            // Waits for both stores to finish what they began when they were built; otherwise the
            // page's first answer about missing models would depend on timing.
            run(models->speech().operationEnded());
            run(models->text().operationEnded());
            permissions = std::make_unique<SpeechPermissions>(defaults, microphone, trust, panes);
            // Reads the fakes' current answers before the page asks for them.
            permissions->refresh();
            VoiceComposeView::Services services;
            services.session = &session();
            services.permissions = permissions.get();
            services.models = models.get();
            services.handoff = &fakes.handoff;
            services.workspace.navigation = &fakes.navigation;
            services.workspace.pins = &pins;
            services.preview = std::move(preview);
            services.clock = clock;
            m_view = std::make_unique<VoiceComposeView>(services);
            m_view->resize(1000, 800);
        }
        return *m_view;
    }

    LocalModels::Setup setup;
    FakeSleepInhibitor sleep;
    FakeMicrophoneAccess microphone;
    FakeAccessibilityTrust trust;
    FakeSettingsPanes panes;
    std::unique_ptr<LocalModels> models;
    std::unique_ptr<SpeechPermissions> permissions;
    HandoffFakes fakes{false};
    PinnedTools pins{defaults};
    // The page's clock when a test points `clock` at it.
    FakeOverlayClock fakeClock{OverlayClock::secondsAt(QDateTime::currentDateTime())};
    // Null unless a test points it at the fake clock, which has to happen before the first view().
    OverlayClock *clock = nullptr;

private:
    // Declared last in this class, so it is destroyed first, while the models, permissions, pins
    // and fakes that it was given pointers to are still alive.
    std::unique_ptr<VoiceComposeView> m_view;
};

// A state with only these three fields set and the rest at their defaults, which keeps each row of
// the table below to what it is about.
VoiceComposePaneState inPhase(VoiceComposeSession::Phase phase, bool dictation = false, bool cleaningUp = false) {
    VoiceComposePaneState state;
    state.phase = phase;
    state.dictationRunning = dictation;
    state.cleaningUp = cleaningUp;
    return state;
}

} // namespace

// Checks the button as a plain function of the state, with no widget involved. Esc is offered in
// every phase but idle. Space is named only when the button can be used and no text has the focus,
// and not while preparing, though Stop already works then.
TEST(VoiceComposeRecordControls, LabelEnabledStateAndKeyHintInEachPhase) {
    using Phase = VoiceComposeSession::Phase;
    const QString esc = QStringLiteral("Esc cancels the recording.");
    const struct {
        const char *name;
        VoiceComposePaneState state;
        // False stands for text having the focus, where Space has to type a space and not press
        // the button.
        bool spaceEnabled;
        bool setupMissing;
        // In order: the label, the symbol, whether the button is enabled, a flag that is true just
        // while transcribing and cleaning up, the key hint and the line about Esc.
        Look look;
    } cases[] = {
        {"idle", inPhase(Phase::Idle), true, false, {"Record", "mic.fill", true, false, "Space", ""}},
        {"idle, text focused", inPhase(Phase::Idle), false, false, {"Record", "mic.fill", true, false, "", ""}},
        {"idle, setup missing", inPhase(Phase::Idle), true, true, {"Record", "mic.fill", false, false, "", ""}},
        {"idle, dictation records",
         inPhase(Phase::Idle, true),
         true,
         false,
         {"Record", "mic.fill", false, false, "", ""}},
        {"idle, still cleaning up",
         inPhase(Phase::Idle, false, true),
         true,
         false,
         {"Record", "mic.fill", false, false, "", ""}},
        {"preparing", inPhase(Phase::Preparing), true, false, {"Stop", "stop.fill", true, false, "", esc}},
        {"listening", inPhase(Phase::Listening), true, false, {"Stop", "stop.fill", true, false, "Space", esc}},
        {"listening, cleaning up",
         inPhase(Phase::Listening, false, true),
         true,
         false,
         {"Stop", "stop.fill", false, false, "", esc}},
        {"transcribing", inPhase(Phase::Transcribing), true, false, {"Transcribing…", "", false, true, "", esc}},
        {"cleaning", inPhase(Phase::Cleaning), true, false, {"Cleaning up…", "", false, true, "", esc}},
        {"streaming", inPhase(Phase::Streaming), true, false, {"Stop", "stop.fill", true, false, "Space", esc}},
        {"streaming, text focused",
         inPhase(Phase::Streaming),
         false,
         false,
         {"Stop", "stop.fill", true, false, "", esc}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceComposeRecordControls::look(c.state, c.spaceEnabled, c.setupMissing), c.look);
    }
}

// Drives a whole run through the page's own controls and checks at each stop what is shown and
// what can be used. The session does the real work; the test only clicks, feeds sound and waits.
TEST_F(VoiceComposeViewTest, ARunMovesThePaneThroughItsStages) {
    using Phase = VoiceComposeSession::Phase;
    VoiceComposeView &page = view();
    EXPECT_EQ(page.stage(), Stage::Prompt);
    EXPECT_FALSE(page.setupMissing());
    EXPECT_FALSE(page.setupBanner()->isShown());
    // With no format stored the page starts on the email, and the prompt gives that format's
    // summary.
    EXPECT_EQ(page.promptText(), summary(ComposeFormat::Email));
    EXPECT_EQ(page.recordButton()->text(), QStringLiteral("Record"));
    EXPECT_TRUE(page.recordButton()->isEnabled());
    // With no text there is nothing to copy, and that is an absent value, not an empty string.
    EXPECT_EQ(page.copyButton()->copyText(), std::nullopt);

    // The pills are one labelled group.
    EXPECT_EQ(page.formatPills()->accessibleName(), QStringLiteral("Format"));

    page.show();
    page.recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return composer->phase() == Phase::Listening; }));
    EXPECT_EQ(page.stage(), Stage::Listening);
    // The microphone is open at once: no entrance to wait through.
    EXPECT_FALSE(page.stageEntrance()->isRunning());
    EXPECT_TRUE(page.pane()->isLive());
    // The spoken language can't change once a recording has begun.
    EXPECT_FALSE(page.languageMenu()->isEnabled());
    EXPECT_EQ(page.recordButton()->text(), QStringLiteral("Stop"));

    ASSERT_TRUE(source.deliver(40000));
    // The click on Stop waits until the model has loaded, so the run goes straight on to the
    // working stage.
    ASSERT_TRUE(waitUntil([&] { return !recorder->isModelLoading(); }));
    page.recordButton()->click();
    // Transcribing and cleaning up share this one stage, so the wait holds for whichever of the
    // two is seen first.
    ASSERT_TRUE(waitUntil([&] { return page.stage() == Stage::Working; }));
    EXPECT_FALSE(page.formatPills()->isEnabled());
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(page.stage(), Stage::Text);
    EXPECT_EQ(page.resultView()->resultText(), QStringLiteral("Hi,\n\nHello there.\n\nBest regards,"));
    EXPECT_FALSE(page.resultView()->isStreaming());
    EXPECT_EQ(page.copyButton()->copyText(), QStringLiteral("Hi,\n\nHello there.\n\nBest regards,"));
    EXPECT_TRUE(page.formatPills()->isEnabled());
    EXPECT_TRUE(page.languageMenu()->isEnabled());
    // The expected number comes from the same counting function, applied to the whole email with
    // its greeting and closing, not just to the words spoken.
    EXPECT_EQ(page.pane()->count(),
              QStringLiteral("%1 words").arg(countWords(composer->result(), QStringLiteral("en"))));
    EXPECT_EQ(page.pane()->notes(), QStringList{QStringLiteral("English")});

    // Another format from the pills writes the kept transcript again.
    emit page.formatPills()->selected(int(ComposeFormat::BulletPoints));
    ASSERT_TRUE(waitForRerun());
    EXPECT_EQ(page.resultView()->resultText(), QStringLiteral("- Hello there."));
}

// A stage going out fades where it stood while the next comes in; the microphone's stage comes
// at once, and with Reduce Motion every change is at once.
TEST_F(VoiceComposeViewTest, TheOldStageFadesOutUnlessMotionIsReduced) {
    // Both rounds use the same page, as view() builds it only once, so the second must begin in
    // the state the first one began in.
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "Reduce Motion" : "motion");
        VoiceComposeView &page = view();
        Environment::setReduceMotion(&page, reduce);
        page.show();
        // Whether the old stage was left fading at each change, seen just after the page drew it.
        ASSERT_EQ(page.stage(), Stage::Prompt);
        // Starts with the stage already shown, so that the first entry added is a real change.
        QList<std::pair<Stage, bool>> changes{{Stage::Prompt, false}};
        QObject scope;
        // Connected after the page was built. Slots run in the order they were connected, so the
        // page has already moved to its new stage when this one looks at it.
        QObject::connect(composer.get(), &VoiceComposeSession::changed, &scope, [&] {
            if (changes.isEmpty() || changes.last().first != page.stage())
                changes.append({page.stage(), page.stageEntrance()->leaving() != nullptr});
        });
        compose();
        // Listening never leaves the old stage fading. Working and Text do so with motion on, and
        // with Reduce Motion all four entries are false.
        const QList<std::pair<Stage, bool>> expected{
            {Stage::Prompt, false}, {Stage::Listening, false}, {Stage::Working, !reduce}, {Stage::Text, !reduce}};
        EXPECT_EQ(changes, expected);
        // The last entrance may still be running when the run ends; once it is over, no old stage
        // may be left behind.
        ASSERT_TRUE(waitUntil([&] { return !page.stageEntrance()->isRunning(); }));
        EXPECT_EQ(page.stageEntrance()->leaving(), nullptr);
        // The next case starts again from an empty pane.
        composer->record();
        // Starting a run clears the text and canceling it leaves none, which brings the pane back
        // to the prompt that the next round asserts at its start.
        composer->cancel();
        ASSERT_TRUE(waitForEnd());
    }
}

TEST_F(VoiceComposeViewTest, PreviewStatesDrawTheirStage) {
    const struct {
        const char *name;
        Stage stage;
        const char *button;
        // Passed on as the missing-setup flag, which greys out the button but leaves its label as
        // "Record".
        bool banner;
    } cases[] = {
        {"empty", Stage::Prompt, "Record", false},
        {"missing", Stage::Prompt, "Record", true},
        {"listening", Stage::Listening, "Stop", false},
        {"transcribing", Stage::Working, "Transcribing…", false},
        {"cleaning", Stage::Working, "Cleaning up…", false},
        {"streaming", Stage::Text, "Stop", false},
        {"done", Stage::Text, "Record", false},
        {"edited", Stage::Text, "Record", false},
        {"failed", Stage::Prompt, "Record", false},
        {"busy", Stage::Prompt, "Record", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The names are looked up, and an unknown one gives no state, which the ASSERT below
        // catches before it is dereferenced.
        const std::optional<VoiceComposePaneState> state =
            VoiceComposePaneState::preview(QString::fromLatin1(c.name), QDateTime::currentDateTime());
        ASSERT_TRUE(state);
        EXPECT_EQ(VoiceComposeView::stageOf(*state), c.stage);
        EXPECT_EQ(VoiceComposeRecordControls::look(*state, true, c.banner).label, QString::fromUtf8(c.button));
    }

    // The table tests the states alone; this builds a real page from one of them, to show that the
    // failure's message takes the place of the format's summary.
    VoiceComposeView &page = view(QStringLiteral("failed"));
    EXPECT_EQ(page.stage(), Stage::Prompt);
    EXPECT_EQ(page.promptText(), QStringLiteral("No speech was heard. Try again a little closer to the microphone."));
}

// While listening the time runs on from the start of the recording, redrawn as each second
// passes.
TEST_F(VoiceComposeViewTest, TheListeningTimeRunsOnEachSecond) {
    FakeOverlayClock &fake = fakeClock;
    // Must come before view(), which hands the clock to the page when it builds it.
    clock = &fake;
    VoiceComposeView &page = view(QStringLiteral("listening"));
    ASSERT_EQ(page.stage(), Stage::Listening);
    // The start of the recording in the clock's own unit, so that it can be compared with the
    // fake's now().
    const double started = OverlayClock::secondsAt(*page.state().startedAt);
    // Moves the clock to a point counted from the start of the recording, not by a fixed step.
    // From 59.6 to 60.4 it advances 0.8 s. Rounding to whole milliseconds keeps a small
    // floating-point error from cutting one off.
    const auto to = [&](double secondsIn) {
        fake.advance(std::chrono::milliseconds(qint64(std::llround((started + secondsIn - fake.now()) * 1000))));
    };
    // Part seconds are dropped and not rounded: 59.6 still reads 0:59, and 125.5 is two minutes
    // and five seconds.
    to(59.6);
    EXPECT_EQ(page.elapsedText(), QStringLiteral("0:59"));
    to(60.4);
    EXPECT_EQ(page.elapsedText(), QStringLiteral("1:00"));
    to(125.5);
    EXPECT_EQ(page.elapsedText(), QStringLiteral("2:05"));
}

TEST_F(VoiceComposeViewTest, TheStreamingPreviewShowsTheWriteStepAfterTheOthers) {
    VoiceComposeView &page = view(QStringLiteral("cleaning"));
    // In this state the first step is done, the second is running and the last is still to come,
    // and the wording differs for each.
    EXPECT_EQ(page.stepTexts(), (QStringList{QStringLiteral("Transcribed"), QStringLiteral("Cleaning up…"),
                                             QStringLiteral("Write the email")}));

    // Done, running and still to come each look their part, on rows that grow with the text.
    const QList<DictationProgressText *> &lines = page.stepLines();
    // The loop below indexes three lines, so any other number has to stop the test here.
    ASSERT_EQ(lines.size(), 3);
    // One row for each step in the same order; only the running step is emphasised and animated.
    const struct {
        Typography style;
        ColorName color;
        bool animates;
    } looks[] = {{Typography::Body, ColorName::TextSecondary, false},
                 {Typography::BodyEmphasis, ColorName::TextPrimary, true},
                 {Typography::Body, ColorName::TextTertiary, false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i]->style(), looks[i].style);
        EXPECT_EQ(lines[i]->color(), looks[i].color);
        EXPECT_EQ(lines[i]->isAnimated(), looks[i].animates);
        EXPECT_EQ(lines[i]->minimumHeight(), 28);
    }
    // Set on the page alone: the rows already built must pick up the new size, going from 28 to
    // 40, without being made again.
    Environment::setTextSize(&page, TextSize::Largest);
    for (DictationProgressText *line : lines)
        EXPECT_EQ(line->minimumHeight(), 40);
}

// At the largest text size in a window of the default width the page still reads: the pane
// reaches down the first screen whatever its text, and the spoken language is never cut short
// (the format pills fold into their menu first).
TEST_F(VoiceComposeViewTest, AtTheLargestSizeThePaneFillsTheScreenAndTheLanguageReadsWhole) {
    VoiceComposeView &page = view(QStringLiteral("done"));
    page.resize(1200, 700);
    Environment::setTextSize(&page, TextSize::Largest);
    // The page has to be shown for its layout to run and give the sizes checked below.
    page.show();
    WorkspacePane *pane = page.pane();
    // A function and not a value, because the layout settles over several passes and the wait has
    // to measure again each time. The result is in the page's coordinates.
    const auto paneBottom = [&] { return pane->mapTo(&page, QPoint(0, pane->height())).y(); };
    // The page is 700 high, so the pane has to end at 700 - 68 = 632.
    EXPECT_TRUE(waitUntil([&] { return paneBottom() == page.height() - 68; }))
        << paneBottom() << " in " << page.height();
    EXPECT_GT(pane->height(), 500);
    LanguageMenu *language = page.languageMenu();
    // A menu at least as wide as its size hint has room for its whole title, so "English" is not
    // cut short.
    EXPECT_GE(language->width(), language->sizeHint().width()) << language->title().toStdString();
    EXPECT_EQ(language->title(), QStringLiteral("English"));
    // The pills, whole or folded, sit within the header beside the buttons.
    OptionPills *pills = page.formatPills();
    // Both edges are measured in the pane's coordinates: the right edge of the pills must not pass
    // the left edge of the language menu.
    EXPECT_LE(pills->mapTo(pane, QPoint(pills->width(), 0)).x(), language->mapTo(pane, QPoint(0, 0)).x());
}

// In a wide window the prompt, listening and working stages keep to one reading column (672 pt,
// 940 at the largest size) centred in the pane, so their lines wrap as the result's text does.
TEST_F(VoiceComposeViewTest, TheStagesKeepToOneColumnCentredInAWidePane) {
    VoiceComposeView &page = view();
    // Much wider than either column, so it is the column's own limit that sets the width and not
    // the window.
    page.resize(2000, 800);
    page.show();
    // Reaches the stack through the result view, which is one of its pages. If the view were
    // wrapped in another widget, the cast would give null and the test would stop at the next
    // line.
    auto *stages = qobject_cast<QStackedWidget *>(page.resultView()->parentWidget());
    ASSERT_NE(stages, nullptr);
    ASSERT_TRUE(waitUntil([&] { return stages->width() > 1800; })) << stages->width();
    for (const auto &[size, width] : {std::pair{TextSize::Standard, 672}, std::pair{TextSize::Largest, 940}}) {
        Environment::setTextSize(&page, size);
        // Goes through the prompt, listening and working stages. The result's text is not one of
        // the three.
        for (int i = 0; i < 3; ++i) {
            // Each stage as it is drawn when it is the one shown.
            stages->setCurrentIndex(i);
            QWidget *stage = stages->widget(i);
            ASSERT_NE(stage->layout(), nullptr);
            // The column is expected to be the first item in the stage's layout, so a spacer put
            // in front of it would break this lookup.
            QWidget *column = stage->layout()->itemAt(0)->widget();
            ASSERT_NE(column, nullptr) << i;
            EXPECT_TRUE(waitUntil([&] { return column->width() == width; }))
                << "stage " << i << ": " << column->width() << " for " << width;
            // Integer rectangles can't always share an exact centre, so one pixel of difference is
            // allowed.
            EXPECT_NEAR(column->geometry().center().x(), stage->rect().center().x(), 1) << i;
        }
    }
    // The prompt's description wraps inside that column.
    StyledLabel *description = nullptr;
    // Finds the description by its text, as the prompt holds other labels too.
    for (auto *label : stages->widget(0)->findChildren<StyledLabel *>())
        if (label->text() == page.promptText())
            description = label;
    ASSERT_NE(description, nullptr);
    // The loop ended at the largest text size, so its limit of 940 is the one that applies here.
    EXPECT_LE(description->width(), 940);
}

TEST_F(VoiceComposeViewTest, SetupBannersNameWhatIsMissing) {
    // Not yet asked counts as missing, just as a refusal would; it is set before the page reads
    // it.
    microphone.current = MicrophoneAccess::Status::NotDetermined;
    VoiceComposeView &page = view();
    EXPECT_TRUE(page.setupMissing());
    EXPECT_TRUE(page.setupBanner()->isShown());
    EXPECT_EQ(page.setupBanner()->messageLabel()->text(), QStringLiteral("Voice Compose needs microphone access."));
    EXPECT_FALSE(page.recordButton()->isEnabled());
    // The wording for both models is checked on its own, as this page lacks only the microphone.
    EXPECT_EQ(VoiceComposeBanner::message(VoiceComposeBanner::Kind::BothModels),
              QStringLiteral("Voice Compose needs the speech recognition and writing models."));
}

// A speech model that can't be downloaded (a system package's, or a folder named at launch) gets
// the link Dictation's banner gives it, alone or with the writing model; a writing model alone
// is still a download.
TEST_F(VoiceComposeViewTest, TheModelBannerLinkSaysWhatCanBeDoneWhereTheSpeechModelComesFrom) {
    struct Case {
        const char *name;
        // The speech model comes from a folder on the system and not from a download. With named
        // as well, that folder is the one given at launch, and the link then points to Settings
        // and not to the package.
        bool system;
        bool named;
        bool damaged;
        bool writingMissing;
        VoiceComposeBanner::Kind kind;
        const char *link;
    };
    using Kind = VoiceComposeBanner::Kind;
    // Created in the test's own home folder, where each case can leave it missing or put the
    // model's file in it.
    const QString folder = home.path() + QStringLiteral("/pocketsphinx/en-us");
    const QString downloaded = setup.speechFolder + QStringLiteral("/speech.bin");
    const QString writing = setup.textFolder + QStringLiteral("/text.bin");
    // Built here without view(), because each case needs its own set of models and no page is
    // drawn.
    SpeechPermissions permissions(defaults, microphone, trust, panes);
    permissions.refresh();
    for (const Case &c :
         {Case{"download", false, false, false, false, Kind::SpeechModel, "Download in Settings"},
          Case{"package missing", true, false, false, false, Kind::SpeechModel, "How to Install"},
          Case{"package missing, writing too", true, false, false, true, Kind::BothModels, "How to Install"},
          Case{"package damaged", true, false, true, false, Kind::SpeechModel, "How to Reinstall"},
          Case{"named folder missing", true, true, false, false, Kind::SpeechModel, "Check in Settings"},
          Case{"named folder damaged", true, true, true, false, Kind::SpeechModel, "Check in Settings"},
          Case{"writing only", true, false, false, true, Kind::WritingModel, "Download in Settings"}}) {
        SCOPED_TRACE(c.name);
        // The cases share these folders, so each one first removes what the case before it left.
        QDir(folder).removeRecursively();
        // The fixture installed this file, and with it in place the plain download case would have
        // nothing missing.
        QFile::remove(downloaded);
        // A damaged model has its file but fails to load, and the case that lacks only the writing
        // model needs a speech model that is present. In the other cases the folder stays empty.
        if (c.damaged || c.kind == Kind::WritingModel)
            writeFile(folder + QStringLiteral("/mdef"), "x");
        // The writing model is written back when it is not the one missing, since an earlier case
        // may have removed it.
        if (c.writingMissing)
            QFile::remove(writing);
        else
            writeFile(writing, "writing model");
        setup.speechSystemModel = std::nullopt;
        if (c.system)
            setup.speechSystemModel =
                SystemModel{folder, {QStringLiteral("mdef")}, QStringLiteral("pocketsphinx-en-us"), false, c.named};
        LocalModels models(defaults, sleep, setup);
        run(models.speech().operationEnded());
        run(models.text().operationEnded());
        // Reported after the store has finished its own check, which finds the file in place; the
        // failure then turns the link from installing to reinstalling for a package.
        if (c.damaged)
            models.speech().reportLoadFailure();
        // The link follows the speech model's source whenever that model is missing, alone or with
        // the other. With only the writing model missing it stays a download, even on a computer
        // with a system package.
        EXPECT_EQ(VoiceComposeBanner::kind(permissions, models, false), c.kind);
        EXPECT_EQ(VoiceComposeBanner::link(c.kind, models.speech()), QString::fromUtf8(c.link));
    }
}

TEST_F(VoiceComposeViewTest, TheLanguageMenuListsTheSpeechLanguagesByName) {
    VoiceComposeView &page = view();
    // The caller owns the menu that createMenu() returns.
    std::unique_ptr<QMenu> menu(page.languageMenu()->createMenu());
    QStringList titles;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            titles.append(action->text());
    // Sorted by the English names and not by language codes, which would put German, "de", ahead
    // of English, "en".
    EXPECT_EQ(titles, (QStringList{"Arabic", "Chinese", "Dutch", "English", "French", "German", "Greek", "Italian",
                                   "Japanese", "Korean", "Polish", "Portuguese", "Spanish", "Vietnamese"}));
}

TEST_F(VoiceComposeViewTest, TheLanguageMenuMarksTheLanguagesTheEngineCannotHear) {
    // Set before view(), so that the menu is built for an engine that hears English only.
    heardLanguages = {QStringLiteral("en")};
    VoiceComposeView &page = view();
    std::unique_ptr<QMenu> menu(page.languageMenu()->createMenu());
    QStringList plain, marked;
    const QString mark = QStringLiteral(" (not understood by this computer's speech engine)");
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        (action->text().endsWith(mark) ? marked : plain).append(action->text());
    }
    EXPECT_EQ(plain, QStringList{QStringLiteral("English")});
    // The menu lists 14 languages, and all but English carry the mark. They stay in the list, so a
    // reader can see why one can't be used.
    EXPECT_EQ(marked.size(), 13);
    EXPECT_TRUE(marked.contains(QStringLiteral("Japanese") + mark));
}

TEST_F(VoiceComposeViewTest, WithoutALibraryThePaneSaysResultsAreNotSaved) {
    // Both this and the attach come before view(), so the page starts with the Library already
    // known to be unavailable.
    attachHistory = false;
    session().attach(nullptr, Library::Status::unavailable(Library::UnavailableReason::Damaged),
                     std::chrono::milliseconds(50));
    // The whole list is compared: with no result yet, this is the only note in the pane.
    EXPECT_EQ(view().pane()->notes(), QStringList{QStringLiteral("History can't be opened, so results aren't saved.")});
}
