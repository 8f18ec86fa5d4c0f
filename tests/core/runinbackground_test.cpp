#include "core/runinbackground.h"

#include <gtest/gtest.h>

#include <QList>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <future>
#include <memory>

using namespace velmora;

namespace {

// A record whose freeing tells on which thread it happened.
std::shared_ptr<int> recorded(std::promise<QThread *> &freedOn) {
    return std::shared_ptr<int>(new int(7), [&freedOn](int *value) {
        delete value;
        freedOn.set_value(QThread::currentThread());
    });
}

} // namespace

TEST(ReleaseInBackground, FreesWhatOnlyItHeldOnAPoolThreadAndOnlyReleasesWhatIsShared) {
    std::promise<QThread *> freedOn;
    std::future<QThread *> freed = freedOn.get_future();
    QList<std::shared_ptr<int>> records{recorded(freedOn)};
    releaseInBackground(std::move(records));
    ASSERT_EQ(freed.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_NE(freed.get(), QThread::currentThread());

    // A list the caller still shares: the pool only lets go of its reference.
    std::promise<QThread *> keptOn;
    std::future<QThread *> kept = keptOn.get_future();
    const QList<std::shared_ptr<int>> shared{recorded(keptOn)};
    releaseInBackground(shared);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(kept.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_EQ(*shared.first(), 7);
}
