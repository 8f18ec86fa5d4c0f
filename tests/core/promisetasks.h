#pragma once

// Tasks that end when a test settles a promise, for the tests of what runs tasks.

#include "core/promise.h"

#include <QCoro/QCoroTask>

namespace velmora::test {

// Ends with the promise's value or error.
inline QCoro::Task<int> valueOf(Promise<int> promise) {
    co_return co_await promise;
}

// Ends when the promise is settled, passing on its error.
inline QCoro::Task<> completionOf(Promise<int> promise) {
    co_await promise;
}

} // namespace velmora::test
