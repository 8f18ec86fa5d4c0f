#pragma once

// Telling Japanese from English by script, where a choice between just those two is wanted.

#include <QStringView>

#include <optional>

namespace velmora {

enum class JapaneseOrEnglish { Japanese, English };

// The language of the text's first 2000 user-perceived characters: letters of the Japanese
// scripts (kana, kanji and the marks that belong to them) against Latin letters, a Japanese
// letter counting as much as three Latin ones (a Japanese text says in one character what
// English says in two or three). None when the window holds no letter of either.
std::optional<JapaneseOrEnglish> dominantJapaneseOrEnglish(QStringView text);

} // namespace velmora
