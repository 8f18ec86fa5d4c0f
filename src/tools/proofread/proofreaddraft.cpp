#include "tools/proofread/proofreaddraft.h"

#include "core/jsonfield.h"
#include "core/uuid.h"
#include "library/libraryerror.h"

#include <QJsonArray>

namespace velmora {

using namespace jsonfield;

namespace {

[[noreturn]] void fail(const char *key) {
    throw LibraryDecodingError(QStringLiteral("proofread draft: bad or missing \"%1\"").arg(QLatin1StringView(key)));
}

QString requiredString(const QJsonObject &o, const char *key) {
    std::optional<QString> value;
    if (readString(o, QLatin1StringView(key), value) != Read::Value)
        fail(key);
    return *value;
}

qint64 requiredInteger(const QJsonObject &o, const char *key) {
    std::optional<qint64> value;
    if (read(o, QLatin1StringView(key), value) != Read::Value)
        fail(key);
    return *value;
}

// A key that may be left out; present, it must hold one of the raw forms.
template <typename T>
std::optional<T> optionalRaw(const QJsonObject &o, const char *key, std::optional<T> (*parse)(const QString &)) {
    std::optional<QString> raw;
    switch (readString(o, QLatin1StringView(key), raw)) {
    case Read::Absent: return std::nullopt;
    case Read::WrongType: fail(key);
    case Read::Value: break;
    }
    const std::optional<T> value = parse(*raw);
    if (!value)
        fail(key);
    return value;
}

std::optional<QUuid> uuidFrom(const QString &raw) {
    const QUuid id = parseUuid(raw);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

} // namespace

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
    ProofreadDraft draft;
    draft.text = requiredString(o, "text");
    const QJsonValue list = o.value(QLatin1StringView("suggestions"));
    if (!list.isArray())
        fail("suggestions");
    for (const QJsonValue &item : list.toArray()) {
        if (!item.isObject())
            fail("suggestions");
        const QJsonObject s = item.toObject();
        draft.suggestions.append(Suggestion{requiredInteger(s, "location"), requiredInteger(s, "length"),
                                            requiredString(s, "original"), requiredString(s, "replacement")});
    }
    draft.language = optionalRaw(o, "language", &proofreadLanguageFromCode);
    draft.foundCount = requiredInteger(o, "foundCount");
    draft.end = optionalRaw(o, "end", &proofreadCheckEndFromString);
    draft.taskId = optionalRaw(o, "taskId", &uuidFrom);
    return draft;
}

} // namespace velmora
