/*
 * The default steps are coroutines that finish without suspending, so callers can await any
 * feature alike.
 */
#include "workspace/feature.h"

#include "library/library.h"

namespace velmora {

QCoro::Task<> Feature::attach(std::shared_ptr<Library>) {
    co_return;
}

QCoro::Task<> Feature::flush() {
    co_return;
}

QCoro::Task<> Feature::writeUnsavedWork() {
    co_return;
}

} // namespace velmora
