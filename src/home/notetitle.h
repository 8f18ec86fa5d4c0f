#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Prepares quick-start text to become a note: a first line too long to be a title gets a short
// title of its leading words in front, so the note list stays readable. Lengths are counted in
// user-perceived characters.
namespace NoteTitle {

// Titles of Japanese and Chinese text are shorter: each character carries more.
inline constexpr int kLimit = 40;
inline constexpr int kCJKLimit = 20;

// The text to store: trimmed, with a short title and a blank line in front when its first line
// is too long.
QString noteText(const QString &text);
// The leading words of a line that fit the limit, with "…"; none when the line fits as it is.
std::optional<QString> shortTitle(const QString &line);
// Whether the text's dominant language is Japanese or Chinese.
bool isCJK(const QString &text);

} // namespace NoteTitle
} // namespace velmora
