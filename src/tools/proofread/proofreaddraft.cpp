/*
 * Turns a Proofread draft into JSON and back. toJson writes the keys that fromJson reads, so a
 * renamed key or a changed value type has to change in both. Reading goes through DraftFields, for
 * the draft itself and again for the fields of each suggestion.
 */
#include "tools/proofread/proofreaddraft.h"

#include "core/uuid.h"
#include "tools/texttool/draftfields.h"

#include <QJsonArray>

namespace velmora {

QJsonObject ProofreadDraft::toJson() const {
    QJsonObject o;
    o.insert(QLatin1StringView("text"), text);
    QJsonArray list;
    for (const Suggestion &s : suggestions)
        list.append(QJsonObject{{QLatin1StringView("location"), s.location},
                                {QLatin1StringView("length"), s.length},
                                {QLatin1StringView("original"), s.original},
                                {QLatin1StringView("replacement"), s.replacement}});
    o.insert(QLatin1StringView("suggestions"), list);
    if (language)
        o.insert(QLatin1StringView("language"), proofreadLanguageCode(*language));
    o.insert(QLatin1StringView("foundCount"), foundCount);
    if (end)
        o.insert(QLatin1StringView("end"), toString(*end));
    if (taskId)
        o.insert(QLatin1StringView("taskId"), uuidString(*taskId));
    return o;
}

ProofreadDraft ProofreadDraft::fromJson(const QJsonObject &o) {
    const DraftFields fields(o, "proofread draft");
    ProofreadDraft draft;
    draft.text = fields.string("text");
    const QJsonValue list = o.value(QLatin1StringView("suggestions"));
    // A missing key gives an undefined value, which is no array, so it fails here just as a wrong
    // type does. An empty array passes and leaves no suggestions.
    if (!list.isArray())
        fields.fail("suggestions");
    for (const QJsonValue item : list.toArray()) {
        if (!item.isObject())
            fields.fail("suggestions");
        const DraftFields s = fields.nested(item.toObject());
        // The values fill Suggestion by position, so their order must stay that of its members;
        // location and length share a type, and swapping them would still compile.
        draft.suggestions.append(
            Suggestion{s.integer("location"), s.integer("length"), s.string("original"), s.string("replacement")});
    }
    draft.language = fields.optionalRaw("language", &proofreadLanguageFromCode);
    draft.foundCount = fields.integer("foundCount");
    draft.end = fields.optionalRaw("end", &proofreadCheckEndFromString);
    draft.taskId = fields.taskId();
    return draft;
}

} // namespace velmora
