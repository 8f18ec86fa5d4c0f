#pragma once

// The Proofread page kept between launches as the "proofread" draft: the text, the suggestions
// still open, the last check's language, found count and end, and its History task. Selection,
// ids and undo are not kept.

#include "tools/proofread/proofreadcheckend.h"
#include "tools/proofread/proofreadlanguage.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

struct ProofreadDraft {
    struct Suggestion {
        qint64 location = 0; // UTF-16 units into text
        qint64 length = 0;
        QString original;
        QString replacement;

        bool operator==(const Suggestion &) const = default;
    };

    QString text;
    QList<Suggestion> suggestions;
    std::optional<ProofreadLanguage> language;
    qint64 foundCount = 0;
    std::optional<ProofreadCheckEnd> end;
    std::optional<QUuid> taskId;

    bool operator==(const ProofreadDraft &) const = default;

    // "text", "suggestions" (an array, also when empty) and "foundCount"; "language", "end" and
    // "taskId" (upper-case UUID) only when set.
    QJsonObject toJson() const;
    // Throws LibraryDecodingError when a required key is missing or of the wrong type, or the
    // language, end or task id is not one of its forms; other keys are ignored.
    static ProofreadDraft fromJson(const QJsonObject &object);
};

} // namespace velmora
