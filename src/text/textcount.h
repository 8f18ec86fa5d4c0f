#pragma once

// The length of one text as a label states it (countLabel), taken once per text and never by
// reading a long text on the main thread: a text up to kCountedAtOnce characters is measured at
// once, a longer one on a worker thread, and its length comes later (counted). The same text
// given again, in the same language, is not measured again.
#include "core/newestload.h"
#include "text/countlabel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class TextCount : public QObject {
    Q_OBJECT
public:
    // A text up to this long is measured on the main thread.
    static constexpr qsizetype kCountedAtOnce = 16384;
    // What measures a text in a language: measureLength, or a tool's own count.
    using Measure = std::function<TextLength(const QString &text, const std::optional<QString> &language)>;

    explicit TextCount(QObject *parent = nullptr, Measure measure = &measureLength);

    // The length of a short text, measured now; none for a longer one.
    static std::optional<TextLength> atOnce(const QString &text, const std::optional<QString> &language);

    // Measures the text unless it is the one measured (or being measured) last, in the language.
    void count(const QString &text, const std::optional<QString> &language);
    // The text's length; none while a long text is measured, or before any text.
    const std::optional<TextLength> &length() const { return m_length; }

    // How many texts were measured, and how many of their characters on this object's thread.
    int measured() const { return m_measured; }
    qsizetype measuredHere() const { return m_measuredHere; }

signals:
    // A long text's length came.
    void counted();

private:
    Measure m_measure;
    NewestLoad m_load;
    QString m_text;
    std::optional<QString> m_language;
    bool m_hasText = false;
    std::optional<TextLength> m_length;
    int m_measured = 0;
    qsizetype m_measuredHere = 0;
};

} // namespace velmora
