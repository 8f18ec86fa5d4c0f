#include "home/homeonboarding.h"

#include "home/onboardingdownloadcontrol.h"
#include "home/onboardingsteprow.h"
#include "onboardingfixture.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"

#include <QLayout>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

using Step = OnboardingStep;

class HomeOnboardingTest : public OnboardingTest {
protected:
    HomeOnboarding &card() {
        if (!m_card) {
            m_card = new HomeOnboarding(services(), &window);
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
              QStringLiteral("Velmora needs a computer with at least 16 GB of memory. This one has 8 GB."));
    EXPECT_TRUE(card().rows().isEmpty());
    EXPECT_FALSE(card().count()->isVisible());
    EXPECT_TRUE(card().heading()->isVisible());
}

TEST_F(HomeOnboardingTest, TheMemoryNoteNamesTheRoundedFigure) {
    const quint64 gib = quint64(1) << 30;
    const std::pair<quint64, int> cases[] = {{8 * gib, 8}, {quint64(11.5 * double(gib)), 12}, {gib * 3 / 2, 2}};
    for (const auto &[bytes, shown] : cases) {
        EXPECT_EQ(
            HomeOnboarding::memoryNote(bytes),
            QStringLiteral("Velmora needs a computer with at least 16 GB of memory. This one has %1 GB.").arg(shown));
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

    // Nothing answers at the hub: the download fails and is offered again.
    control->downloadButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return models->failureMessage().has_value() && !models->speech().hasOperation() &&
               !models->text().hasOperation();
    }));
    ASSERT_TRUE(waitUntil([&] {
        control = row(Step::Download)->findChild<OnboardingDownloadControl *>();
        return control && control->buttonLabel() == QStringLiteral("Retry");
    }));
    EXPECT_TRUE(control->failureLabel()->isVisibleTo(control));
    EXPECT_EQ(control->failureLabel()->text(), *models->failureMessage());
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
