#include "text/textcount.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

using namespace velmora;

namespace {

QString longText(qsizetype words) {
    return QStringLiteral("meeting ").repeated(words);
}

// A short text is measured at once, a long one on another thread; each text once, and in each
// language once, whatever order they come in.
TEST(TextCount, AShortTextIsMeasuredAtOnceALongOneOffThisThreadAndEachOnlyOnce) {
    std::atomic<int> here = 0;
    std::atomic<int> elsewhere = 0;
    QThread *main = QThread::currentThread();
    TextCount count(nullptr, [&](const QString &text, const std::optional<QString> &language) {
        ++(QThread::currentThread() == main ? here : elsewhere);
        return measureLength(text, language);
    });
    QSignalSpy counted(&count, &TextCount::counted);
    EXPECT_EQ(count.length(), std::nullopt);

    const QString text = QStringLiteral("Three short words");
    count.count(text, QStringLiteral("en"));
    EXPECT_EQ(count.length(), (TextLength{false, 3}));
    const QString copy = text;
    count.count(copy, QStringLiteral("en"));
    EXPECT_EQ(count.measured(), 1);
    // Another language is another count.
    count.count(text, QStringLiteral("ja"));
    EXPECT_EQ(count.length(), (TextLength{true, 15}));
    EXPECT_EQ(count.measured(), 2);
    EXPECT_EQ(here, 2);
    EXPECT_EQ(count.measuredHere(), 2 * text.size());

    const QString long_ = longText(TextCount::kCountedAtOnce / 8 + 1);
    ASSERT_GT(long_.size(), TextCount::kCountedAtOnce);
    count.count(long_, std::nullopt);
    // None until the count comes: never the length of the text before.
    EXPECT_EQ(count.length(), std::nullopt);
    ASSERT_TRUE(counted.wait());
    EXPECT_EQ(count.length(), (TextLength{false, long_.size() / 8}));
    EXPECT_EQ(here, 2);
    EXPECT_EQ(elsewhere, 1);
    EXPECT_EQ(count.measuredHere(), 2 * text.size());
    count.count(QString(long_), std::nullopt);
    EXPECT_EQ(count.measured(), 3);
    EXPECT_EQ(counted.size(), 1);
}

// A text given while a long one is measured replaces it: the older count never shows.
TEST(TextCount, ANewerTextReplacesALongOneBeingMeasured) {
    for (const bool newerIsLong : {false, true}) {
        SCOPED_TRACE(newerIsLong);
        TextCount count;
        QSignalSpy counted(&count, &TextCount::counted);
        count.count(longText(TextCount::kCountedAtOnce), QStringLiteral("en"));
        const QString newer = newerIsLong ? longText(TextCount::kCountedAtOnce / 4) : QStringLiteral("two words");
        count.count(newer, QStringLiteral("en"));
        const TextLength expected{false, newer.count(u' ') + (newerIsLong ? 0 : 1)};
        if (newerIsLong) {
            ASSERT_TRUE(counted.wait());
        }
        EXPECT_EQ(count.length(), expected);
        // The older count, when it ends, is dropped.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(count.length(), expected);
        EXPECT_EQ(counted.size(), newerIsLong ? 1 : 0);
    }
}

} // namespace
