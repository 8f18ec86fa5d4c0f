#pragma once

// The size of a text as every History entry section states it first.

#include <QString>

#include <optional>

namespace velmora {

// What a count label states: the text's words, or for Japanese text its characters.
struct TextLength {
    bool inCharacters = false;
    qint64 count = 0;

    friend bool operator==(const TextLength &, const TextLength &) = default;
};

// The length countLabel states of the text. It reads the whole text (finding words, and the
// language when none is given), so a long one is measured off the main thread (TextCount).
TextLength measureLength(const QString &text, const std::optional<QString> &language);

// "34 characters" or "12 words", in the in-app language.
QString countLabel(const TextLength &length);

// "34 characters" for Japanese text, counting the user-perceived characters that are not white
// space; otherwise "12 words", counting word tokens. The language is the given code (a code
// starting with "ja" is Japanese, "JA" is not), else the one recognised in the text. A given
// code always wins over what the text looks like.
QString countLabel(const QString &text, const std::optional<QString> &language);

} // namespace velmora
