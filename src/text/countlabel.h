#pragma once

// The size of a text as every History entry section states it first.

#include <QString>

#include <optional>

namespace velmora {

// "34 characters" for Japanese text, counting the user-perceived characters that are not white
// space; otherwise "12 words", counting word tokens. The language is the given code (a code
// starting with "ja" is Japanese, "JA" is not), else the one recognised in the text. A given
// code always wins over what the text looks like.
QString countLabel(const QString &text, const std::optional<QString> &language);

} // namespace velmora
