#pragma once

// ICU's break iterators over Qt text, shared by the counts and tokenizers of this folder (ICU
// stays out of every public header).

#include <QString>
#include <QStringView>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace velmora {

// A read-only ICU view of the text: no copy, valid while the text is.
inline icu::UnicodeString unicodeView(QStringView text) {
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

// A word iterator for the language code ("en", "ja"); the root rules when the code is empty or
// not understood. Null only when ICU has no break data at all.
std::unique_ptr<icu::BreakIterator> wordBreaker(const QString &language);

// A user-perceived character (grapheme cluster) iterator.
std::unique_ptr<icu::BreakIterator> characterBreaker();

} // namespace velmora
