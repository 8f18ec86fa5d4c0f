#include "text/languagerecognizer.h"

#include <cld2/public/compact_lang_det.h>

namespace velmora {

std::optional<QString> recognizeLanguage(QStringView text) {
    // QString's UTF-8 is always valid, which is what the unchecked entry point asks for.
    const QByteArray utf8 = text.toUtf8();
    CLD2::Language top[3];
    int percents[3] = {};
    int letterBytes = 0;
    bool reliable = false;
    // The extended summary says "unknown" where the plain one falls back to English.
    const CLD2::Language language = CLD2::ExtDetectLanguageSummary(utf8.constData(), int(utf8.size()), true, top,
                                                                   percents, &letterBytes, &reliable);
    if (language == CLD2::UNKNOWN_LANGUAGE || letterBytes == 0 || percents[0] == 0)
        return std::nullopt;
    return QString::fromLatin1(CLD2::LanguageCode(language));
}

} // namespace velmora
