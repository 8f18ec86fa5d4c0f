#pragma once

#include "core/starttask.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <exception>
#include <utility>

namespace velmora {

// Loads for one owner of which only the newest counts: the outcome of a load goes to its
// callbacks on the owner's thread only while no later load was started and cancel() was not
// called since, and only while the owner lives (through startTask). A view model keeps one as a
// member and starts each reload through it, instead of counting generations by hand.
class NewestLoad {
public:
    explicit NewestLoad(QObject *owner) : m_owner(owner) {}
    NewestLoad(const NewestLoad &) = delete;
    NewestLoad &operator=(const NewestLoad &) = delete;

    template <typename T, typename OnResult, typename OnError>
    void start(QCoro::Task<T> task, OnResult onResult, OnError onError) {
        const quint64 load = ++m_newest;
        m_loading = true;
        startTask(
            m_owner, std::move(task),
            [this, load, onResult = std::move(onResult)](auto &&...value) mutable {
                if (takes(load))
                    onResult(std::forward<decltype(value)>(value)...);
            },
            [this, load, onError = std::move(onError)](std::exception_ptr error) mutable {
                if (takes(load))
                    onError(std::move(error));
            });
    }

    // The same for a load whose failure the owner does not show: a failed load ends quietly.
    template <typename T, typename OnResult>
    void start(QCoro::Task<T> task, OnResult onResult) {
        start(std::move(task), std::move(onResult), [](const std::exception_ptr &) {});
    }

    // The load under way (if any) is dropped when it ends.
    void cancel() {
        ++m_newest;
        m_loading = false;
    }

    // Whether the newest load has not ended yet.
    bool isLoading() const { return m_loading; }

private:
    bool takes(quint64 load) {
        if (load != m_newest)
            return false;
        m_loading = false;
        return true;
    }

    QObject *m_owner;
    quint64 m_newest = 0;
    bool m_loading = false;
};

} // namespace velmora
