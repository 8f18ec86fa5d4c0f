#include "tools/summarize/summarizedraft.h"

#include "core/jsonfield.h"
#include "core/uuid.h"
#include "library/libraryerror.h"

namespace velmora {

using namespace jsonfield;

namespace {

[[noreturn]] void fail(const char *key) {
    throw LibraryDecodingError(QStringLiteral("summarize draft: bad or missing \"%1\"").arg(QLatin1StringView(key)));
}

QString requiredString(const QJsonObject &o, const char *key) {
    std::optional<QString> value;
    if (readString(o, QLatin1StringView(key), value) != Read::Value)
        fail(key);
    return *value;
}

template <typename E>
E requiredRaw(const QJsonObject &o, const char *key, std::optional<E> (*parse)(const QString &)) {
    const std::optional<E> value = parse(requiredString(o, key));
    if (!value)
        fail(key);
    return *value;
}

} // namespace

QJsonObject SummarizeDraft::toJson() const {
    QJsonObject o;
    o.insert(QLatin1StringView("source"), source);
    o.insert(QLatin1StringView("style"), toString(style));
    o.insert(QLatin1StringView("language"), toString(language));
    o.insert(QLatin1StringView("result"), result);
    if (taskId)
        o.insert(QLatin1StringView("taskId"), uuidString(*taskId));
    return o;
}

SummarizeDraft SummarizeDraft::fromJson(const QJsonObject &o) {
    SummarizeDraft draft;
    draft.source = requiredString(o, "source");
    draft.style = requiredRaw(o, "style", &summaryStyleFromString);
    draft.language = requiredRaw(o, "language", &summaryLanguageFromString);
    draft.result = requiredString(o, "result");
    std::optional<QString> taskId;
    switch (readString(o, QLatin1StringView("taskId"), taskId)) {
    case Read::Absent: break;
    case Read::WrongType: fail("taskId");
    case Read::Value: {
        const QUuid id = parseUuid(*taskId);
        if (id.isNull())
            fail("taskId");
        draft.taskId = id;
    }
    }
    return draft;
}

} // namespace velmora
