#pragma once

#include "tools/texttool/draftfields.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <initializer_list>
#include <optional>
#include <utility>

namespace velmora {

// What every text tool keeps of its page between launches: the text, the result (with the user's
// edits), the History task the result belongs to and whether the result stopped before its end.
// A tool's draft adds its own choices and writes them beside these keys.
struct TextToolDraft {
    QString source;
    QString result;
    std::optional<QUuid> taskId;
    // Stored only when true, so older drafts read as they were.
    bool resultCut = false;

    bool operator==(const TextToolDraft &) const = default;

protected:
    // The tool's choices, each under its key, beside "source" and "result", "taskId" (upper-case
    // UUID) only when there is a task and "resultCut" only when set.
    QJsonObject json(std::initializer_list<std::pair<const char *, QString>> choices) const;
    // Reads the kit's keys of the draft `draft` names ("translate draft") and returns its fields
    // for the tool's choices. Throws LibraryDecodingError when "source" or "result" is missing or
    // not a string, or the task id is not a UUID string; a missing or null task id is no task.
    DraftFields readTexts(const QJsonObject &object, const char *draft);
};

} // namespace velmora
