/*
 * Exercises the record of which checklist steps are done and whether the checklist still shows.
 * Steps arrive in two ways: found done through signal, or ticked by hand through markDone, which
 * reopen can undo. Each test drives one object over its own Defaults store, then compares the
 * object's state with the stored lists and often with the log lines. Completed and marked are
 * separate lists, and the finished flag can be stored while the checklist is still visible.
 */
#include "home/onboardingprogress.h"

#include "core/defaults.h"
#include "core/log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Step = OnboardingStep;
const OnboardingStepSet kAll{kOnboardingSteps.begin(), kOnboardingSteps.end()};

// Only the messages of the "app" category, so that logging by other categories cannot upset the
// exact comparisons below.
QStringList appLines(const LogCapture &log) {
    return log.messages(QStringLiteral("app"));
}

// The source is "signal" for a step found done and "marked" for one ticked by hand.
QString doneLine(const char *step, const char *source) {
    return QStringLiteral("Onboarding step %1 done (%2)").arg(QLatin1String(step), QLatin1String(source));
}

TEST(OnboardingProgress, ReadsTheStoredFormAsItIs) {
    struct Case {
        const char *name;
        std::function<void(Defaults &)> stored;
        OnboardingStepSet completed;
        OnboardingStepSet marked;
        bool visible;
    };
    const Case cases[] = {
        {"fresh", [](Defaults &) {}, {}, {}, true},
        {"unknown names dropped, duplicates collapse",
         [](Defaults &d) {
             // "teleport" names no step and saveNote is listed twice, so four stored names read as
             // two steps.
             d.setStringList(kOnboardingCompleted.name, {"saveNote", "teleport", "download", "saveNote"});
             d.setStringList(kOnboardingMarked.name, {"saveNote", "access"});
         },
         {Step::Download, Step::SaveNote},
         // Not reconciled with the completed steps.
         {Step::Access, Step::SaveNote},
         true},
        {"wrong types read as empty and false",
         [](Defaults &d) {
             d.setString(kOnboardingCompleted.name, "download");
             d.setInteger(kOnboardingMarked.name, 3);
             d.setString(kOnboardingFinished.name, "true");
         },
         {},
         {},
         true},
        {"finished", [](Defaults &d) { d.setBool(kOnboardingFinished.name, true); }, {}, {}, false},
    };
    for (const Case &c : cases) {
        // A new store for each case, so that nothing stored by one is read by the next.
        Defaults defaults{QString()};
        c.stored(defaults);
        const OnboardingProgress progress(defaults, true);
        EXPECT_EQ(progress.completed(), c.completed) << c.name;
        EXPECT_EQ(progress.marked(), c.marked) << c.name;
        EXPECT_EQ(progress.isVisible(), c.visible) << c.name;
    }
}

// With the override among the arguments, construction discards the stored progress. The second
// pass shows that it happens at each launch: the saveNote written by the first pass is gone again
// when the next object is built.
TEST(OnboardingProgress, TheResetOverrideStartsEveryLaunchAfresh) {
    Defaults defaults{QString()};
    defaults.setStringList(kOnboardingCompleted.name, {"download", "access", "dictate", "tryTool", "saveNote"});
    defaults.setStringList(kOnboardingMarked.name, {"tryTool"});
    defaults.setBool(kOnboardingFinished.name, true);
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-onboardingReset"), QStringLiteral("YES")});
    for (int launch = 0; launch < 2; ++launch) {
        OnboardingProgress progress(defaults, true);
        EXPECT_TRUE(progress.isVisible());
        EXPECT_TRUE(progress.completed().empty());
        // The finished key is removed, not stored as false.
        EXPECT_FALSE(defaults.contains(kOnboardingFinished.name));
        progress.markDone(Step::SaveNote);
        EXPECT_EQ(defaults.stringList(kOnboardingCompleted.name), QStringList{"saveNote"});
    }
    EXPECT_TRUE(defaults.get(kOnboardingReset));
}

// When the first report holds all five steps and nothing was done before, the checklist hides at
// once, and a single log line replaces the five lines for the separate steps.
TEST(OnboardingProgress, AllFoundAtTheFirstReportFinishesSilently) {
    Defaults defaults{QString()};
    OnboardingProgress progress(defaults, true);
    QSignalSpy visible(&progress, &OnboardingProgress::visibleChanged);
    LogCapture log;
    progress.signal(kAll);
    EXPECT_EQ(progress.completed(), kAll);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(visible.count(), 1);
    EXPECT_TRUE(defaults.get(kOnboardingFinished));
    EXPECT_EQ(defaults.stringList(kOnboardingCompleted.name),
              (QStringList{"download", "access", "dictate", "tryTool", "saveNote"}));
    EXPECT_EQ(appLines(log), QStringList{"Onboarding finished silently"});
    // A second object over the same store stands for the next launch and starts hidden.
    EXPECT_FALSE(OnboardingProgress(defaults, true).isVisible());
}

// Even an empty first report uses up the chance of a silent finish. Completing the steps later
// logs each one and leaves the checklist on screen.
TEST(OnboardingProgress, OnlyTheFirstReportOfARunCanFinishSilently) {
    struct Case {
        const char *name;
        std::vector<OnboardingStepSet> reports;
    };
    const Case cases[] = {
        {"four, then the fifth", {{Step::Download, Step::Access, Step::Dictate, Step::SaveNote}, {Step::TryTool}}},
        {"nothing, then all five", {{}, kAll}},
    };
    for (const Case &c : cases) {
        Defaults defaults{QString()};
        OnboardingProgress progress(defaults, true);
        LogCapture log;
        for (const OnboardingStepSet &report : c.reports)
            progress.signal(report);
        EXPECT_EQ(progress.completed(), kAll) << c.name;
        // The card stays until it next comes on screen; the stored state is finished at once.
        EXPECT_TRUE(progress.isVisible()) << c.name;
        EXPECT_TRUE(defaults.get(kOnboardingFinished)) << c.name;
        QStringList lines = appLines(log);
        // Sorted, since the test does not fix the order in which the steps of one report are
        // logged.
        lines.sort();
        QStringList expected;
        for (const char *step : {"access", "dictate", "download", "saveNote", "tryTool"})
            expected.append(doneLine(step, "signal"));
        EXPECT_EQ(lines, expected) << c.name;
    }
}

// One step stored as completed is enough to rule out the silent finish, although this is the first
// report and it holds everything.
TEST(OnboardingProgress, ASilentFinishNeedsAVisibleChecklistWithNothingDone) {
    Defaults defaults{QString()};
    defaults.setStringList(kOnboardingCompleted.name, {"saveNote"});
    OnboardingProgress progress(defaults, true);
    progress.signal(kAll);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.completed(), kAll);
}

TEST(OnboardingProgress, MarkingDone) {
    Defaults defaults{QString()};
    OnboardingProgress progress(defaults, true);
    LogCapture log;

    // Download cannot be ticked by hand: the call changes nothing and does not even create the
    // stored key.
    progress.markDone(Step::Download);
    EXPECT_TRUE(progress.completed().empty());
    EXPECT_FALSE(defaults.contains(kOnboardingCompleted.name));

    progress.markDone(Step::TryTool);
    EXPECT_EQ(progress.completed(), OnboardingStepSet{Step::TryTool});
    EXPECT_EQ(progress.marked(), OnboardingStepSet{Step::TryTool});
    EXPECT_EQ(defaults.stringList(kOnboardingCompleted.name), QStringList{"tryTool"});
    EXPECT_EQ(defaults.stringList(kOnboardingMarked.name), QStringList{"tryTool"});
    EXPECT_EQ(appLines(log), QStringList{doneLine("tryTool", "marked")});

    // A step found done cannot be marked.
    progress.signal({Step::SaveNote});
    // Already completed by the signal, so the call has no effect and the step stays out of the
    // marked list, which means reopen cannot undo it.
    progress.markDone(Step::SaveNote);
    EXPECT_EQ(progress.marked(), OnboardingStepSet{Step::TryTool});
    EXPECT_EQ(defaults.stringList(kOnboardingCompleted.name), (QStringList{"tryTool", "saveNote"}));
}

// A signal for a step marked by hand takes the mark away and keeps the step completed. Nothing is
// logged, as the step was already done, and reopen then has no mark to undo.
TEST(OnboardingProgress, AMarkedStepFoundDoneCanNoLongerBeReopened) {
    Defaults defaults{QString()};
    OnboardingProgress progress(defaults, true);
    progress.markDone(Step::Dictate);
    LogCapture log;
    progress.signal({Step::Dictate});
    EXPECT_TRUE(progress.marked().empty());
    EXPECT_EQ(defaults.stringList(kOnboardingMarked.name), QStringList{});
    EXPECT_TRUE(appLines(log).isEmpty());
    progress.reopen(Step::Dictate);
    EXPECT_EQ(progress.completed(), OnboardingStepSet{Step::Dictate});
}

TEST(OnboardingProgress, ReopeningUndoesOnlyAMark) {
    Defaults defaults{QString()};
    OnboardingProgress progress(defaults, true);
    progress.signal({Step::Access});
    progress.markDone(Step::SaveNote);
    QSignalSpy completed(&progress, &OnboardingProgress::completedChanged);
    LogCapture log;

    // Access was found, not marked, so reopening it is ignored and emits no change.
    progress.reopen(Step::Access);
    EXPECT_EQ(completed.count(), 0);
    progress.reopen(Step::SaveNote);
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(progress.completed(), OnboardingStepSet{Step::Access});
    EXPECT_TRUE(progress.marked().empty());
    EXPECT_EQ(defaults.stringList(kOnboardingCompleted.name), QStringList{"access"});
    // Both stored lists lose the step. A step left in only one of them would come back
    // inconsistent at the next launch, because reading does not reconcile the two.
    EXPECT_EQ(defaults.stringList(kOnboardingMarked.name), QStringList{});
    EXPECT_EQ(appLines(log), QStringList{"Onboarding step saveNote reopened"});
}

TEST(OnboardingProgress, TheMemoryRuleIsTheModelsRoundedOne) {
    const quint64 gib = quint64(1) << 30;
    const std::pair<quint64, bool> cases[] = {
        {16 * gib, true},
        // A 16 GB machine whose kernel keeps some memory for itself.
        {quint64(15.5 * double(gib)), true},
        {quint64(15.4 * double(gib)), false},
        {8 * gib, false},
        {64 * gib, true},
    };
    for (const auto &[bytes, supported] : cases)
        EXPECT_EQ(OnboardingProgress::supports(bytes), supported) << bytes;
}

} // namespace
