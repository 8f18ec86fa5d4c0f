#pragma once

#include <QtGlobal>

namespace velmora {

// A range of a text in UTF-16 units (QString's units: a character outside the Basic
// Multilingual Plane takes two).
struct TextRange {
    qsizetype start = 0;
    qsizetype end = 0;

    qsizetype length() const { return end - start; }
    bool operator==(const TextRange &) const = default;
};

} // namespace velmora
