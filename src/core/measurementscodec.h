#pragma once

// The stored form of a run's measurements, and one codec for every tool's measurements record:
// a record lists its fields once (key and member) and gets its JSON object, its reading back and
// its stored bytes from that list.

#include "core/jsonfield.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// Measurements as stored with an event: compact JSON with the keys sorted at every level and
// "/" escaped, so the same values always give the same bytes. A number that is not finite (NaN,
// an infinity) has no JSON form: its field is left out (an array element becomes null) so the
// run itself is still kept.
QString encodeMeasurements(const QJsonObject &measurements);

// The fields of one measurements record M. Every field is optional: an absent value leaves its
// key out; reading takes any subset of the keys (missing or null: absent), ignores unknown keys
// and refuses the whole record when a value has the wrong type or names no case of its
// enumeration.
template <typename M>
class MeasurementsCodec {
public:
    // T is one of QString, bool, qint64, double.
    template <typename T>
    MeasurementsCodec &field(const char *key, std::optional<T> M::*member) {
        const QLatin1StringView name(key);
        m_writers.push_back([name, member](const M &m, QJsonObject &o) { jsonfield::write(o, name, m.*member); });
        m_readers.push_back([name, member](const QJsonObject &o, M &m) {
            return jsonfield::read(o, name, m.*member) != jsonfield::Read::WrongType;
        });
        return *this;
    }

    // An enumeration stored by its raw string.
    template <typename E>
    MeasurementsCodec &field(const char *key, std::optional<E> M::*member, QString (*raw)(E),
                             std::optional<E> (*parse)(const QString &)) {
        const QLatin1StringView name(key);
        m_writers.push_back([name, member, raw](const M &m, QJsonObject &o) {
            if (m.*member)
                o.insert(name, raw(*(m.*member)));
        });
        m_readers.push_back([name, member, parse](const QJsonObject &o, M &m) {
            return jsonfield::readRaw(o, name, m.*member, parse) != jsonfield::Read::WrongType;
        });
        return *this;
    }

    // Keys are the field names; absent fields are left out.
    QJsonObject toJson(const M &measurements) const {
        QJsonObject o;
        for (const auto &write : m_writers)
            write(measurements, o);
        return o;
    }

    std::optional<M> fromJson(const QJsonObject &o) const {
        M m;
        for (const auto &read : m_readers)
            if (!read(o, m))
                return std::nullopt;
        return m;
    }

    // The stored form.
    QString encode(const M &measurements) const { return encodeMeasurements(toJson(measurements)); }

    // None when the text is not a JSON object or fromJson refuses it.
    std::optional<M> decode(const QString &json) const {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return fromJson(document.object());
    }

private:
    std::vector<std::function<void(const M &, QJsonObject &)>> m_writers;
    std::vector<std::function<bool(const QJsonObject &, M &)>> m_readers;
};

// The JSON object, the reading back and the stored form of a measurements record M, from the one
// codec M lists its fields in: M derives from CodedMeasurements<M> and gives
// `static const MeasurementsCodec<M> &codec();`.
template <typename M>
class CodedMeasurements {
public:
    // Keys are the field names; absent fields are left out.
    QJsonObject toJson() const { return M::codec().toJson(self()); }
    // Any subset of the keys (missing or null: absent), unknown keys ignored; none when a value
    // has the wrong type or names no case of its enumeration.
    static std::optional<M> fromJson(const QJsonObject &object) { return M::codec().fromJson(object); }
    // The stored form: compact, keys sorted.
    QString encoded() const { return M::codec().encode(self()); }
    static std::optional<M> decode(const QString &json) { return M::codec().decode(json); }

    bool operator==(const CodedMeasurements &) const = default;

private:
    const M &self() const { return static_cast<const M &>(*this); }
};

} // namespace velmora
