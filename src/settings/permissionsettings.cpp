/*
 * Maintains a two-row pane whose texts and buttons are derived from the permission service's
 * current state. Two static functions turn a grant into a status text and an action, and refresh()
 * applies the results to the widgets. The constructor connects the service's change signals to
 * refresh(), so a click only calls the service and the rows change once it reports back. Showing
 * the pane asks the service to read the grants again, and a language change runs the same
 * refresh() to replace the texts.
 */
#include "settings/permissionsettings.h"

#include "core/starttask.h"
#include "settings/settingsrow.h"
#include "settings/settingssection.h"
#include "ui/button.h"
#include "ui/styledlabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Translates with the "Permissions" table; being a class, it lets lupdate see which table.
struct PermissionsTr {
    Q_DECLARE_TR_FUNCTIONS(Permissions)
};

// Both references are outputs: they receive the label and button made here, which the returned box
// owns. The box has no parent until a SettingsRow adopts it, and its texts stay empty until
// refresh() fills them.
QWidget *statusControl(StyledLabel *&status, Button *&button) {
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    status = new StyledLabel(Typography::Body, box);
    status->setColor(ColorName::TextSecondary);
    button = new Button(QString(), QString(), SmallButtonStyle{}, box);
    row->addWidget(status, 0, Qt::AlignVCenter);
    row->addWidget(button, 0, Qt::AlignVCenter);
    // Without an expanding policy, SettingsRow gives the box its own width when stacked instead of
    // stretching it across the row.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

} // namespace

// NotDetermined and Denied show the same text but differ in action: an undecided grant can still
// be requested, while a denied one leads to the settings. A restricted microphone offers no
// button.
PermissionSettings::RowState PermissionSettings::microphoneRow(SpeechPermissions::MicrophoneStatus status) {
    using Status = SpeechPermissions::MicrophoneStatus;
    switch (status) {
    case Status::NotDetermined: return {PermissionsTr::tr("Not allowed"), Action::RequestMicrophone};
    case Status::Restricted: return {PermissionsTr::tr("Restricted by the system"), Action::None};
    case Status::Denied: return {PermissionsTr::tr("Not allowed"), Action::OpenMicrophoneSettings};
    case Status::Authorized: return {PermissionsTr::tr("Allowed"), Action::None};
    }
    // A status this program does not know yet.
    return {PermissionsTr::tr("Unavailable"), Action::OpenMicrophoneSettings};
}

PermissionSettings::RowState PermissionSettings::accessibilityRow(bool trusted) {
    if (trusted)
        return {PermissionsTr::tr("Allowed"), Action::None};
    return {PermissionsTr::tr("Not allowed"), Action::RequestAccessibility};
}

PermissionSettings::PermissionSettings(const SettingsServices &services, QWidget *parent)
    : QWidget(parent), m_services(services) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *section = new SettingsSection(std::nullopt, nullptr, this);
    column->addWidget(section);
    m_microphoneRow =
        new SettingsRow(QString(), statusControl(m_microphoneStatus, m_microphoneButton), {false, true}, section);
    section->addRow(m_microphoneRow);
    m_accessibilityRow =
        new SettingsRow(QString(), statusControl(m_accessibilityStatus, m_accessibilityButton), {false, true}, section);
    section->addRow(m_accessibilityRow);

    // This pointer is used by the click handler and, through m_services, by every refresh(), so
    // the service must be non-null and outlive the pane.
    SpeechPermissions *permissions = services.permissions;
    connect(m_microphoneButton, &QAbstractButton::clicked, this, [this, permissions] {
        // The action is worked out at click time rather than captured, so a status that changed
        // since the last refresh() still takes the right branch.
        if (microphoneRow(permissions->microphone()).action == Action::RequestMicrophone)
            startTask(this, permissions->requestMicrophone(), [] {});
        else
            permissions->openSettings(QString::fromLatin1(SpeechPermissions::kMicrophonePane));
    });
    connect(m_accessibilityButton, &QAbstractButton::clicked, permissions, &SpeechPermissions::requestAccessibility);
    connect(permissions, &SpeechPermissions::microphoneChanged, this, &PermissionSettings::refresh);
    connect(permissions, &SpeechPermissions::accessibilityChanged, this, &PermissionSettings::refresh);
    connect(permissions, &SpeechPermissions::requestingMicrophoneChanged, this, &PermissionSettings::refresh);
    // Has to come after both rows exist, since it writes to their labels and buttons; until then
    // the rows have no text.
    refresh();
}

QString PermissionSettings::microphoneStatus() const {
    return m_microphoneStatus->text();
}

QString PermissionSettings::accessibilityStatus() const {
    return m_accessibilityStatus->text();
}

// Sets every text anew on each call, so state changes and language changes share one path and
// repeated calls do no harm.
void PermissionSettings::refresh() {
    const SpeechPermissions &permissions = *m_services.permissions;
    m_microphoneRow->setLabel(PermissionsTr::tr("Microphone"));
    m_microphoneRow->setInfo(PermissionsTr::tr("Needed to hear you when you dictate or record.",
                                               "Tooltip: why the app needs the microphone"));
    m_accessibilityRow->setLabel(PermissionsTr::tr("Accessibility"));
    m_accessibilityRow->setInfo(PermissionsTr::tr("Needed for dictation shortcuts and to paste text into other apps.",
                                                  "Tooltip: why the app needs Accessibility access"));
    const QString openSettings =
        PermissionsTr::tr("Open Settings…", "Opens the desktop settings where a permission is given");

    const RowState microphone = microphoneRow(permissions.microphone());
    m_microphoneStatus->setText(microphone.status);
    m_microphoneButton->setVisible(microphone.action != Action::None);
    m_microphoneButton->setText(microphone.action == Action::RequestMicrophone ? PermissionsTr::tr("Allow Access…")
                                                                               : openSettings);
    // Disabled only while a request is already running. With NotDetermined and a pending request
    // both sides are false; with Denied the first side is true, so the settings button stays
    // enabled.
    m_microphoneButton->setEnabled(microphone.action != Action::RequestMicrophone ||
                                   !permissions.requestingMicrophone());

    const RowState accessibility = accessibilityRow(permissions.accessibility());
    m_accessibilityStatus->setText(accessibility.status);
    m_accessibilityButton->setVisible(accessibility.action != Action::None);
    m_accessibilityButton->setText(openSettings);
    // Runs after the texts and button visibility are final, because both change the size that each
    // control asks for.
    for (SettingsRow *row : {m_microphoneRow, m_accessibilityRow})
        row->control()->adjustSize();
}

void PermissionSettings::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void PermissionSettings::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // only shows made by the program read the grants again.
    if (!event->spontaneous())
        m_services.permissions->refresh();
}

} // namespace velmora
