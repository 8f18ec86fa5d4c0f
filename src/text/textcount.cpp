#include "text/textcount.h"

#include "core/runinbackground.h"

namespace velmora {

namespace {

QCoro::Task<TextLength> measureInBackground(TextCount::Measure measure, QString text, std::optional<QString> language) {
    auto measuring = runInBackground([measure = std::move(measure), text = std::move(text),
                                      language = std::move(language)] { return measure(text, language); });
    co_return co_await std::move(measuring);
}

} // namespace

TextCount::TextCount(QObject *parent, Measure measure) : QObject(parent), m_measure(std::move(measure)), m_load(this) {}

std::optional<TextLength> TextCount::atOnce(const QString &text, const std::optional<QString> &language) {
    if (text.size() > kCountedAtOnce)
        return std::nullopt;
    return measureLength(text, language);
}

void TextCount::count(const QString &text, const std::optional<QString> &language) {
    // The same text comes back as the same string: comparing a long one would read all of it.
    // Held here, the string's characters cannot change under the same address.
    if (m_hasText && text.constData() == m_text.constData() && text.size() == m_text.size() && language == m_language)
        return;
    m_hasText = true;
    m_text = text;
    m_language = language;
    ++m_measured;
    if (text.size() <= kCountedAtOnce) {
        m_load.cancel();
        m_measuredHere += text.size();
        m_length = m_measure(text, language);
        return;
    }
    m_length.reset();
    m_load.start(measureInBackground(m_measure, text, language), [this](const TextLength &length) {
        m_length = length;
        emit counted();
    });
}

} // namespace velmora
