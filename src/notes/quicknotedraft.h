#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora {

// The Home page's quick-start text, kept as a draft under the tool key "quickNote".
struct QuickNoteDraft {
    static constexpr const char *kTool = "quickNote";

    QString text;

    QJsonObject toJson() const { return {{QStringLiteral("text"), text}}; }
    // Throws LibraryDecodingError without a text.
    static QuickNoteDraft fromJson(const QJsonObject &json);
    bool operator==(const QuickNoteDraft &) const = default;
};

} // namespace velmora
