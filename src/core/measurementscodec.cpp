/*
 * Turns a JSON object into text by appending to one QString passed down by reference.
 * encodeMeasurements starts writeObject at the top level; from there writeObject and writeValue
 * call each other through nested objects and arrays, and writeString quotes keys and text alike.
 * Since these functions only append, the order of calls is the order of the output.
 */
#include "core/measurementscodec.h"

#include <QJsonArray>

#include <cmath>

namespace velmora {

namespace {

void writeString(QString &out, const QString &text) {
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'/': out += QLatin1String("\\/"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
}

// Also true for anything that is not a number, so only NaN and the infinities are filtered out.
bool isFiniteNumber(const QJsonValue &value) {
    return !value.isDouble() || std::isfinite(value.toDouble());
}

void writeValue(QString &out, const QJsonValue &value);

void writeObject(QString &out, const QJsonObject &object) {
    out += u'{';
    bool first = true;
    // QJsonObject keeps its keys sorted.
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Skipped before the comma and before first changes, so a leading NaN leaves no stray
        // comma: a = NaN, b = 1 gives {"b":1}.
        if (!isFiniteNumber(it.value()))
            continue;
        if (!first)
            out += u',';
        first = false;
        writeString(out, it.key());
        out += u':';
        writeValue(out, it.value());
    }
    out += u'}';
}

void writeValue(QString &out, const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += QLatin1String("null"); break;
    case QJsonValue::Bool: out += value.toBool() ? QLatin1String("true") : QLatin1String("false"); break;
    case QJsonValue::Double: {
        // A value held as an integer keeps all its 64 bits this way; through double,
        // 9007199254740993 would come out as 9007199254740992.
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            out += QString::number(v.toLongLong());
        else if (!std::isfinite(value.toDouble()))
            out += QLatin1String("null");
        else
            out += QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    }
    case QJsonValue::String: writeString(out, value.toString()); break;
    case QJsonValue::Array: {
        out += u'[';
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i)
                out += u',';
            writeValue(out, array.at(i));
        }
        out += u']';
        break;
    }
    case QJsonValue::Object: writeObject(out, value.toObject()); break;
    }
}

} // namespace

QString encodeMeasurements(const QJsonObject &measurements) {
    QString out;
    writeObject(out, measurements);
    return out;
}

} // namespace velmora
