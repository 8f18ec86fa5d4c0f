#pragma once

#include <QString>

namespace velmora {

// A short interface text prepared for wrapping in a narrow column. Japanese (any kana) gets a
// WORD JOINER between every two characters that must share a line, so lines break only between
// words and never before a particle, small kana, prolonged sound mark or closing mark; other
// text gets its last space made unbreakable, so the last two words share the last line.
QString phraseWrapped(const QString &text);

} // namespace velmora
