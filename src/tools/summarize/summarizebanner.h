#pragma once

#include <QString>

namespace velmora {

// The texts of the banner the Summarize page shows while the writing model is missing; the
// text-tool page draws it and its link opens the Models settings.
struct SummarizeBanner {
    static QString message();
    static QString link();
};

} // namespace velmora
