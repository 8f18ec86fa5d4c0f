#pragma once

#include "library/library.h"

#include "eventwait.h"

#include <QString>

#include <memory>

namespace velmora::bench {

// Opens the Library at root, blocking as a benchmark's setting up may; an opening that does not
// end (a file another connection holds, say) ends the benchmark at the limit.
inline std::shared_ptr<Library> openLibrary(const QString &root, std::chrono::milliseconds limit = kTaskLimit) {
    const WaitLimit deadline("the Library in " + root.toStdString() + " to open", limit);
    return Library::open(root);
}

} // namespace velmora::bench
