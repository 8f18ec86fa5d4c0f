#pragma once

// Texts cut into tokens for comparing them word by word (the proofreading diff and its filter)
// and the word starts that line wrapping keeps together. Every position is in UTF-16 units.

#include "text/textrange.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace velmora {

// What a token holds, judged from its text alone so that every tokenizer agrees:
// Space when every code point is white space (the Unicode White_Space property), Word when at
// least one is a letter, a mark or a number, Punctuation otherwise (punctuation, symbols,
// emoji, a lone "_").
enum class TokenKind { Word, Space, Punctuation };

TokenKind tokenKind(QStringView text);

struct TextToken {
    TextRange range;
    QString text;
    TokenKind kind = TokenKind::Punctuation;

    bool operator==(const TextToken &) const = default;
};

// The tokens of both tokenizers come in text order, never overlap and cover every unit of the
// text, so their texts joined give the text back. An empty text has none.

// Matches of \w+(?:['’]\w+)*|\s+|[^\w\s] with ICU's classes: a word (letters, marks, digits,
// connector punctuation), continued over inner apostrophes, straight or curly; a run of white
// space, line breaks included; or one other code point.
QList<TextToken> patternTokens(QStringView text);

// The words that ICU's word breaking finds for the language ("ja" splits text written without
// spaces by its dictionary), and between them one token per user-perceived character, except
// that a run of white space is one token: so each punctuation mark stands alone.
QList<TextToken> wordTokens(QStringView text, const QString &language);

// Where ICU's word breaking for the language starts a segment (a word, a run of spaces, a
// punctuation mark), 0 included when the text is not empty; in increasing order.
QList<qsizetype> wordStarts(QStringView text, const QString &language);

} // namespace velmora
