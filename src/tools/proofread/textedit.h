#pragma once

#include "text/textrange.h"

#include <QtGlobal>

namespace velmora {

// One change of a text: the replaced range (in the text before the change) and the UTF-16 length
// of what replaced it.
struct TextEdit {
    TextRange range;
    qsizetype newLength = 0;

    bool operator==(const TextEdit &) const = default;
};

} // namespace velmora
