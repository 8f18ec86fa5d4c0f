/*
 * Loads the speech settings from the store when constructed, and writes changes back through the
 * setters, which signal them. The language takes the most work: a stored one wins, then the
 * application's own, then the first preferred one, then English, and a computed choice is also
 * fitted to the languages that can be heard. Values that are missing or no longer offered are
 * replaced while loading, so the members start with usable ones.
 */
#include "speech/speechpreferences.h"

#include "core/coresettings.h"
#include "core/defaults.h"
#include "speech/speechsettings.h"

#include <QRegularExpression>

namespace velmora {

namespace {
// Only a value of the key's own type counts; one of another type is as good as missing.
std::optional<QString> storedString(const Defaults &defaults, const SettingKey<QString> &key) {
    // Returning none lets the caller tell a setting nobody made from one that equals the key's
    // default.
    if (!defaults.argument(key.name) && !defaults.isStored(key))
        return std::nullopt;
    return defaults.get(key);
}

// More lenient than speechUnloadIntervalFromRaw, which gives none for 900: here that becomes
// thirty minutes, and any number not listed becomes five.
SpeechUnloadInterval loadedInterval(const Defaults &defaults) {
    // Earlier choices (one minute, fifteen minutes, immediately) map onto the two kept ones.
    switch (defaults.storedOrDefault(kSpeechUnloadInterval)) {
    case 900:
    case 1800: return SpeechUnloadInterval::ThirtyMinutes;
    case -1: return SpeechUnloadInterval::Never;
    default: return SpeechUnloadInterval::FiveMinutes;
    }
}

QString defaultLanguage(const Defaults &defaults, const QStringList &preferredLanguages) {
    // Only these two application languages decide; with any other value the preferred languages
    // are asked.
    if (auto app = storedString(defaults, kAppLanguage);
        app && (*app == QLatin1String("en") || *app == QLatin1String("ja")))
        return *app;
    if (!preferredLanguages.isEmpty()) {
        // Only the first entry counts: a list of "sv" and "de" gives English, as "sv" is not
        // supported. The region is cut off, so "pt-BR" gives "pt".
        const QString &first = preferredLanguages.first();
        static const QRegularExpression separator(QStringLiteral("[-_]"));
        QString code = first.section(separator, 0, 0).toLower();
        if (SpeechPreferences::supportedLanguages().contains(code))
            return code;
    }
    return QStringLiteral("en");
}

// A stored language earlier versions may have computed rather than the user chosen: one that is
// what this launch computes is dropped (it was that computation's, most likely), any other is
// marked as the user's choice. Once per store: afterwards only a choice is stored, marked.
void settleUnmarkedLanguage(Defaults &defaults, const QStringList &preferredLanguages) {
    // A launch argument stands over the stored value: settled at a launch without one.
    if (defaults.argument(kSpeechLanguage.name) || !defaults.isStored(kSpeechLanguage) ||
        defaults.storedOrDefault(kSpeechLanguageChosen))
        return;
    const QString stored = defaults.get(kSpeechLanguage);
    // An unsupported value is neither dropped nor marked; initialLanguage passes over it.
    if (!SpeechPreferences::supportedLanguages().contains(stored))
        return;
    // With no application language set and "de-DE" preferred first, a stored "de" is dropped,
    // while a stored "fr" is kept and marked.
    if (stored == defaultLanguage(defaults, preferredLanguages))
        defaults.reset(kSpeechLanguage);
    else
        defaults.set(kSpeechLanguageChosen, true);
}

QString initialLanguage(const Defaults &defaults, const QStringList &preferredLanguages,
                        const QStringList &heardLanguages) {
    // A stored language is taken even when it is not among the heard ones; that list limits only a
    // computed choice.
    if (auto stored = storedString(defaults, kSpeechLanguage);
        stored && SpeechPreferences::supportedLanguages().contains(*stored))
        return *stored;
    QString chosen = defaultLanguage(defaults, preferredLanguages);
    // An empty list sets no limit. Otherwise a computed "ja" with "de" and "en" heard becomes
    // "en", and with "de" and "fr" heard it becomes "de", the first.
    if (heardLanguages.isEmpty() || heardLanguages.contains(chosen))
        return chosen;
    return heardLanguages.contains(QStringLiteral("en")) ? QStringLiteral("en") : heardLanguages.first();
}
} // namespace

std::optional<SpeechUnloadInterval> speechUnloadIntervalFromRaw(qint64 raw) {
    switch (raw) {
    case 300: return SpeechUnloadInterval::FiveMinutes;
    case 1800: return SpeechUnloadInterval::ThirtyMinutes;
    case -1: return SpeechUnloadInterval::Never;
    default: return std::nullopt;
    }
}

qint64 toRaw(SpeechUnloadInterval interval) {
    return qint64(interval);
}

std::optional<double> unloadSeconds(SpeechUnloadInterval interval) {
    // Never has no length in seconds, so none is returned rather than its raw number.
    if (interval == SpeechUnloadInterval::Never)
        return std::nullopt;
    return double(toRaw(interval));
}

const QStringList &SpeechPreferences::supportedLanguages() {
    static const QStringList codes = {
        QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("it"),
        QStringLiteral("pt"), QStringLiteral("nl"), QStringLiteral("pl"), QStringLiteral("el"), QStringLiteral("ar"),
        QStringLiteral("ja"), QStringLiteral("zh"), QStringLiteral("vi"), QStringLiteral("ko")};
    return codes;
}

SpeechPreferences::SpeechPreferences(Defaults &defaults, const QStringList &preferredLanguages,
                                     const QStringList &heardLanguages, QObject *parent)
    : QObject(parent), m_defaults(defaults) {
    // Must come before the language is read, because it may remove the stored one.
    settleUnmarkedLanguage(defaults, preferredLanguages);
    m_languageCode = initialLanguage(defaults, preferredLanguages, heardLanguages);
    m_selectedDeviceID = storedString(defaults, kSpeechDevice);
    m_unloadInterval = loadedInterval(defaults);
    m_soundsEnabled = defaults.storedOrDefault(kSpeechSoundsEnabled);
    m_muteOutputEnabled = defaults.storedOrDefault(kSpeechMuteOutputEnabled);
    m_cleanupEnabled = defaults.storedOrDefault(kSpeechCleanupEnabled);
}

void SpeechPreferences::setLanguageCode(const QString &code) {
    // The match is exact and case-sensitive, so "FR" would become English.
    const QString value = supportedLanguages().contains(code) ? code : QStringLiteral("en");
    // Marked even if the language stays the same: picking the computed one makes it a choice,
    // which settleUnmarkedLanguage then leaves alone at later launches.
    m_defaults.set(kSpeechLanguageChosen, true);
    if (m_defaults.update(kSpeechLanguage, m_languageCode, value))
        emit languageCodeChanged();
}

void SpeechPreferences::setSelectedDeviceID(const std::optional<QString> &id) {
    // Compared before the member is overwritten. The store is written either way, and having no id
    // removes the key, so the next launch loads none.
    const bool changed = id != m_selectedDeviceID;
    m_selectedDeviceID = id;
    if (id)
        m_defaults.set(kSpeechDevice, *id);
    else
        m_defaults.reset(kSpeechDevice);
    if (changed)
        emit selectedDeviceIDChanged();
}

void SpeechPreferences::setUnloadInterval(SpeechUnloadInterval interval) {
    // The store takes the raw number while the member keeps the enum value, hence the two forms of
    // the same interval.
    if (m_defaults.update(kSpeechUnloadInterval, toRaw(interval), m_unloadInterval, interval))
        emit unloadIntervalChanged();
    // Called even when the interval is unchanged, unlike the signal.
    if (onUnloadChange)
        onUnloadChange();
}

// This switch and the two after it signal only when update returns true, and call nothing else.
void SpeechPreferences::setSoundsEnabled(bool on) {
    if (m_defaults.update(kSpeechSoundsEnabled, m_soundsEnabled, on))
        emit soundsEnabledChanged();
}

void SpeechPreferences::setMuteOutputEnabled(bool on) {
    if (m_defaults.update(kSpeechMuteOutputEnabled, m_muteOutputEnabled, on))
        emit muteOutputEnabledChanged();
}

void SpeechPreferences::setCleanupEnabled(bool on) {
    if (m_defaults.update(kSpeechCleanupEnabled, m_cleanupEnabled, on))
        emit cleanupEnabledChanged();
}

} // namespace velmora
