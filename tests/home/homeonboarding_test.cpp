#include "home/homeonboarding.h"

#include "home/onboardingdownloadcontrol.h"
#include "home/onboardingsteprow.h"
#include "onboardingfixture.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"

#include <QLayout>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace velmora;
using namespace velmora::test;

namespace {

using Step = OnboardingStep;

class HomeOnboardingTest : public OnboardingTest {
protected:
    HomeOnboarding &card() {
        if (!m_card) {
            m_card = new HomeOnboarding(services(), &window);
            auto *column = new QVBoxLayout(&window);
            column->addWidget(m_card);
            column->addStretch(1);
            window.resize(900, 1200);
            window.show();
        }
        return *m_card;
    }

    OnboardingStepRow *row(Step step) { return card().rows().at(int(step)); }
    // The rows are built again just after a change: a text the row is to show is waited for; one
    // it is not to show is checked after that.
    bool rowSays(Step step, const QString &text) {
        return waitUntil([&] { return row(step)->texts().contains(text); });
    }
    bool rowShows(Step step, const QString &text) { return row(step)->texts().contains(text); }

    QWidget window;

private:
    HomeOnboarding *m_card = nullptr;
};

TEST_F(HomeOnboardingTest, AMachineWithTooLittleMemoryGetsOnlyTheNote) {
    // 24 GiB, told by the override that it has 8.
    defaults.setInteger(QStringLiteral("fakeMemoryGB"), 8);
    makeModels(true, false, 24);
    makeServices();
    EXPECT_FALSE(progress->isSupported());
    ASSERT_NE(card().message(), nullptr);
    EXPECT_EQ(card().message()->text(),
              QStringLiteral("Velmora needs a computer with at least 16\u00a0GB of memory. This one has 8\u00a0GB."));
    EXPECT_TRUE(card().rows().isEmpty());
    EXPECT_FALSE(card().count()->isVisible());
    EXPECT_TRUE(card().heading()->isVisible());
}

// The kernel keeps some memory for itself: a 16 GB machine that reports 15.5 GiB gets the steps
// and a download it may start, as the Models settings allow it, not a note that it has 16 GB.
TEST_F(HomeOnboardingTest, ASixteenGigabyteMachineIsNotRefused) {
    makeModels(false, false, 15.5);
    makeServices();
    EXPECT_TRUE(progress->isSupported());
    EXPECT_EQ(card().message(), nullptr);
    ASSERT_EQ(card().rows().size(), 5);
    auto *control = row(Step::Download)->findChild<OnboardingDownloadControl *>();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->downloadButton()->isEnabled());

    // Below the rule the control, wherever it shows, cannot start a download.
    OnboardingProgress unsupported(defaults, false);
    OnboardingServices below = services();
    below.progress = &unsupported;
    OnboardingDownloadControl refused(below);
    EXPECT_FALSE(refused.downloadButton()->isEnabled());
}

TEST_F(HomeOnboardingTest, TheMemoryNoteNamesTheRoundedFigure) {
    const quint64 gib = quint64(1) << 30;
    const std::pair<quint64, int> cases[] = {{8 * gib, 8}, {quint64(11.5 * double(gib)), 12}, {gib * 3 / 2, 2}};
    for (const auto &[bytes, shown] : cases) {
        EXPECT_EQ(
            HomeOnboarding::memoryNote(bytes),
            QStringLiteral("Velmora needs a computer with at least 16\u00a0GB of memory. This one has %1\u00a0GB.")
                .arg(shown));
    }
}

TEST_F(HomeOnboardingTest, DoneMarkedAndOpenRows) {
    makeModels(true, false);
    makeServices();
    progress->signal({Step::Access, Step::SaveNote});
    progress->markDone(Step::TryTool);
    EXPECT_EQ(card().count()->text(), QStringLiteral("3 of 5 done"));
    EXPECT_TRUE(rowSays(Step::Access, QStringLiteral("Done")));
    EXPECT_TRUE(rowSays(Step::SaveNote, QStringLiteral("Done")));
    EXPECT_EQ(row(Step::Access)->undoButton(), nullptr);
    EXPECT_TRUE(rowSays(Step::TryTool, QStringLiteral("Marked as done")));
    ASSERT_NE(row(Step::TryTool)->undoButton(), nullptr);

    // The download step is done only by the models; every other open step can be marked.
    EXPECT_EQ(row(Step::Download)->markButton(), nullptr);
    ASSERT_NE(row(Step::Dictate)->markButton(), nullptr);

    row(Step::TryTool)->undoButton()->click();
    EXPECT_EQ(card().count()->text(), QStringLiteral("2 of 5 done"));
    // Blocked, and markable all the same.
    EXPECT_TRUE(rowSays(Step::TryTool, QStringLiteral("Available after the download.")));
    ASSERT_NE(row(Step::TryTool)->markButton(), nullptr);

    row(Step::Dictate)->markButton()->click();
    EXPECT_EQ(progress->marked(), OnboardingStepSet{Step::Dictate});
    EXPECT_EQ(card().count()->text(), QStringLiteral("3 of 5 done"));
}

TEST_F(HomeOnboardingTest, TheDictationStepFollowsTheModelAccessAndShortcut) {
    makeModels(true, true);
    makeServices();
    const auto says = [&](const QString &text) { return rowSays(Step::Dictate, text); };
    const auto shows = [&](const QString &text) { return rowShows(Step::Dictate, text); };

    // Right Ctrl with nothing else on it: the step needs nothing more.
    EXPECT_FALSE(row(Step::Dictate)->hasControls());
    EXPECT_TRUE(says(QStringLiteral(
        "Click in the Quick start box above, press Right Ctrl, speak, then press Right Ctrl again. This works in "
        "any app.")));

    // The desktop also acts on the key: the hint and the way to the keyboard settings.
    // It is read again each time the card comes on screen.
    taps.fnHasAction = true;
    card().hide();
    card().show();
    EXPECT_TRUE(says(QStringLiteral("Open Keyboard Settings")));
    EXPECT_TRUE(row(Step::Dictate)->showsGlobeHint());

    // A chord of the user's own: named twice, nothing more to do.
    KeyChord chord{2, KeyChord::kCommand | KeyChord::kShift};
    shortcuts.setToggleChord(chord);
    shortcuts.setToggleUsesGlobe(false);
    const QString key = registry.displayText(chord);
    EXPECT_TRUE(says(QStringLiteral("Click in the Quick start box above, press %1, speak, then press %1 again. This "
                                    "works in any app.")
                         .arg(key)));
    EXPECT_FALSE(row(Step::Dictate)->hasControls());
    EXPECT_FALSE(shows(QStringLiteral("Open Keyboard Settings")));

    // No shortcut at all: the way to set one.
    shortcuts.setToggleChord(std::nullopt);
    EXPECT_TRUE(
        says(QStringLiteral("Set a dictation shortcut, then press it in any app to start and stop dictating.")));
    EXPECT_TRUE(says(QStringLiteral("Set Shortcut…")));

    // Access withdrawn: the reason replaces the controls.
    trust.trusted = false;
    permissions->refresh();
    EXPECT_TRUE(says(QStringLiteral("Available after you allow access.")));
    EXPECT_FALSE(shows(QStringLiteral("Set Shortcut…")));
}

TEST_F(HomeOnboardingTest, TheDownloadStepNamesWhatIsStillToFetch) {
    makeModels(false, false);
    makeServices();
    const qint64 both = models->totalBytes();
    auto *control = row(Step::Download)->findChild<OnboardingDownloadControl *>();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->mode(), OnboardingDownloadControl::Mode::NeedsDownload);
    EXPECT_EQ(control->buttonLabel(), QStringLiteral("Download (%1)").arg(LocalModels::formatFileSize(both)));
    EXPECT_TRUE(rowSays(Step::Dictate, QStringLiteral("Available after the download.")));
    EXPECT_FALSE(rowShows(Step::Dictate, QStringLiteral("Open Keyboard Settings")));

    // Nothing answers at the hub: the download fails and is offered again, by the same control.
    control->downloadButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return models->failureMessage().has_value() && !models->speech().hasOperation() &&
               !models->text().hasOperation();
    }));
    ASSERT_TRUE(waitUntil([&] { return control->buttonLabel() == QStringLiteral("Retry"); }));
    EXPECT_EQ(row(Step::Download)->findChild<OnboardingDownloadControl *>(), control);
    EXPECT_TRUE(control->failureLabel()->isVisibleTo(control));
    EXPECT_EQ(control->failureLabel()->text(), *models->failureMessage());
}

// The speech engine's own model from a system package is never offered: the download is the
// writing model's alone, and once that is there nothing is offered, installed package or not.
TEST_F(HomeOnboardingTest, ASystemSpeechModelIsNeverOfferedForDownload) {
    systemSpeech = SystemModel{
        home.path() + QStringLiteral("/pocketsphinx"), {QStringLiteral("mdef")}, QStringLiteral("pocketsphinx-en-us")};
    makeModels(false, false);
    makeServices();
    ASSERT_EQ(models->speech().state(), ModelStore::State::Kind::Unavailable);
    auto *control = row(Step::Download)->findChild<OnboardingDownloadControl *>();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->mode(), OnboardingDownloadControl::Mode::NeedsDownload);
    EXPECT_EQ(control->buttonLabel(),
              QStringLiteral("Download (%1)").arg(LocalModels::formatFileSize(models->text().totalBytes())));

    writeFile(models->text().fileURLs().first(), "the writing model");
    models->check();
    ASSERT_TRUE(waitUntil([&] { return models->text().state().kind == ModelStore::State::Kind::Ready; }));
    // The finished step may build its row again: the control is looked up afresh each time.
    EXPECT_TRUE(waitUntil([&] {
        auto *now = row(Step::Download)->findChild<OnboardingDownloadControl *>();
        return !now || now->mode() == OnboardingDownloadControl::Mode::Idle;
    }));
}

// The control fades in as it turns busy and back, unless Reduce Motion is on.
TEST_F(HomeOnboardingTest, TheDownloadControlFadesBetweenBusyAndIdle) {
    makeModels(false, false);
    makeServices();
    auto *control = row(Step::Download)->findChild<OnboardingDownloadControl *>();
    ASSERT_NE(control, nullptr);
    QList<OnboardingDownloadControl::Mode> modes;
    QObject::connect(models.get(), &LocalModels::changed, control, [&] { modes.append(control->mode()); });
    int fades = 0;
    QObject::connect(control->busyAnimation(), &QAbstractAnimation::stateChanged, control,
                     [&](QAbstractAnimation::State state) { fades += state == QAbstractAnimation::Running; });
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "Reduce Motion" : "animated");
        Environment::setReduceMotion(&window, reduce);
        modes.clear();
        fades = 0;
        // The hub does not answer: busy, then a download to offer again.
        control->downloadButton()->click();
        ASSERT_TRUE(waitUntil([&] {
            const qsizetype busy = modes.indexOf(OnboardingDownloadControl::Mode::Busy);
            return busy >= 0 && modes.indexOf(OnboardingDownloadControl::Mode::NeedsDownload, busy) > busy;
        }));
        EXPECT_EQ(fades, reduce ? 0 : 2);
        EXPECT_TRUE(waitUntil([&] { return control->graphicsEffect() == nullptr; }));
    }
    EXPECT_EQ(row(Step::Download)->findChild<OnboardingDownloadControl *>(), control);
}

TEST_F(HomeOnboardingTest, OnlyTheTextStoreToFetchNamesItsSizeAlone) {
    makeModels(true, false);
    makeServices();
    auto *control = row(Step::Download)->findChild<OnboardingDownloadControl *>();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->buttonLabel(),
              QStringLiteral("Download (%1)").arg(LocalModels::formatFileSize(models->text().totalBytes())));
    EXPECT_TRUE(rowSays(Step::Download,
                        QStringLiteral("About %1. It downloads in the background, so keep Velmora open until it's "
                                       "done.")
                            .arg(LocalModels::formatFileSize(models->text().totalBytes()))));
}

TEST_F(HomeOnboardingTest, TheLastStepSaysAllSetUntilHomeComesAgain) {
    makeModels(true, true);
    makeServices();
    progress->signal({Step::Download, Step::Access, Step::Dictate, Step::TryTool});
    ASSERT_EQ(card().rows().size(), 5);
    row(Step::SaveNote)->markButton()->click();
    ASSERT_TRUE(waitUntil([&] { return card().message() != nullptr; }));
    EXPECT_EQ(card().message()->text(), QStringLiteral("You're all set."));
    EXPECT_FALSE(card().count()->isVisible());
    EXPECT_TRUE(card().isVisible());
    EXPECT_TRUE(defaults.get(kOnboardingFinished));

    window.hide();
    window.show();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(card().isVisible());
}

// A step done changes the card's body: it follows the new content's height while that fades
// in, or changes at once with Reduce Motion. A change of language does not move it.
TEST_F(HomeOnboardingTest, ACompletedStepMovesTheCardUnlessMotionIsReduced) {
    makeModels(true, true);
    makeServices();
    QVariantAnimation *change = card().changeAnimation();
    int runs = 0;
    QObject::connect(change, &QAbstractAnimation::stateChanged, &window,
                     [&](QAbstractAnimation::State state, QAbstractAnimation::State old) {
                         runs += state == QAbstractAnimation::Running && old == QAbstractAnimation::Stopped;
                     });
    const auto natural = [&] { return card().card()->layout()->totalHeightForWidth(card().card()->width()); };

    Environment::setReduceMotion(&window, true);
    row(Step::TryTool)->markButton()->click();
    ASSERT_TRUE(rowSays(Step::TryTool, QStringLiteral("Marked as done")));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(card().card()->maximumHeight(), QWIDGETSIZE_MAX);

    Environment::setReduceMotion(&window, false);
    const int before = card().card()->height();
    // The heights the card is held at while it moves.
    QList<int> held;
    QObject::connect(change, &QVariantAnimation::valueChanged, &window, [&] {
        if (card().card()->maximumHeight() != QWIDGETSIZE_MAX)
            held.append(card().card()->maximumHeight());
    });
    row(Step::SaveNote)->markButton()->click();
    ASSERT_TRUE(rowSays(Step::SaveNote, QStringLiteral("Marked as done")));
    EXPECT_EQ(runs, 1);
    // A few steps on the way, taken by hand: a loaded machine may draw no frame between the ends.
    const bool running = change->state() == QAbstractAnimation::Running;
    if (running)
        change->pause();
    for (int quarter = 1; quarter <= 3; ++quarter)
        change->setCurrentTime(change->duration() * quarter / 4);
    if (running)
        change->resume();
    else
        change->setCurrentTime(change->duration());
    ASSERT_TRUE(waitUntil([&] { return change->state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(card().card()->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(card().card()->minimumHeight(), 0);
    EXPECT_TRUE(waitUntil([&] { return card().card()->height() == natural(); }));
    // From the old height towards the new one, step by step.
    ASSERT_FALSE(held.isEmpty());
    int last = before;
    for (const int height : held) {
        EXPECT_GE(height, std::min(before, natural()));
        EXPECT_LE(height, std::max(before, natural()));
        EXPECT_LE(std::abs(natural() - height), std::abs(natural() - last));
        last = height;
    }

    {
        JapaneseTranslators japanese;
        ASSERT_TRUE(rowSays(Step::SaveNote, QStringLiteral("完了にしました")));
    }
    EXPECT_EQ(runs, 1);
}

// Built apart and put into a page at another text size, as Home builds it: the heading and the
// count are measured at the page's size and shown whole, in both languages.
TEST_F(HomeOnboardingTest, TheHeadingAndCountAreNeverCutShort) {
    makeModels(true, false);
    makeServices();
    for (const bool japanese : {false, true}) {
        SCOPED_TRACE(japanese ? "ja" : "en");
        std::optional<JapaneseTranslators> translators;
        if (japanese)
            translators.emplace();
        QWidget page;
        Environment::setTextSize(&page, TextSize::Largest);
        auto *column = new QVBoxLayout(&page);
        auto *built = new HomeOnboarding(services());
        // Not opened as a window of its own before it is placed.
        EXPECT_FALSE(built->isVisible());
        column->addWidget(built);
        column->addStretch(1);
        page.resize(760, 1200);
        page.show();
        for (StyledLabel *label : {built->heading(), built->count()}) {
            EXPECT_TRUE(waitUntil([&] { return label->width() >= label->sizeHint().width(); }))
                << label->text().toStdString() << ": " << label->width() << " of " << label->sizeHint().width();
        }
    }
}

TEST_F(HomeOnboardingTest, TheNumberColumnGrowsWithTheText) {
    const std::pair<TextSize, int> widths[] = {
        {TextSize::Standard, 16}, {TextSize::Large, 18}, {TextSize::Larger, 21}, {TextSize::Largest, 23}};
    for (const auto &[size, width] : widths)
        EXPECT_EQ(OnboardingStepRow::numberWidth(size), width);

    makeModels(false, false);
    makeServices();
    const auto controlInset = [&] {
        auto *control = row(Step::Download)->findChild<OnboardingDownloadControl *>();
        return control && control->isVisible() ? control->mapTo(row(Step::Download), QPoint()).x() : -1;
    };
    // The controls line up with the title: the row's inset, the column and its spacing.
    ASSERT_TRUE(waitUntil([&] { return controlInset() == 16 + 16 + 8; }));
    Environment::setTextSize(&window, TextSize::Largest);
    EXPECT_TRUE(waitUntil([&] { return controlInset() == 16 + 23 + 8; })) << controlInset();
}

} // namespace
