#pragma once

#include "core/error.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <type_traits>
#include <utility>

namespace velmora {

namespace detail {
template <typename A>
decltype(auto) awaiterOf(A &&awaitable) {
    if constexpr (requires { std::forward<A>(awaitable).operator co_await(); })
        return std::forward<A>(awaitable).operator co_await();
    else
        return std::forward<A>(awaitable);
}
template <typename A>
using AwaitResult = decltype(awaiterOf(std::declval<A>()).await_resume());
} // namespace detail

// The check a QObject's coroutine makes after each await (the lifetime rule beside Promise):
// awaits a task, a promise or any other awaitable and, when it resumes, throws CancelledError
// instead of returning if the object self points to is gone, so the code after the await never
// reaches a destroyed `this`.
//
//     QPointer self(this);
//     auto opening = Library::openAsync(root);
//     std::shared_ptr<Library> library = co_await guarded(self, std::move(opening));
//
// Both arguments are taken by reference: no object is built for them inside the co_await
// expression (the coroutine rule beside Promise), and the caller's frame, waiting here,
// outlives them.
template <typename Object, typename Awaitable>
QCoro::Task<detail::AwaitResult<Awaitable>> guarded(const QPointer<Object> &self, Awaitable &&awaitable) {
    if constexpr (std::is_void_v<detail::AwaitResult<Awaitable>>) {
        co_await std::forward<Awaitable>(awaitable);
        if (!self)
            throw CancelledError();
    } else {
        auto value = co_await std::forward<Awaitable>(awaitable);
        if (!self)
            throw CancelledError();
        co_return value;
    }
}

} // namespace velmora
