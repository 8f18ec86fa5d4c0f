/*
 * Builds one untitled section of five rows and keeps their controls in step with the stored
 * settings. The constructor creates the controls without labels and connects them; a user's action
 * goes out through a service callback, the appearance service or Defaults. Display runs the other
 * way: refresh() reads the stored values and sets the texts, selections and switch state again. It
 * runs at the end of construction, when Defaults reports a change to one of the pane's keys, after
 * a language choice and on a language change event.
 */
#include "settings/generalsettings.h"

#include "core/defaults.h"
#include "settings/appappearance.h"
#include "settings/settingskeys.h"
#include "settings/settingsmenu.h"
#include "settings/settingsrow.h"
#include "settings/settingssection.h"
#include "settings/settingssegmented.h"
#include "settings/settingsswitch.h"
#include "settings/settingstextfield.h"
#include "ui/environment.h"
#include "ui/textsize.h"
#include "ui/textsizeenvironment.h"
#include "ui/typography.h"
#include "ui/uisettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Translates with the "Settings" table; being a class, it lets lupdate see which table.
struct SettingsTr {
    Q_DECLARE_TR_FUNCTIONS(Settings)
};

// The segment's index is what links the control to a choice, so the options set in refresh() must
// keep this order: index 2 is Dark both when it is clicked and when it is shown.
constexpr AppAppearance::Choice kAppearanceOrder[] = {AppAppearance::Choice::System, AppAppearance::Choice::Light,
                                                      AppAppearance::Choice::Dark};
// The language choices' stored forms: the system's, English, Japanese.
const QString kLanguages[] = {QString(), QStringLiteral("en"), QStringLiteral("ja")};

// A code other than "en" or "ja" reads as the system choice, so an unknown stored code such as
// "fr" still gets a title.
QString languageTitle(const QString &code) {
    // The two language names read the same in every interface language.
    if (code == QLatin1String("en"))
        return QStringLiteral("English");
    if (code == QLatin1String("ja"))
        return QStringLiteral("日本語");
    return SettingsTr::tr("System");
}

} // namespace

GeneralSettings::GeneralSettings(const SettingsServices &services, QWidget *parent)
    : QWidget(parent), m_services(services) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *section = new SettingsSection(std::nullopt, nullptr, this);
    column->addWidget(section);
    const SettingsRow::Layout layout{false, true};

    // The items are added once, here; refresh() later renames just the first, because the other
    // two titles are the same in every interface language.
    m_language = new SettingsMenu(QString());
    for (const QString &code : kLanguages)
        m_language->addItem(languageTitle(code), code);
    m_languageRow = new SettingsRow(QString(), m_language, layout, section);
    section->addRow(m_languageRow);

    m_appearance = new SettingsSegmented(QString());
    m_appearanceRow = new SettingsRow(QString(), m_appearance, layout, section);
    section->addRow(m_appearanceRow);

    m_textSize = new SettingsSegmented(QString());
    m_textSizeRow = new SettingsRow(QString(), m_textSize, layout, section);
    section->addRow(m_textSizeRow);

    m_nickname = new SettingsTextField(QString());
    m_nickname->setFieldWidth(kNicknameWidth);
    m_nicknameRow = new SettingsRow(QString(), m_nickname, layout, section);
    section->addRow(m_nicknameRow);

    m_tray = new SettingsSwitch(QString());
    m_trayRow = new SettingsRow(QString(), m_tray, layout, section);
    section->addRow(m_trayRow);

    Defaults *defaults = services.defaults;
    // The direct refresh() puts the menu's title and selection back to what languagePreference
    // reports, even when there is no setter to take the choice.
    connect(m_language, &SettingsMenu::chosen, this, [this](const QVariant &code) {
        if (m_services.setLanguagePreference)
            m_services.setLanguagePreference(code.toString());
        refresh();
    });
    // With an appearance service the choice goes through it; without one the choice's string form
    // is written straight to the key.
    connect(m_appearance, &SettingsSegmented::activated, this, [this, defaults](int index) {
        if (m_services.appearance)
            m_services.appearance->choose(kAppearanceOrder[index]);
        else
            defaults->set(kAppearance, AppAppearance::toString(kAppearanceOrder[index]));
    });
    // The index picks from allTextSizes(), so the titles in refresh() must follow that order.
    connect(m_textSize, &SettingsSegmented::activated, defaults,
            [defaults](int index) { defaults->set(kTextSize, toString(allTextSizes()[index])); });
    // textEdited is sent for the user's typing but not for setText(), so refresh() can fill the
    // field without storing the name again.
    connect(m_nickname, &QLineEdit::textEdited, defaults,
            [defaults](const QString &text) { defaults->set(kNickname, text); });
    // toggled is also sent when code changes the switch, which is why refresh() blocks the signal.
    connect(m_tray, &QAbstractButton::toggled, defaults, [defaults](bool on) { defaults->set(kShowInMenuBar, on); });
    // The override key is in the list because it changes both the selected size and the row's
    // detail.
    connect(defaults, &Defaults::changed, this, [this](const QString &key) {
        if (key == kAppearance.name || key == kTextSize.name || key == kTextSizeOverride.name ||
            key == kNickname.name || key == kShowInMenuBar.name || key == QLatin1String("appLanguage"))
            refresh();
    });
    // This comes last because refresh() uses every row and control created above.
    refresh();
}

void GeneralSettings::refresh() {
    const Defaults &defaults = *m_services.defaults;
    const QString languageLabel = SettingsTr::tr("Language");
    m_languageRow->setLabel(languageLabel);
    m_language->setLabel(languageLabel);
    const QString language = m_services.languagePreference ? m_services.languagePreference() : QString();
    m_language->setSelection(language);
    m_language->setTitle(languageTitle(language));
    m_language->items().first()->setText(languageTitle(QString()));

    const QString appearanceLabel = SettingsTr::tr("Appearance");
    m_appearanceRow->setLabel(appearanceLabel);
    m_appearance->setLabel(appearanceLabel);
    m_appearance->setOptions({{SettingsTr::tr("System"), QStringLiteral("circle.lefthalf.filled")},
                              {SettingsTr::tr("Light"), QStringLiteral("sun.max")},
                              {SettingsTr::tr("Dark"), QStringLiteral("moon")}});
    // A stored string that names no choice selects System. The index is the choice's distance from
    // the start of the array, so Light gives 1.
    const auto appearance =
        AppAppearance::choiceFromString(defaults.storedOrDefault(kAppearance)).value_or(AppAppearance::Choice::System);
    m_appearance->setSelectedIndex(int(std::find(std::begin(kAppearanceOrder), std::end(kAppearanceOrder), appearance) -
                                       std::begin(kAppearanceOrder)));

    const QString textSizeLabel = SettingsTr::tr("Text size");
    m_textSizeRow->setLabel(textSizeLabel);
    m_textSize->setLabel(textSizeLabel);
    m_textSize->setOptions({{SettingsTr::tr("Default"), std::nullopt},
                            {SettingsTr::tr("Large"), std::nullopt},
                            {SettingsTr::tr("Larger"), std::nullopt},
                            {SettingsTr::tr("Largest"), std::nullopt}});
    // The size in force, as the window shows it: a launch's override holds over the stored choice,
    // which a click still stores for the launches after.
    m_textSize->setSelectedIndex(position(TextSizeEnvironment::effectiveSize(defaults)));
    // An override that doesn't parse as a text size counts as none, and the row then has no
    // detail.
    const bool overridden = textSizeFromString(defaults.get(kTextSizeOverride)).has_value();
    m_textSizeRow->setDetail(overridden ? std::optional<QString>(SettingsTr::tr(
                                              "Set for this launch by -textSizeOverride. A choice here "
                                              "is kept for later launches.",
                                              "Text size row detail while a launch argument sets the size"))
                                        : std::nullopt);

    const QString nicknameLabel = SettingsTr::tr("Nickname");
    m_nicknameRow->setLabel(nicknameLabel);
    m_nickname->setAccessibleName(nicknameLabel);
    m_nickname->setHint(SettingsTr::tr("For the Home greeting"));
    const QString nickname = defaults.storedOrDefault(kNickname);
    // Each keystroke is stored and can come back here through Defaults::changed. Setting the same
    // text again would move the cursor to the end, which would disturb typing in the middle of the
    // name.
    if (m_nickname->text() != nickname)
        m_nickname->setText(nickname);

    const QString trayLabel = SettingsTr::tr("Show in tray");
    m_trayRow->setLabel(trayLabel);
    m_tray->setAccessibleName(trayLabel);
    // The blocker lasts to the end of the function, so setChecked() doesn't send toggled and write
    // the value back to Defaults.
    const QSignalBlocker quiet(m_tray);
    m_tray->setChecked(defaults.storedOrDefault(kShowInMenuBar));
}

void GeneralSettings::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace velmora
