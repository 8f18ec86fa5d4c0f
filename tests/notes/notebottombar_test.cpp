#include "notes/notebottombar.h"

#include "notespagefixture.h"
#include "ui/environment.h"

#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

class NoteBottomBarTest : public test::NotesPageTest {};

TEST_F(NoteBottomBarTest, CountsComeAtOnceFromNothingAndAfterAPauseOtherwise) {
    load();
    NoteBottomBar bar(*store);
    const QDateTime edited = QDateTime::currentDateTime();
    bar.setNote(QString(), edited);
    EXPECT_EQ(bar.stats(), NoteSummary::Stats{});
    bar.setNote(QStringLiteral("a"), edited);
    EXPECT_EQ(bar.stats().characters, 1);
    QSignalSpy counted(&bar, &NoteBottomBar::statsChanged);
    bar.setNote(QStringLiteral("one two\nthree"), edited);
    EXPECT_EQ(bar.stats().characters, 1);
    bar.setNote(QStringLiteral("one two\nthree four"), edited);
    ASSERT_TRUE(counted.wait(test::kPatienceMs));
    EXPECT_EQ(counted.size(), 1);
    EXPECT_EQ(bar.stats(), (NoteSummary::Stats{2, 4, 17}));
}

TEST_F(NoteBottomBarTest, TheStatisticsShrinkToWhatFitsAndTheHeightFollowsTheTextSize) {
    load();
    QWidget window;
    auto *bar = new NoteBottomBar(*store, &window);
    window.show();
    bar->setNote(QStringLiteral("Some words here\nand there"), QDateTime::currentDateTime());
    struct Case {
        int width;
        bool edited, all;
    };
    for (const Case &c : {Case{900, true, true}, Case{330, false, true}, Case{120, false, false}}) {
        bar->resize(c.width, bar->height());
        EXPECT_EQ(bar->showsEdited(), c.edited) << c.width;
        EXPECT_EQ(bar->showsAllCounts(), c.all) << c.width;
    }
    EXPECT_FALSE(bar->showsWarning());
    EXPECT_TRUE(bar->editedText().startsWith(QStringLiteral("Edited today"))) << bar->editedText().toStdString();
    for (const auto &[size, height] : {std::pair{TextSize::Standard, 36}, std::pair{TextSize::Large, 40},
                                       std::pair{TextSize::Larger, 48}, std::pair{TextSize::Largest, 52}}) {
        Environment::setTextSize(&window, size);
        EXPECT_EQ(bar->height(), height);
    }
}
