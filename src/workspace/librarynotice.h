#pragma once

#include "library/library.h"

#include <QString>

namespace velmora {

// What a page's notice of a Library it can only read, or can't open, says beyond the page's own
// sentences: that the newest writes can't be shown, and where a damaged file's newest writes are
// kept.
class LibraryNotice {
public:
    // The page's notice followed by those sentences where they apply, as one paragraph.
    static QString withDetails(const QString &notice, const Library &library);
};

} // namespace velmora
