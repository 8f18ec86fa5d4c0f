/*
 * Keeps typed settings in memory, backed by a JSON file, with command-line arguments laid over
 * them. Most getters look at the arguments first, then at the stored entry, converting between
 * types where that makes sense, and end at the caller's fallback. Setters go through set() and
 * changedValue(), which marks the store dirty, triggers the debounced save and emits changed().
 * load() fills the map once during construction; flush() writes pending changes at quit and on
 * destruction.
 */
#include "core/defaults.h"

#include "core/atomicfile.h"
#include "core/enumname.h"
#include "core/error.h"
#include "core/log.h"
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velmora {

namespace {

// Ignores case and surrounding spaces, so " Yes " is true; other words give nullopt, which lets
// the caller use its fallback.
std::optional<bool> parseBool(const QString &text) {
    const QString t = text.trimmed().toLower();
    if (t == u"yes" || t == u"true" || t == u"1")
        return true;
    if (t == u"no" || t == u"false" || t == u"0")
        return false;
    return std::nullopt;
}

} // namespace

Defaults::Defaults(QString filePath, QObject *parent) : QObject(parent), m_path(std::move(filePath)) {
    // Loaded before the saver is connected; reading the file neither emits changed() nor schedules
    // a save.
    load();
    connect(&m_saver, &Debouncer::fired, this, &Defaults::save);
    // A debounce still waiting when the event loop ends would not fire, so pending changes are
    // written at quit.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Defaults::flush);
}

Defaults::~Defaults() {
    flush();
}

void Defaults::flush() {
    // The waiting trigger is dropped first, so the same changes are not saved a second time;
    // m_dirty alone decides whether to write.
    m_saver.cancel();
    if (m_dirty)
        save();
}

QString Defaults::standardFilePath() {
    return Paths::configFolder() + QStringLiteral("/defaults.json");
}

void Defaults::setArguments(const QStringList &arguments) {
    m_arguments.clear();
    // Like an argument domain: "-key value"; a dash-word followed by another dash-word has no value.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Skips plain words, a lone "-" and words starting with "--"; the loop starts at 1 because
        // entry 0 is the program.
        if (a.size() < 2 || !a.startsWith(u'-') || a.startsWith(QStringLiteral("--")))
            continue;
        // A key at the very end has no value and is ignored.
        if (i + 1 >= arguments.size())
            break;
        m_arguments.insert(a.mid(1), arguments.at(i + 1));
        // Steps over the value so it is not read as a key: "-appLanguage ja" stores "ja" under
        // "appLanguage".
        ++i;
    }
}

std::optional<QString> Defaults::argument(const QString &key) const {
    auto it = m_arguments.find(key);
    if (it == m_arguments.end())
        return std::nullopt;
    return *it;
}

bool Defaults::contains(const QString &key) const {
    return m_arguments.contains(key) || m_values.contains(key);
}

QVariant Defaults::value(const QString &key) const {
    // An argument comes back as a string, whatever type is stored under the key.
    if (auto a = argument(key))
        return *a;
    auto it = m_values.find(key);
    return it == m_values.end() ? QVariant() : it->value;
}

// Describes the stored entry only; an argument for the key does not count here, unlike in
// contains().
std::optional<Defaults::Type> Defaults::storedType(const QString &key) const {
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->type;
}

bool Defaults::boolValue(const QString &key, bool fallback) const {
    // An argument that is no yes/no word gives the fallback, not the stored value.
    if (auto a = argument(key))
        return parseBool(*a).value_or(fallback);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return fallback;
    switch (it->type) {
    case Type::Bool: return it->value.toBool();
    case Type::Integer: return it->value.toLongLong() != 0;
    case Type::Real: return it->value.toDouble() != 0;
    case Type::String: return parseBool(it->value.toString()).value_or(fallback);
    default: return fallback;
    }
}

qint64 Defaults::integer(const QString &key, qint64 fallback) const {
    if (auto a = argument(key)) {
        bool ok = false;
        // Tried as a whole number first, since going through double would round values beyond
        // 2^53.
        const qint64 v = a->trimmed().toLongLong(&ok);
        if (ok)
            return v;
        // Accepts decimal and exponent forms, cut toward zero: "2.7" gives 2 and "1.5e3" gives
        // 1500.
        const double d = a->trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? qint64(d) : fallback;
    }
    auto it = m_values.find(key);
    if (it == m_values.end())
        return fallback;
    switch (it->type) {
    case Type::Bool: return it->value.toBool() ? 1 : 0;
    case Type::Integer: return it->value.toLongLong();
    case Type::Real: {
        const double d = it->value.toDouble();
        // NaN and infinity have no integer value, so they give the fallback.
        return std::isfinite(d) ? qint64(d) : fallback;
    }
    case Type::String: {
        bool ok = false;
        // Stored text must be a whole number: "2.7" gives the fallback here, though it is accepted
        // as an argument.
        const qint64 v = it->value.toString().toLongLong(&ok);
        return ok ? v : fallback;
    }
    default: return fallback;
    }
}

double Defaults::real(const QString &key, double fallback) const {
    if (auto a = argument(key)) {
        bool ok = false;
        const double v = a->trimmed().toDouble(&ok);
        return ok ? v : fallback;
    }
    auto it = m_values.find(key);
    if (it == m_values.end())
        return fallback;
    switch (it->type) {
    case Type::Bool: return it->value.toBool() ? 1 : 0;
    case Type::Integer: return double(it->value.toLongLong());
    case Type::Real: return it->value.toDouble();
    case Type::String: {
        bool ok = false;
        const double v = it->value.toString().toDouble(&ok);
        return ok ? v : fallback;
    }
    default: return fallback;
    }
}

QString Defaults::string(const QString &key, const QString &fallback) const {
    if (auto a = argument(key))
        return *a;
    auto it = m_values.find(key);
    if (it == m_values.end())
        return fallback;
    switch (it->type) {
    case Type::String: return it->value.toString();
    case Type::Integer: return QString::number(it->value.toLongLong());
    case Type::Real: return QString::number(it->value.toDouble());
    // Booleans, lists and data are not turned into text.
    default: return fallback;
    }
}

QStringList Defaults::stringList(const QString &key, const QStringList &fallback) const {
    // The argument becomes a list of one item and is not split at commas or spaces.
    if (auto a = argument(key))
        return QStringList{*a};
    auto it = m_values.find(key);
    if (it == m_values.end() || it->type != Type::StringList)
        return fallback;
    return it->value.toStringList();
}

// Arguments are not consulted: binary data comes from the stored entry or the fallback.
QByteArray Defaults::data(const QString &key, const QByteArray &fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end() || it->type != Type::Data)
        return fallback;
    return it->value.toByteArray();
}

void Defaults::setBool(const QString &key, bool v) {
    set(key, Type::Bool, v);
}
void Defaults::setInteger(const QString &key, qint64 v) {
    set(key, Type::Integer, v);
}
void Defaults::setReal(const QString &key, double v) {
    set(key, Type::Real, v);
}
void Defaults::setString(const QString &key, const QString &v) {
    set(key, Type::String, v);
}
void Defaults::setStringList(const QString &key, const QStringList &v) {
    set(key, Type::StringList, v);
}
void Defaults::setData(const QString &key, const QByteArray &v) {
    set(key, Type::Data, v);
}

void Defaults::remove(const QString &key) {
    // Removing an absent key neither emits changed() nor saves. An argument for the key stays in
    // effect, as only the stored entry goes.
    if (m_values.remove(key) == 0)
        return;
    changedValue(key);
}

void Defaults::set(const QString &key, Type type, QVariant value) {
    auto it = m_values.find(key);
    // Setting the same value again causes no signal and no write. The type counts too, so
    // replacing integer 1 with real 1.0 is a change.
    if (it != m_values.end() && it->type == type && it->value == value)
        return;
    m_values.insert(key, Entry{type, std::move(value)});
    changedValue(key);
}

void Defaults::changedValue(const QString &key) {
    // An empty path means a store in memory only: it never becomes dirty, but changed() is still
    // emitted.
    if (!m_path.isEmpty()) {
        m_dirty = true;
        m_saver.trigger();
    }
    // Emitted once the map is up to date, so a slot reading the key gets the new state.
    emit changed(key);
}

void Defaults::load() {
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    // No file yet is an ordinary start with empty defaults, so nothing is logged.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        Log::app().error("Defaults could not be read: %{public}s", {file.errorString()});
        return;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    file.close();
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the damaged file beside the new one so nothing the user had is lost.
        const QString aside = m_path + QStringLiteral(".damaged");
        // QFile::rename() does not overwrite, so an earlier damaged copy has to go first; only the
        // latest is kept.
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        Log::app().error("Defaults file is damaged; starting from empty defaults");
        return;
    }
    // A missing or non-object "values" yields an empty object, and nothing is loaded.
    const QJsonObject values = doc.object().value(QStringLiteral("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const auto type = enumFromName<Defaults::Type>(entry.value(QStringLiteral("type")).toString());
        const QJsonValue v = entry.value(QStringLiteral("value"));
        if (!type)
            continue; // a type from another version: skipped, not fatal
        QVariant value;
        switch (*type) {
        // In each case a value of the wrong JSON kind skips just that entry; continue moves on to
        // the next key.
        case Type::Bool:
            if (!v.isBool())
                continue;
            value = v.toBool();
            break;
        case Type::Integer:
            // save() writes integers as text, but a plain JSON number is accepted as well.
            // Anything else reads as an empty string, fails to parse and is skipped.
            if (v.isDouble()) {
                value = qint64(v.toDouble());
            } else {
                bool ok = false;
                value = v.toString().toLongLong(&ok);
                if (!ok)
                    continue;
            }
            break;
        case Type::Real:
            if (!v.isDouble())
                continue;
            value = v.toDouble();
            break;
        case Type::String:
            if (!v.isString())
                continue;
            value = v.toString();
            break;
        case Type::StringList: {
            if (!v.isArray())
                continue;
            QStringList list;
            // Items that are not strings are dropped and the rest of the list is kept.
            for (const auto &item : v.toArray())
                if (item.isString())
                    list << item.toString();
            value = list;
            break;
        }
        case Type::Data:
            if (!v.isString())
                continue;
            value = QByteArray::fromBase64(v.toString().toLatin1());
            break;
        }
        // Inserted directly rather than through set(), which would emit changed() and mark the
        // store dirty.
        m_values.insert(it.key(), Entry{*type, value});
    }
}

void Defaults::save() {
    m_dirty = false;
    if (m_path.isEmpty())
        return;
    QJsonObject values;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        QJsonObject entry;
        // The type is written beside the value because JSON cannot tell text from an integer or
        // data written as text; load() picks its conversion by this name.
        entry.insert(QStringLiteral("type"), enumName(it->type));
        switch (it->type) {
        case Type::Bool: entry.insert(QStringLiteral("value"), it->value.toBool()); break;
        // Integers are written as text: a JSON number loses precision past 2^53.
        case Type::Integer: entry.insert(QStringLiteral("value"), QString::number(it->value.toLongLong())); break;
        case Type::Real: entry.insert(QStringLiteral("value"), it->value.toDouble()); break;
        case Type::String: entry.insert(QStringLiteral("value"), it->value.toString()); break;
        case Type::StringList:
            entry.insert(QStringLiteral("value"), QJsonArray::fromStringList(it->value.toStringList()));
            break;
        // JSON has no binary type, so bytes go out as Base64: 01 02 becomes "AQI=".
        case Type::Data:
            entry.insert(QStringLiteral("value"), QString::fromLatin1(it->value.toByteArray().toBase64()));
            break;
        }
        values.insert(it.key(), entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("values"), values);

    // The folder must exist first, because AtomicFile puts its temporary file beside the target.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The error ends here as a log entry and m_lastSaveOk, since save() also runs from the
    // destructor, where an escaping exception would end the program.
    try {
        AtomicFile::write(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented));
        m_lastSaveOk = true;
    } catch (const PosixError &error) {
        m_lastSaveOk = false;
        Log::app().error("Defaults could not be saved: %{public}s", {error.message()});
    }
}

} // namespace velmora
