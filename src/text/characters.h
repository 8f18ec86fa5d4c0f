#pragma once

// Text measured and cut by user-perceived characters (grapheme clusters) and trimmed by code
// points.

#include <QString>

#include <functional>

namespace velmora {

// Whether the code point ends a line: LF, VT, FF, CR, NEL and the line and paragraph separators.
constexpr bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The number of user-perceived characters of the text.
qint64 countCharacters(const QString &text);

// The number of user-perceived characters of the text that are not white space (by the Unicode
// White_Space property: spaces, tabs, line breaks, the ideographic space).
qint64 countCharactersExceptWhiteSpace(const QString &text);

// The first count user-perceived characters of the text.
QString firstCharacters(const QString &text, qint64 count);

// The text without the code points at either end for which isTrimmed holds.
QString trimmedBy(const QString &text, const std::function<bool(char32_t)> &isTrimmed);

} // namespace velmora
