/*
 * Renders printf-like formats with typed arguments and sends each finished message two ways: to
 * the registered captures, then to a Qt logging category. Captures add themselves to a shared list
 * on construction and leave it on destruction; one mutex guards that list, and each capture guards
 * its own lines with another. Where both are held, the list's is taken first. Errors are reduced
 * here to a domain and a code, without their message text.
 */
#include "core/log.h"

#include "core/error.h"
#include "core/paths.h"

#include <QCoreApplication>
#include <QVariant>

#include <algorithm>
#include <cxxabi.h>
#include <memory>
#include <system_error>
#include <typeinfo>

namespace velmora {

namespace {

// Guards captures(). Both are function-local statics, built on first use, so a capture made during
// static initialisation finds them ready.
std::mutex &captureMutex() {
    static std::mutex m;
    return m;
}

std::vector<LogCapture *> &captures() {
    static std::vector<LogCapture *> c;
    return c;
}

// Hex and %u show the 64-bit pattern of a negative value: -1 gives sixteen f's with %x and
// 18446744073709551615 with %u.
QString formatInteger(qint64 v, QChar conversion) {
    switch (conversion.unicode()) {
    case 'x': return QString::number(quint64(v), 16);
    case 'X': return QString::number(quint64(v), 16).toUpper();
    case 'u': return QString::number(quint64(v));
    default: return QString::number(v);
    }
}

// The argument's own type decides how it is read and the conversion only refines the text, so a
// mismatched format still prints something: a string ignores the conversion, and true under %d
// gives 1.
QString argText(const LogArg &arg, QChar conversion, int precision, bool asBool) {
    return std::visit(
        [&](const auto &v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>) {
                return v;
            } else if constexpr (std::is_same_v<V, bool>) {
                if (asBool)
                    return v ? QStringLiteral("true") : QStringLiteral("false");
                return QString::number(v ? 1 : 0);
            } else if constexpr (std::is_same_v<V, qint64>) {
                if (asBool)
                    return v ? QStringLiteral("true") : QStringLiteral("false");
                if (conversion == u'f' || conversion == u'g' || conversion == u'e')
                    return QString::number(double(v), conversion.toLatin1(), precision < 0 ? 6 : precision);
                return formatInteger(v, conversion);
            } else {
                // A real under an integer conversion drops its fraction, 3.9 giving 3. A
                // conversion such as %s falls back to f, so 2.5 gives "2.500000" when no precision
                // is set.
                if (conversion == u'd' || conversion == u'i' || conversion == u'u')
                    return QString::number(qint64(v));
                char c = conversion.toLatin1();
                if (c != 'f' && c != 'g' && c != 'e')
                    c = 'f';
                return QString::number(v, c, precision < 0 ? 6 : precision);
            }
        },
        arg.value());
}

} // namespace

Logger::Logger(const char *category) : m_category(QString::fromUtf8(category)) {
    // QLoggingCategory keeps the pointer it is given, not a copy, so the bytes must stay in a
    // member that is left unchanged while m_qt is in use.
    m_qtName = (Log::subsystem() + QLatin1Char('.') + m_category).toUtf8();
    // Loggers live for the whole run, as the categories they own must.
    m_qt = new QLoggingCategory(m_qtName.constData(), QtInfoMsg);
}

void Logger::log(LogLevel level, const char *format, std::initializer_list<LogArg> args) const {
    const QString message = Log::render(format, args);
    {
        // Captures get every level, whether or not Qt has the category enabled. Holding the list's
        // lock through the loop keeps a capture from going away during append(), as its destructor
        // waits for the same lock.
        std::lock_guard lock(captureMutex());
        for (LogCapture *capture : captures())
            capture->append(LogLine{Log::subsystem(), m_category, level, message});
    }
    switch (level) {
    case LogLevel::Debug:
        // The rendered text is passed through "%s" so that a percent sign in it is not read as a
        // format again.
        if (m_qt->isDebugEnabled())
            QMessageLogger(nullptr, 0, nullptr, m_qt->categoryName()).debug("%s", qUtf8Printable(message));
        break;
    case LogLevel::Info:
    case LogLevel::Default:
        if (m_qt->isInfoEnabled())
            QMessageLogger(nullptr, 0, nullptr, m_qt->categoryName()).info("%s", qUtf8Printable(message));
        break;
    case LogLevel::Error:
    case LogLevel::Fault:
        if (m_qt->isCriticalEnabled())
            QMessageLogger(nullptr, 0, nullptr, m_qt->categoryName()).critical("%s", qUtf8Printable(message));
        break;
    }
}

namespace Log {

QString subsystemFor(const QString &bundleIdentifier) {
    return bundleIdentifier.isEmpty() ? QStringLiteral("Velmora") : bundleIdentifier;
}

QString subsystem() {
    static const QString value = subsystemFor(QString::fromLatin1(kBundleIdentifier));
    return value;
}

const Logger &app() {
    static const Logger logger("app");
    return logger;
}

QString errorCode(const std::exception &error) {
    if (auto *e = dynamic_cast<const Error *>(&error))
        return e->domain() + QLatin1Char(' ') + QString::number(e->code());
    // Generic and system codes share the domain PosixError uses, so ENOENT reads
    // "NSPOSIXErrorDomain 2" whichever type carried it.
    if (auto *e = dynamic_cast<const std::system_error *>(&error)) {
        const bool posix =
            e->code().category() == std::generic_category() || e->code().category() == std::system_category();
        return (posix ? QStringLiteral("NSPOSIXErrorDomain") : QString::fromUtf8(e->code().category().name())) +
               QLatin1Char(' ') + QString::number(e->code().value());
    }
    int status = 0;
    const char *mangled = typeid(error).name();
    // __cxa_demangle returns a malloc buffer, hence std::free; if it fails, the mangled name is
    // used. A std::runtime_error comes out as "std::runtime_error 0".
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled) + QStringLiteral(" 0");
}

QString errorCode(const std::exception_ptr &error) {
    if (!error)
        return QStringLiteral("none");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorCode(e);
    } catch (...) {
        return QStringLiteral("unknown 0");
    }
}

// Walks the format once, taking one argument per conversion, in order. Arguments left over are
// ignored, a conversion with none left prints a placeholder, and one cut off by the end of the
// format ends the output there. With 3.14159, "%.2f ms" gives "3.14 ms".
QString render(const char *format, const std::vector<LogArg> &args) {
    const QString fmt = QString::fromUtf8(format);
    QString out;
    out.reserve(fmt.size() + 32);
    auto next = args.begin();
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt.at(i);
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 < fmt.size() && fmt.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool asBool = false;
        if (j < fmt.size() && fmt.at(j) == u'{') {
            const qsizetype close = fmt.indexOf(u'}', j);
            if (close < 0)
                break;
            // Of the modifiers in braces, just bool and BOOL have an effect: "%{public, bool}d"
            // with 1 gives "true".
            const auto modifiers = QStringView(fmt).mid(j + 1, close - j - 1).split(u',');
            for (const auto &m : modifiers)
                if (m.trimmed() == u"bool" || m.trimmed() == u"BOOL")
                    asBool = true;
            j = close + 1;
        }
        int precision = -1;
        // Flags and width are skipped, not applied: "%5d" with 7 gives "7", unpadded.
        while (j < fmt.size() && (fmt.at(j) == u'-' || fmt.at(j) == u'+' || fmt.at(j).isDigit()))
            ++j;
        if (j < fmt.size() && fmt.at(j) == u'.') {
            qsizetype k = j + 1;
            int p = 0;
            while (k < fmt.size() && fmt.at(k).isDigit())
                p = p * 10 + fmt.at(k++).digitValue();
            precision = p;
            j = k;
        }
        while (j < fmt.size() && (fmt.at(j) == u'l' || fmt.at(j) == u'h' || fmt.at(j) == u'z' || fmt.at(j) == u'q' ||
                                  fmt.at(j) == u'j' || fmt.at(j) == u't'))
            ++j;
        if (j >= fmt.size())
            break;
        const QChar conversion = fmt.at(j);
        if (next != args.end()) {
            out += argText(*next, conversion, precision, asBool);
            ++next;
        } else {
            out += QStringLiteral("<missing>");
        }
        i = j;
    }
    return out;
}

} // namespace Log

LogCapture::LogCapture() {
    std::lock_guard lock(captureMutex());
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(captureMutex());
    auto &c = captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

// Returns a copy, so the caller can go through it while other threads keep logging.
std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

QStringList LogCapture::messages(const QString &category) const {
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const auto &line : m_lines)
        if (line.category == category)
            out << line.message;
    return out;
}

// messages() takes the lock itself, so none is taken here.
bool LogCapture::contains(const QString &category, const QString &message) const {
    return messages(category).contains(message);
}

bool LogCapture::contains(const QString &category, LogLevel level, const QString &message) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const LogLine &l) {
        return l.category == category && l.level == level && l.message == message;
    });
}

void LogCapture::clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

void LogCapture::append(const LogLine &line) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(line);
}

} // namespace velmora
