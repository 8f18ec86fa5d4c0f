/*
 * Keeps the settings panes sorted by position and works out on demand how many things on them need
 * the user. No count is stored: count and total call the function each pane brings along, and a
 * change in the models or permissions is only passed on as changed, so listeners have to ask
 * again. The program's own panes go through the same addPage as those added later.
 */
#include "workspace/settingsattention.h"

#include "models/localmodels.h"
#include "speech/speechpermissions.h"

#include <QCoreApplication>

#include <algorithm>

namespace velmora {

namespace {

// A store at work or ready does not count; one that failed, is unavailable or was canceled does.
bool needsAttention(const ModelStore &store) {
    switch (store.state().kind) {
    case ModelStore::State::Kind::Failed:
    case ModelStore::State::Kind::Unavailable:
    case ModelStore::State::Kind::Canceled: return true;
    case ModelStore::State::Kind::Checking:
    case ModelStore::State::Kind::Downloading:
    case ModelStore::State::Kind::Verifying:
    case ModelStore::State::Kind::Ready: return false;
    }
    return false;
}

} // namespace

SettingsAttention::SettingsAttention(LocalModels &models, SpeechPermissions &permissions, QObject *parent)
    : QObject(parent), m_models(models), m_permissions(permissions) {
    connect(&models, &LocalModels::changed, this, &SettingsAttention::changed);
    connect(&permissions, &SpeechPermissions::microphoneChanged, this, &SettingsAttention::changed);
    connect(&permissions, &SpeechPermissions::accessibilityChanged, this, &SettingsAttention::changed);
    for (SettingsPage &page : standardPages())
        addPage(std::move(page));
}

void SettingsAttention::addPage(SettingsPage page) {
    // The old pane goes before the place is searched, so a replacement may also bring a new
    // position.
    m_pages.removeIf([&page](const SettingsPage &other) { return other.id == page.id; });
    // Finds the first pane with a greater position: among 10, 30, 40 and 50, a pane of 20 lands
    // before 30. Panes of equal position keep the order in which they were added.
    const auto at = std::upper_bound(m_pages.cbegin(), m_pages.cend(), page.position,
                                     [](int position, const SettingsPage &other) { return position < other.position; });
    // The id is copied first, since the page is moved into the list before the signal needs it.
    const QString id = page.id;
    m_pages.insert(at, std::move(page));
    emit pageRegistered(id);
    emit changed();
}

// The pointer leads into m_pages, so it must not be kept across a call of addPage.
const SettingsPage *SettingsAttention::page(const QString &id) const {
    for (const SettingsPage &page : m_pages) {
        if (page.id == id)
            return &page;
    }
    return nullptr;
}

int SettingsAttention::count(const QString &id) const {
    const SettingsPage *found = page(id);
    return found && found->attention ? found->attention() : 0;
}

int SettingsAttention::total() const {
    int sum = 0;
    for (const SettingsPage &page : m_pages) {
        if (page.attention)
            sum += page.attention();
    }
    return sum;
}

QList<SettingsPage> SettingsAttention::standardPages() const {
    // The lambdas hold these pointers and not this, so copies of the panes need the models and
    // permissions to live, but not this object.
    LocalModels *models = &m_models;
    SpeechPermissions *permissions = &m_permissions;
    SettingsPage general{toString(SettingsCategory::General),
                         10,
                         [] { return QCoreApplication::translate("Settings", "General", "Settings category"); },
                         QStringLiteral("gearshape"),
                         {},
                         {}};
    SettingsPage shortcuts{toString(SettingsCategory::Shortcuts),
                           30,
                           [] { return QCoreApplication::translate("Settings", "Shortcuts", "Settings category"); },
                           QStringLiteral("command"),
                           {},
                           {}};
    // Each store adds at most one: speech failed and text ready gives 1, both failed gives 2.
    SettingsPage modelsPage{
        toString(SettingsCategory::Models),
        40,
        [] { return QCoreApplication::translate("Settings", "Models", "Settings category"); },
        QStringLiteral("arrow.down.circle"),
        [models] { return int(needsAttention(models->speech())) + int(needsAttention(models->text())); },
        {}};
    SettingsPage permissionsPage{
        toString(SettingsCategory::Permissions),
        50,
        [] { return QCoreApplication::translate("Settings", "Permissions", "Settings category"); },
        QStringLiteral("hand.raised"),
        [permissions] {
            // Any microphone status other than Authorized counts as one missing grant, so the
            // result runs from 0 to 2.
            return int(permissions->microphone() != SpeechPermissions::MicrophoneStatus::Authorized) +
                   int(!permissions->accessibility());
        },
        {}};
    return {general, shortcuts, modelsPage, permissionsPage};
}

} // namespace velmora
