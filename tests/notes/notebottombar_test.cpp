/*
 * Checks the bar below a note: when its counts are updated, what it shows at a given width and
 * text size, and on which thread a long note is counted. The tests set a note on the bar and then
 * either read its state at once or wait for statsChanged. The last one passes in its own counting
 * function, which records the thread and the text length of each call before it returns the real
 * counts.
 */
#include "notes/notebottombar.h"

#include "notespagefixture.h"
#include "ui/environment.h"

#include "support/testsupport.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace velmora;

class NoteBottomBarTest : public test::NotesPageTest {};

TEST_F(NoteBottomBarTest, CountsComeAtOnceFromNothingAndAfterAPauseOtherwise) {
    load();
    NoteBottomBar bar(*store);
    const QDateTime edited = QDateTime::currentDateTime();
    bar.setNote(QString(), edited);
    EXPECT_EQ(bar.stats(), NoteSummary::Stats{});
    // The bar has counted nothing but an empty note so far, so this first text is counted at once.
    bar.setNote(QStringLiteral("a"), edited);
    EXPECT_EQ(bar.stats().characters, 1);
    QSignalSpy counted(&bar, &NoteBottomBar::statsChanged);
    // There are counts to show now, so the bar keeps the old ones for the moment. The next setNote
    // arrives within the pause and replaces this text, which is why a single signal is expected.
    bar.setNote(QStringLiteral("one two\nthree"), edited);
    EXPECT_EQ(bar.stats().characters, 1);
    bar.setNote(QStringLiteral("one two\nthree four"), edited);
    ASSERT_TRUE(counted.wait(test::kPatienceMs));
    EXPECT_EQ(counted.size(), 1);
    // Two lines, four words and 17 characters: 7 in "one two" and 10 in "three four", with the
    // line break left out.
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
    // As the width shrinks, the edit time goes first and some of the counts go next: 330 still
    // fits the counts, 120 does not.
    for (const Case &c : {Case{900, true, true}, Case{330, false, true}, Case{120, false, false}}) {
        bar->resize(c.width, bar->height());
        EXPECT_EQ(bar->showsEdited(), c.edited) << c.width;
        EXPECT_EQ(bar->showsAllCounts(), c.all) << c.width;
    }
    EXPECT_FALSE(bar->showsWarning());
    EXPECT_TRUE(bar->editedText().startsWith(QStringLiteral("Edited today"))) << bar->editedText().toStdString();
    for (const auto &[size, height] : {std::pair{TextSize::Standard, 36}, std::pair{TextSize::Large, 40},
                                       std::pair{TextSize::Larger, 48}, std::pair{TextSize::Largest, 52}}) {
        // The size is set on the window, not on the bar, so this also checks that the bar follows
        // its parent.
        Environment::setTextSize(&window, size);
        EXPECT_EQ(bar->height(), height);
    }
}

// A long note is counted on a worker thread: the main thread never reads more of it than a short
// note's worth for its counts, and the counts that come are those of the whole text, at once from
// nothing and after a pause for an edit.
TEST_F(NoteBottomBarTest, ALongNoteIsCountedOffTheMainThread) {
    load();
    struct Count {
        QThread *thread;
        qsizetype length;
    };
    // The counting function can run on a worker thread, so the list needs a lock. Both are
    // declared before the bar and so outlive it and its function.
    QMutex mutex;
    QList<Count> counts;
    NoteBottomBar bar(*store, nullptr, [&](const QString &text) {
        {
            // The lock covers just the record, so the counting itself runs without it.
            const QMutexLocker lock(&mutex);
            counts.append({QThread::currentThread(), text.size()});
        }
        return NoteSummary::stats(text);
    });
    const QDateTime edited = QDateTime::currentDateTime();
    QString text;
    // The text ends up more than three times as long as what may be counted at once, well clear of
    // the limit.
    for (int i = 0; text.size() <= 3 * NoteBottomBar::kCountedAtOnce; ++i)
        text += QStringLiteral("Line %1 of a long note with a few words.\n").arg(i);
    QSignalSpy counted(&bar, &NoteBottomBar::statsChanged);
    // The counts may come at once (as they did when every text was counted on the main thread).
    const auto setNote = [&](const QString &note) {
        // The number of signals is taken before the note is set, since the signal may be sent from
        // within setNote.
        const qsizetype before = counted.size();
        bar.setNote(note, edited);
        return test::waitUntil([&] { return counted.size() > before; });
    };
    ASSERT_TRUE(setNote(text));
    EXPECT_EQ(bar.stats(), NoteSummary::stats(text));

    const QString edit = text + QStringLiteral("one more line");
    ASSERT_TRUE(setNote(edit));
    EXPECT_EQ(bar.stats(), NoteSummary::stats(edit));

    // Short again: counted on the main thread, as before.
    ASSERT_TRUE(setNote(QStringLiteral("short")));
    EXPECT_EQ(bar.stats(), NoteSummary::stats(QStringLiteral("short")));

    const QMutexLocker lock(&mutex);
    bool offTheMainThread = false;
    for (const Count &count : std::as_const(counts)) {
        // Main-thread calls must stay within the limit. For the other threads, one call with the
        // full length of the edited text is enough, a length that no other note in this test has.
        if (count.thread == QThread::currentThread())
            EXPECT_LE(count.length, NoteBottomBar::kCountedAtOnce) << "read on the main thread";
        else
            offTheMainThread = offTheMainThread || count.length == edit.size();
    }
    EXPECT_TRUE(offTheMainThread);
}
