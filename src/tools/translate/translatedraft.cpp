#include "tools/translate/translatedraft.h"

#include "core/uuid.h"
#include "tools/texttool/draftfields.h"

namespace velmora {

std::optional<TranslateLanguage> TranslateDraft::chosenSource() const {
    return translateLanguageFromString(sourceMode);
}

QString TranslateDraft::sourceModeFor(std::optional<TranslateLanguage> chosen) {
    return chosen ? toString(*chosen) : QStringLiteral("auto");
}

QJsonObject TranslateDraft::toJson() const {
    QJsonObject o;
    o.insert(QLatin1StringView("source"), source);
    o.insert(QLatin1StringView("sourceMode"), sourceMode);
    o.insert(QLatin1StringView("target"), toString(target));
    o.insert(QLatin1StringView("tone"), toString(tone));
    o.insert(QLatin1StringView("result"), result);
    if (taskId)
        o.insert(QLatin1StringView("taskId"), uuidString(*taskId));
    if (resultCut)
        o.insert(QLatin1StringView("resultCut"), true);
    return o;
}

TranslateDraft TranslateDraft::fromJson(const QJsonObject &o) {
    const DraftFields fields(o, "translate draft");
    TranslateDraft draft;
    draft.source = fields.string("source");
    draft.sourceMode = fields.string("sourceMode");
    draft.target = fields.raw("target", &translateLanguageFromString);
    draft.tone = fields.raw("tone", &translateToneFromString);
    draft.result = fields.string("result");
    draft.taskId = fields.taskId();
    draft.resultCut = fields.flag("resultCut");
    return draft;
}

} // namespace velmora
