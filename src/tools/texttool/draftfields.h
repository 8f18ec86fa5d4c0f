#pragma once

#include "core/jsonfield.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// Reads the fields of a tool's stored draft. A field that is missing, or not of its type or form,
// throws LibraryDecodingError naming the draft and the key, and the draft is set aside whole; a
// field that may be left out reads as none when it is absent or null.
class DraftFields {
public:
    // `draft` names it in errors: "translate draft".
    DraftFields(const QJsonObject &object, const char *draft) : m_object(object), m_draft(draft) {}

    // The fields of an object held in this draft, failing under the same name.
    DraftFields nested(const QJsonObject &object) const { return DraftFields(object, m_draft); }

    QString string(const char *key) const { return required<QString>(key); }
    qint64 integer(const char *key) const { return required<qint64>(key); }
    // A flag written only when true: absent or null reads false.
    bool flag(const char *key) const { return read<bool>(key).value_or(false); }

    // One of the raw strings `parse` reads.
    template <typename T>
    T raw(const char *key, std::optional<T> (*parse)(const QString &)) const {
        const std::optional<T> value = parse(string(key));
        if (!value)
            fail(key);
        return *value;
    }
    // The same, or none when the key is left out.
    template <typename T>
    std::optional<T> optionalRaw(const char *key, std::optional<T> (*parse)(const QString &)) const {
        const std::optional<QString> text = read<QString>(key);
        if (!text)
            return std::nullopt;
        const std::optional<T> value = parse(*text);
        if (!value)
            fail(key);
        return value;
    }
    // "taskId": the History task the draft's result belongs to, a UUID string, or none.
    std::optional<QUuid> taskId() const;

    [[noreturn]] void fail(const char *key) const;

private:
    template <typename T>
    T required(const char *key) const {
        std::optional<T> value = read<T>(key);
        if (!value)
            fail(key);
        return *value;
    }
    template <typename T>
    std::optional<T> read(const char *key) const {
        std::optional<T> value;
        if (jsonfield::read(m_object, QLatin1StringView(key), value) == jsonfield::Read::WrongType)
            fail(key);
        return value;
    }

    QJsonObject m_object;
    const char *m_draft;
};

} // namespace velmora
