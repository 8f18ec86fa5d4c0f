/*
 * Serves a language list the test controls, en-US by default; set() replaces it and emits
 * changed().
 */
#pragma once

#include "platform/systemlocale.h"

namespace velmora {

class FakeSystemLocale : public SystemLocale {
    Q_OBJECT
public:
    explicit FakeSystemLocale(QStringList languages = {QStringLiteral("en-US")}) : m_languages(std::move(languages)) {}
    QStringList preferredLanguages() const override { return m_languages; }
    void start() override { started = true; }
    // As when the desktop's language changes.
    void set(QStringList languages) {
        // Stored before the signal, so a slot that calls preferredLanguages() gets the new list.
        m_languages = std::move(languages);
        emit changed();
    }
    bool started = false;

private:
    QStringList m_languages;
};

} // namespace velmora
