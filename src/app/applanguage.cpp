/*
 * Turns the stored language choice and the desktop's language list into one locale, then makes Qt
 * use it by swapping the installed translators and the default QLocale. The constructor,
 * setPreference and refreshLocale all go through resolve. After construction, changes pass through
 * setLocale, which drops a locale equal to the current one, so translators are reloaded and
 * localeChanged is emitted only on a real change. Translators and default locale belong to the
 * whole process, so the destructor takes both back.
 */
#include "app/applanguage.h"

#include "app/appsettings.h"
#include "core/defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>

namespace velmora {

QString AppLanguage::toString(Preference preference) {
    switch (preference) {
    case Preference::System: return QStringLiteral("system");
    case Preference::English: return QStringLiteral("en");
    case Preference::Japanese: return QStringLiteral("ja");
    }
    return QStringLiteral("system");
}

AppLanguage::Preference AppLanguage::preferenceFromString(const QString &raw) {
    if (raw == QLatin1String("en"))
        return Preference::English;
    if (raw == QLatin1String("ja"))
        return Preference::Japanese;
    return Preference::System;
}

QString AppLanguage::preferenceCode() const {
    return m_preference == Preference::System ? QString() : toString(m_preference);
}

QStringList AppLanguage::systemPreferredLanguages() {
    return QLocale::system().uiLanguages();
}

AppLanguage::AppLanguage(Defaults &defaults, PreferredLanguages preferredLanguages, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_preferredLanguages(std::move(preferredLanguages)),
      m_previousDefault(QLocale()) {
    m_preference = preferenceFromString(m_defaults.get(kAppLanguage));
    m_locale = QLocale(resolve(m_preference, m_preferredLanguages()));
    // Called directly because setLocale would return early when the resolved locale equals the
    // initial English one, leaving the English tables uninstalled.
    applyTranslators();
}

AppLanguage::~AppLanguage() {
    for (auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    QLocale::setDefault(m_previousDefault);
}

void AppLanguage::setPreference(Preference preference) {
    const bool changed = preference != m_preference;
    m_preference = preference;
    m_defaults.set(kAppLanguage, toString(preference));
    if (changed)
        emit preferenceChanged();
    // Runs after preferenceChanged, so a slot of that signal sees the new preference but still the
    // old locale. Going from System to Japanese on a Japanese desktop emits preferenceChanged
    // alone.
    refreshLocale();
}

void AppLanguage::setLocale(const QLocale &locale) {
    if (locale == m_locale)
        return;
    m_locale = locale;
    applyTranslators();
    emit localeChanged();
}

void AppLanguage::refreshLocale() {
    setLocale(QLocale(resolve(m_preference, m_preferredLanguages())));
}

QString AppLanguage::resolve(Preference preference, const QStringList &preferredLanguages) {
    switch (preference) {
    case Preference::Japanese: return QStringLiteral("ja");
    case Preference::English: return QStringLiteral("en");
    case Preference::System: break;
    }
    // Only the first entry decides: a list of "fr-FR", "ja-JP" gives "en", although Japanese is in
    // it.
    if (preferredLanguages.isEmpty() || preferredLanguages.first().isEmpty())
        return QStringLiteral("en");
    // "ja", "ja-JP", "ja_JP.UTF-8": only the language part counts.
    const QString &first = preferredLanguages.first();
    static const QRegularExpression separator(QStringLiteral("[-_.@]"));
    const QString code = first.section(separator, 0, 0).toLower();
    return code == QLatin1String("ja") ? QStringLiteral("ja") : QStringLiteral("en");
}

QLocale AppLanguage::formattingLocale(const QLocale &language) {
    // English on a British system gives en_GB. For a pair Qt has no data for, QLocale picks
    // another territory of the language.
    return QLocale(language.language(), QLocale::system().territory());
}

QStringList AppLanguage::translationFiles(const QString &languageCode) {
    QStringList files;
    const QDir folder(QStringLiteral(":/translations"));
    for (const QString &name :
         folder.entryList({QStringLiteral("*_") + languageCode + QStringLiteral(".qm")}, QDir::Files, QDir::Name))
        files.append(folder.filePath(name));
    return files;
}

void AppLanguage::applyTranslators() {
    for (auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    m_translators.clear();
    // Set before the new translators go in: each install sends LanguageChange, and widgets that
    // rewrite their dates in response must already read the new format.
    QLocale::setDefault(formattingLocale());
    // English texts are the sources themselves; its small tables only hold the singular of counts.
    QStringList files = translationFiles(isJapanese() ? QStringLiteral("ja") : QStringLiteral("en"));
    if (isJapanese()) {
        // Qt's own texts (standard dialogs, context menus of text fields).
        const QString qtBase = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm");
        if (QFile::exists(qtBase))
            files.prepend(qtBase);
    }
    for (const QString &file : files) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(file))
            continue;
        QCoreApplication::installTranslator(translator.get());
        m_translators.push_back(std::move(translator));
    }
}

} // namespace velmora
