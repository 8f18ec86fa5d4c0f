#include "text/countlabel.h"

#include "text/characters.h"
#include "text/languagerecognizer.h"
#include "text/wordcount.h"

#include <QCoreApplication>

namespace velmora {

QString countLabel(const QString &text, const std::optional<QString> &language) {
    const std::optional<QString> code = language ? language : recognizeLanguage(text);
    // The texts of the "Workspace" table, shared by every tool's History entries.
    // The count goes in as a plain name: lupdate misses a text whose count is a cast or a call.
    if (code && code->startsWith(QLatin1String("ja"))) {
        const int characters = static_cast<int>(countCharactersExceptWhiteSpace(text));
        return QCoreApplication::translate("Workspace", "%n characters",
                                           "History entry character count, for Japanese text", characters);
    }
    const int words = static_cast<int>(countWords(text, language));
    return QCoreApplication::translate("Workspace", "%n words", "History entry word count", words);
}

} // namespace velmora
