#include "text/countlabel.h"

#include "text/characters.h"
#include "text/languagerecognizer.h"
#include "text/wordcount.h"

#include <QCoreApplication>

namespace velmora {

TextLength measureLength(const QString &text, const std::optional<QString> &language) {
    const std::optional<QString> code = language ? language : recognizeLanguage(text);
    if (code && code->startsWith(QLatin1String("ja")))
        return {true, countCharactersExceptWhiteSpace(text)};
    return {false, countWords(text, language)};
}

QString countLabel(const TextLength &length) {
    // The texts of the "Workspace" table, shared by every tool's History entries.
    // The count goes in as a plain name: lupdate misses a text whose count is a cast or a call.
    const int count = static_cast<int>(length.count);
    if (length.inCharacters)
        return QCoreApplication::translate("Workspace", "%n characters",
                                           "History entry character count, for Japanese text", count);
    return QCoreApplication::translate("Workspace", "%n words", "History entry word count", count);
}

QString countLabel(const QString &text, const std::optional<QString> &language) {
    return countLabel(measureLength(text, language));
}

} // namespace velmora
