#pragma once

// Recognising the language of a text among all the languages CLD2 knows.

#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

// The code of the text's dominant language ("en", "ja", "fr", "zh", "zh-Hant"); none when the
// text gives the recogniser nothing to go on (empty, digits and punctuation only).
std::optional<QString> recognizeLanguage(QStringView text);

} // namespace velmora
