#pragma once

// The Summarize page's unfinished state, kept between launches as the "summarize" draft: the
// text, the chosen style and language, the summary (with the user's edits) and the History task
// the summary belongs to. The detected language is found again from the text.

#include "tools/summarize/summarylanguage.h"
#include "tools/summarize/summarystyle.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

struct SummarizeDraft {
    QString source;
    SummaryStyle style = SummaryStyle::KeyPoints;
    SummaryLanguage language = SummaryLanguage::SameAsText;
    QString result;
    std::optional<QUuid> taskId;
    // The summary stopped before its end; stored only when true, so older drafts read as they
    // were.
    bool resultCut = false;

    bool operator==(const SummarizeDraft &) const = default;

    // Four keys, "taskId" (upper-case UUID) only when there is a task and "resultCut" only when
    // set.
    QJsonObject toJson() const;
    // Throws LibraryDecodingError when one of the four keys is missing or not of its type, the
    // style or language is not one of its raw strings, or the task id is not a UUID string; a
    // missing or null task id is no task.
    static SummarizeDraft fromJson(const QJsonObject &object);
};

} // namespace velmora
