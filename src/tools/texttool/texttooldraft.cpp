/*
 * Writes and reads the keys that all text tool drafts share, leaving the tool's own choices to its
 * caller.
 */
#include "tools/texttool/texttooldraft.h"

#include "core/uuid.h"

namespace velmora {

QJsonObject TextToolDraft::json(std::initializer_list<std::pair<const char *, QString>> choices) const {
    QJsonObject o;
    // Choices go in first, so one named like a shared key would be overwritten by it.
    for (const auto &[key, value] : choices)
        o.insert(QLatin1StringView(key), value);
    o.insert(QLatin1StringView("source"), source);
    o.insert(QLatin1StringView("result"), result);
    if (taskId)
        o.insert(QLatin1StringView("taskId"), uuidString(*taskId));
    if (resultCut)
        o.insert(QLatin1StringView("resultCut"), true);
    return o;
}

DraftFields TextToolDraft::readTexts(const QJsonObject &object, const char *draft) {
    DraftFields fields(object, draft);
    // Members are assigned one by one: a throw at "result" leaves source already replaced.
    source = fields.string("source");
    result = fields.string("result");
    taskId = fields.taskId();
    resultCut = fields.flag("resultCut");
    return fields;
}

} // namespace velmora
