/*
 * Builds the Dictation pane as one column of sections and keeps its controls in step with the
 * speech preferences. A choice made in a menu or switch goes straight to SpeechPreferences; its
 * change signals come back to refresh(), which rereads the values and fills the controls again, so
 * the pane keeps no copy of its own. A changed device list or interface language ends in refresh()
 * too. The static functions work out menu entries and detail text from their arguments alone, so
 * they can be called without a pane.
 */
#include "settings/dictationsettings.h"

#include "settings/cleanupsettings.h"
#include "settings/dictationshortcutrows.h"
#include "settings/settingsmenu.h"
#include "settings/settingsrow.h"
#include "settings/settingssection.h"
#include "settings/settingsswitch.h"
#include "speech/speechdevices.h"
#include "speech/speechpreferences.h"
#include "text/languagename.h"

#include <QCoreApplication>
#include <QEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace velmora {

namespace {

// Translates with the "DictationSettings" table; being a class, it lets lupdate see which table.
struct DictationSettingsTr {
    Q_DECLARE_TR_FUNCTIONS(DictationSettings)
};

// Passes on just the language, so a territory or script in the interface locale is dropped: de_AT
// becomes "de".
icu::Locale icuLocale(const QLocale &locale) {
    return icu::Locale(QLocale::languageToCode(locale.language()).toUtf8().constData());
}

// Both types hold UTF-16 code units, so the buffer can be read as QChar. The length is passed
// because the buffer need not end in a zero; QString copies the units.
QString fromUnicode(const icu::UnicodeString &text) {
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Replaces the menu's entries, then its selection and the title that goes with it. The title stays
// empty when no entry has the selected value.
void fill(SettingsMenu *menu, const QList<DictationSettings::Choice> &choices, const QVariant &selection) {
    menu->clearItems();
    QString title;
    for (const DictationSettings::Choice &choice : choices) {
        // A choice without a value becomes an invalid QVariant. Two invalid QVariants compare
        // equal, so "System default" is matched when nothing is saved.
        const QVariant value = choice.value ? QVariant(*choice.value) : QVariant();
        menu->addItem(choice.title, value);
        if (value == selection)
            title = choice.title;
    }
    menu->setSelection(selection);
    menu->setTitle(title);
}

} // namespace

QList<DictationSettings::Choice> DictationSettings::microphoneChoices(const std::vector<SpeechDevice> &devices,
                                                                      const std::optional<QString> &saved) {
    QList<Choice> choices{{std::nullopt, DictationSettingsTr::tr("System default")}};
    for (const SpeechDevice &device : devices)
        choices.append({device.id, device.name});
    // Without this entry a saved device that is unplugged would match nothing in fill() and leave
    // the menu without a title. With devices A and B, a saved C gives four choices, a saved B
    // three, and nothing saved three.
    if (saved && std::none_of(devices.begin(), devices.end(), [&](const SpeechDevice &d) { return d.id == *saved; }))
        choices.append({saved, DictationSettingsTr::tr("Saved microphone (unavailable)")});
    return choices;
}

QList<DictationSettings::Choice> DictationSettings::languageChoices(const QStringList &codes,
                                                                    const QLocale &interfaceLocale) {
    const icu::Locale display = icuLocale(interfaceLocale);
    QList<Choice> choices;
    for (const QString &code : codes) {
        icu::UnicodeString name;
        icu::Locale(code.toUtf8().constData()).getDisplayLanguage(display, name);
        const QString title = fromUnicode(name);
        choices.append({code, title.isEmpty() ? code : title});
    }
    UErrorCode status = U_ZERO_ERROR;
    // createInstance() hands over ownership, hence the unique_ptr. If no collator can be made, the
    // choices are returned in the order of codes.
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(display, status));
    if (U_SUCCESS(status)) {
        // Sorting positions rather than the choices themselves: moving optional strings through
        // the merge makes GCC warn of uninitialised reads in an optimised build.
        std::vector<qsizetype> order(size_t(choices.size()));
        // order starts as 0, 1, 2 and so on, and is sorted by the titles it points at: German,
        // English, French turns it into 1, 2, 0. Equal titles keep the order of codes.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            UErrorCode error = U_ZERO_ERROR;
            const QString &x = choices.at(a).title;
            const QString &y = choices.at(b).title;
            const icu::UnicodeString left(reinterpret_cast<const UChar *>(x.utf16()), int32_t(x.size()));
            const icu::UnicodeString right(reinterpret_cast<const UChar *>(y.utf16()), int32_t(y.size()));
            return collator->compare(left, right, error) == UCOL_LESS;
        });
        QList<Choice> sorted;
        sorted.reserve(choices.size());
        for (qsizetype i : order)
            sorted.append(choices.at(i));
        return sorted;
    }
    return choices;
}

std::optional<QString> DictationSettings::heardText(const QStringList &heard, const QLocale &interfaceLocale) {
    if (heard.isEmpty())
        return std::nullopt;
    QStringList names;
    for (const QString &code : heard)
        names.append(languageDisplayName(code, interfaceLocale.name()));
    return DictationSettingsTr::tr("This computer's speech engine understands %1 only.",
                                   "Under the spoken language; placeholder is the list of languages the speech engine "
                                   "hears, such as English")
        .arg(interfaceLocale.createSeparatedList(names));
}

DictationSettings::DictationSettings(const SettingsServices &services, QWidget *parent)
    : QWidget(parent), m_services(services) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(32);
    const SettingsRow::Layout layout{false, true};

    m_input = new SettingsSection(QString(), nullptr, this);
    m_microphone = new SettingsMenu(QString());
    m_microphoneRow = new SettingsRow(QString(), m_microphone, layout, m_input);
    m_input->addRow(m_microphoneRow);
    m_language = new SettingsMenu(QString());
    m_languageRow = new SettingsRow(QString(), m_language, layout, m_input);
    m_input->addRow(m_languageRow);
    column->addWidget(m_input);

    m_dictation = new SettingsSection(QString(), nullptr, this);
    m_shortcutRows = new DictationShortcutRows(services, m_dictation);
    m_sounds = new SettingsSwitch(QString());
    m_soundsRow = new SettingsRow(QString(), m_sounds, layout, m_dictation);
    m_dictation->addRow(m_soundsRow);
    m_mute = new SettingsSwitch(QString());
    m_muteRow = new SettingsRow(QString(), m_mute, layout, m_dictation);
    m_dictation->addRow(m_muteRow);
    column->addWidget(m_dictation);

    m_cleanup = new CleanupSettings(services, this);
    column->addWidget(m_cleanup);

    SpeechPreferences *preferences = services.preferences;
    // preferences is also the context object, so the connection ends when it is destroyed and the
    // captured pointer is not used after that. An invalid value, from "System default", is saved
    // as no device.
    connect(m_microphone, &SettingsMenu::chosen, preferences, [preferences](const QVariant &value) {
        // The unavailable saved device is chosen by keeping it.
        preferences->setSelectedDeviceID(value.isValid() ? std::optional(value.toString()) : std::nullopt);
    });
    connect(m_language, &SettingsMenu::chosen, preferences,
            [preferences](const QVariant &code) { preferences->setLanguageCode(code.toString()); });
    // toggled also fires when code changes the switch, which is why refresh() blocks the signals
    // of both switches.
    connect(m_sounds, &QAbstractButton::toggled, preferences, &SpeechPreferences::setSoundsEnabled);
    connect(m_mute, &QAbstractButton::toggled, preferences, &SpeechPreferences::setMuteOutputEnabled);
    for (auto signal : {&SpeechPreferences::selectedDeviceIDChanged, &SpeechPreferences::languageCodeChanged,
                        &SpeechPreferences::soundsEnabledChanged, &SpeechPreferences::muteOutputEnabledChanged})
        connect(preferences, signal, this, &DictationSettings::refresh);
    if (services.devices)
        connect(services.devices, &SpeechDevices::devicesChanged, this, &DictationSettings::refresh);
    refresh();
}

void DictationSettings::refresh() {
    const SpeechPreferences &preferences = *m_services.preferences;
    m_input->setTitle(DictationSettingsTr::tr("Input", "Settings section for microphone and spoken language"));
    const QString microphone = DictationSettingsTr::tr("Microphone");
    m_microphoneRow->setLabel(microphone);
    m_microphone->setLabel(microphone);
    static const std::vector<SpeechDevice> none;
    const auto saved = preferences.selectedDeviceID();
    fill(m_microphone, microphoneChoices(m_services.devices ? m_services.devices->devices() : none, saved),
         saved ? QVariant(*saved) : QVariant());
    const QString spoken = DictationSettingsTr::tr("Spoken language");
    m_languageRow->setLabel(spoken);
    m_language->setLabel(spoken);
    QList<Choice> languages = languageChoices(SpeechPreferences::supportedLanguages(), m_services.interfaceLocale());
    // Languages the speech engine cannot hear stay choosable, but say so.
    if (const QStringList heard = m_services.heardLanguages ? m_services.heardLanguages() : QStringList();
        !heard.isEmpty()) {
        // The note is added after languageChoices() has sorted, so it does not affect the order.
        // With heard holding just "en", English keeps its title and German gets the note.
        for (Choice &choice : languages) {
            if (!heard.contains(choice.value.value_or(QString())))
                choice.title =
                    DictationSettingsTr::tr("%1 (not understood by this computer's speech engine)",
                                            "A spoken language the speech engine cannot hear; placeholder is its name")
                        .arg(choice.title);
        }
    }
    // Filled after the renaming, so that the menu's title carries the note as well when the chosen
    // language is one the engine cannot hear.
    fill(m_language, languages, preferences.languageCode());
    m_languageRow->setDetail(heardText(m_services.heardLanguages ? m_services.heardLanguages() : QStringList(),
                                       m_services.interfaceLocale()));

    m_dictation->setTitle(QCoreApplication::translate("Workspace", "Dictation", "Tool name"));
    const QString sounds = DictationSettingsTr::tr("Recording sounds");
    m_soundsRow->setLabel(sounds);
    m_sounds->setAccessibleName(sounds);
    const QString mute = DictationSettingsTr::tr("Mute system audio while recording");
    m_muteRow->setLabel(mute);
    m_mute->setAccessibleName(mute);
    // The blockers last to the end of the function. Without them setChecked() would emit toggled
    // and write the value just read back to the preferences.
    const QSignalBlocker quietSounds(m_sounds);
    const QSignalBlocker quietMute(m_mute);
    m_sounds->setChecked(preferences.soundsEnabled());
    m_mute->setChecked(preferences.muteOutputEnabled());
}

// Besides the texts, the language names and their order depend on the interface language, so the
// menus are filled again too. The shortcut rows do their own retranslation through an event
// filter.
void DictationSettings::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void DictationSettings::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // does not refresh the devices. A changed list reaches the menu through devicesChanged.
    if (!event->spontaneous() && m_services.devices)
        m_services.devices->refresh();
}

} // namespace velmora
