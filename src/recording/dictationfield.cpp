/*
 * Converts a speaker's field of work between its enum value, its stored string and the English
 * phrase put into the cleanup prompt. Both string conversions rest on the enumerator names, so
 * renaming an enumerator also changes the stored form.
 */
#include "recording/dictationfield.h"

#include "core/enumname.h"

namespace velmora {

QString toString(DictationField field) {
    return enumName(field);
}

std::optional<DictationField> dictationFieldFromString(const QString &raw) {
    return enumFromName<DictationField>(raw);
}

std::optional<QString> promptPhrase(DictationField field) {
    switch (field) {
    case DictationField::Unspecified: return std::nullopt;
    case DictationField::Software: return QStringLiteral("software development");
    case DictationField::DataAI: return QStringLiteral("data science and AI");
    case DictationField::Design: return QStringLiteral("design");
    case DictationField::Product: return QStringLiteral("product and project management");
    case DictationField::Healthcare: return QStringLiteral("healthcare and medicine");
    case DictationField::Law: return QStringLiteral("law");
    case DictationField::Finance: return QStringLiteral("finance and accounting");
    case DictationField::Science: return QStringLiteral("science and research");
    case DictationField::Marketing: return QStringLiteral("marketing and sales");
    case DictationField::Other: return std::nullopt;
    }
    // Reached only by a value outside the enumeration. With no default label, compilers can warn
    // when a new enumerator has no case.
    return std::nullopt;
}

} // namespace velmora
