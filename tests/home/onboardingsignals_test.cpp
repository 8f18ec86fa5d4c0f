/*
 * Tests the object that works out which checklist steps are already done from the models, the
 * permissions, History and the notes, and passes them to the progress. It judges only while
 * active, and only after its inputs have settled; a later change of an input brings a new report.
 * Tests prepare the services first, then create and activate the signals, and count the reports to
 * see when a judgement was or was not made. The progress keeps a step that a later report no
 * longer holds.
 */
#include "home/onboardingsignals.h"

#include "core/log.h"
#include "onboardingfixture.h"

#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;

namespace {

using Step = OnboardingStep;

// The writing tools, as the program's features say they count for "try a tool".
const QSet<WorkspaceTool> kTryTools{WorkspaceTool::Translate, WorkspaceTool::Summarize, WorkspaceTool::Proofread};

class OnboardingSignalsTest : public OnboardingTest {
protected:
    // Built at the first call, because it takes plain pointers to the services as they are then.
    // Call it after makeServices and after notesStore exists; a service replaced later would not
    // be noticed. The spy is made here too, so report and reports need this call first.
    OnboardingSignals &signalsOf() {
        if (!m_signals) {
            m_signals = std::make_unique<OnboardingSignals>(OnboardingSignals::Services{
                progress.get(), models.get(), permissions.get(), &feed, notesStore.get(), kTryTools});
            reports = std::make_unique<QSignalSpy>(m_signals.get(), &OnboardingSignals::reported);
        }
        return *m_signals;
    }

    // The steps of the newest report, once the count has reached count.
    OnboardingStepSet report(int count) {
        // Reports are counted from one: report(2) waits for two and reads index 1. If the wait
        // fails, the empty set is returned instead of reading past the end.
        EXPECT_TRUE(waitUntil([&] { return reports->count() >= count; }));
        if (reports->count() < count)
            return {};
        return reports->at(count - 1).at(0).value<OnboardingStepSet>();
    }

    void TearDown() override {
        // Goes before the base class flushes the notes, so that no judging happens during that
        // flush.
        m_signals.reset();
        OnboardingTest::TearDown();
    }

    std::unique_ptr<QSignalSpy> reports;

private:
    std::unique_ptr<OnboardingSignals> m_signals;
};

TEST_F(OnboardingSignalsTest, NothingIsJudgedBeforeEveryInputHasSettled) {
    // The stores are still checking while they verify at construction.
    makeModels();
    makeServices();
    // Created but not loaded, which by itself keeps the signals unsettled.
    notesStore = std::make_unique<NotesStore>(defaults);
    signalsOf().setActive(true);
    EXPECT_FALSE(signalsOf().isSettled());

    // The Library handed to History; the notes still load.
    library = openReady();
    feed.setLibrary(library);
    drainPostedEvents();
    EXPECT_FALSE(signalsOf().isSettled());
    EXPECT_EQ(reports->count(), 0);

    run(notesStore->load(library, std::chrono::seconds(10), FakeSleep::function(sleeper), [] {}));
    // The text model is missing, so Download is not found although the speech model is there. No
    // run or note exists either, which leaves Access alone.
    EXPECT_EQ(report(1), (OnboardingStepSet{Step::Access}));
    EXPECT_EQ(progress->completed(), (OnboardingStepSet{Step::Access}));
}

TEST_F(OnboardingSignalsTest, ThePriorStateOfEverythingFinishesTheChecklistSilently) {
    makeModels(true, true);
    makeServices();
    openLibrary({QStringLiteral("A note")});
    seed(QStringLiteral("dictation"));
    seed(QStringLiteral("translate"));
    LogCapture log;
    // Activated only after everything is in place, so that the first report already holds all the
    // steps, as a silent finish needs.
    signalsOf().setActive(true);
    EXPECT_EQ(report(1).size(), kOnboardingSteps.size());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(log.contains(QStringLiteral("app"), QStringLiteral("Onboarding finished silently")));

    // A hidden checklist is never judged again in this run.
    notesStore->create(QStringLiteral("Another"));
    feed.historyWritten();
    drainPostedEvents();
    EXPECT_EQ(reports->count(), 1);
}

TEST_F(OnboardingSignalsTest, WhichRunsCountForTheDictationAndToolSteps) {
    struct Run {
        QString tool;
        bool deleted = false;
        // A run that failed before it had any text leaves none.
        LibraryTask::Status status = LibraryTask::Status::Completed;
        // The text decides, not the status: a failed dictation with output counts, a completed one
        // without output does not.
        std::optional<QString> output = QStringLiteral("output");
    };
    using Status = LibraryTask::Status;
    struct Case {
        const char *name;
        std::vector<Run> runs;
        OnboardingStepSet found;
    };
    const Case cases[] = {
        {"voice compose counts for neither", {{"voiceCompose"}}, {}},
        {"a deleted dictation no longer counts", {{"dictation", true}}, {}},
        {"dictation", {{"dictation"}}, {Step::Dictate}},
        {"a dictation that failed without words", {{"dictation", false, Status::Failed, std::nullopt}}, {}},
        {"a dictation that heard nothing", {{"dictation", false, Status::Completed, std::nullopt}}, {}},
        {"a dictation cut short after its words", {{"dictation", false, Status::Failed}}, {Step::Dictate}},
        {"a summary that failed without a result", {{"summarize", false, Status::Failed, std::nullopt}}, {}},
        {"summarize", {{"summarize"}}, {Step::TryTool}},
        {"proofread and dictation", {{"proofread"}, {"dictation"}}, {Step::Dictate, Step::TryTool}},
    };
    // Neither model is there and access is not granted: only History decides.
    makeModels(false, false);
    makeServices();
    trust.trusted = false;
    permissions->refresh();
    openLibrary();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QUuid> seeded;
        for (const Run &r : c.runs) {
            // This local hides the run helper inside the inner loop; the deletion further down is
            // outside its scope and calls the helper.
            SeededRun run;
            run.tool = r.tool;
            run.at = QDateTime::currentDateTime().addSecs(-60);
            run.output = r.output;
            run.status = r.status;
            if (r.deleted)
                run.deletedAt = QDateTime::currentDateTime();
            seeded.append(seedRun(*library, run));
        }
        // Clears what the previous case completed, so that the new progress starts with nothing
        // done.
        defaults.reset(kOnboardingCompleted);
        progress = std::make_unique<OnboardingProgress>(defaults, true);
        // A local object instead of signalsOf, which would keep pointing at the progress of the
        // first case.
        OnboardingSignals signaller(
            {progress.get(), models.get(), permissions.get(), &feed, notesStore.get(), kTryTools});
        QSignalSpy reported(&signaller, &OnboardingSignals::reported);
        signaller.setActive(true);
        ASSERT_TRUE(waitUntil([&] { return reported.count() >= 1; }));
        EXPECT_EQ(reported.at(0).at(0).value<OnboardingStepSet>(), c.found);
        EXPECT_EQ(progress->completed(), c.found);
        // Stopped before the cleanup, so that deleting the runs does not set off another
        // judgement.
        signaller.setActive(false);
        // The Library is shared by all cases; a run left behind would count in the next one.
        for (const QUuid &id : seeded)
            run(feed.deleteEntry(id));
    }
}

TEST_F(OnboardingSignalsTest, RunsOnlyWhileHomeIsShownAndAgainWhenAnInputChanges) {
    makeModels(true, false);
    makeServices();
    openLibrary({QStringLiteral("A note")});
    OnboardingSignals &signaller = signalsOf();

    // Not on screen: nothing is judged.
    feed.historyWritten();
    drainPostedEvents();
    EXPECT_EQ(reports->count(), 0);

    signaller.setActive(true);
    EXPECT_EQ(report(1), (OnboardingStepSet{Step::Access, Step::SaveNote}));

    // A History write is a new input.
    seed(QStringLiteral("translate"));
    feed.historyWritten();
    EXPECT_EQ(report(2), (OnboardingStepSet{Step::Access, Step::TryTool, Step::SaveNote}));
    EXPECT_EQ(progress->completed(), (OnboardingStepSet{Step::Access, Step::TryTool, Step::SaveNote}));

    // A step once found stays done when its condition goes.
    trust.trusted = false;
    permissions->refresh();
    // The report gives only what holds now, so Access drops out of it, while the completed steps
    // keep it.
    EXPECT_EQ(report(3), (OnboardingStepSet{Step::TryTool, Step::SaveNote}));
    EXPECT_TRUE(progress->completed().contains(Step::Access));

    // Leaving Home stops the judging; coming back judges once more.
    signaller.setActive(false);
    seed(QStringLiteral("dictation"));
    feed.historyWritten();
    drainPostedEvents();
    // Still three: the dictation written while inactive is picked up by the fourth report, after
    // the return.
    EXPECT_EQ(reports->count(), 3);
    signaller.setActive(true);
    EXPECT_TRUE(report(4).contains(Step::Dictate));
}

} // namespace
