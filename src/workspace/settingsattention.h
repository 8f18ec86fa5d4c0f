#pragma once

#include "workspace/settingscategory.h"
#include "workspace/settingspage.h"

#include <QList>
#include <QObject>

namespace velmora {

class LocalModels;
class SpeechPermissions;

// The panes of the Settings page as the features register them, and what on them needs the
// user: failed, unavailable or canceled model stores, and missing microphone or Accessibility
// grants. The sidebar badges the sum on its Settings row and the Settings page each pane's
// count. Main thread only.
class SettingsAttention : public QObject {
    Q_OBJECT
public:
    // Starts with the program's own panes (standardPages()); features add theirs.
    SettingsAttention(LocalModels &models, SpeechPermissions &permissions, QObject *parent = nullptr);

    // Registers a pane in its place among the others (one with the same id is replaced).
    void addPage(SettingsPage page);
    // The registered panes, in the order of the list.
    const QList<SettingsPage> &pages() const { return m_pages; }
    const SettingsPage *page(const QString &id) const;

    // The count of one pane; 0 for a pane not registered or that never needs the user.
    int count(const QString &id) const;
    int count(SettingsCategory category) const { return count(toString(category)); }
    // The sum over every registered pane.
    int total() const;

    // The program's own panes: General, Shortcuts, Models (counting the model stores that need
    // the user) and Permissions (counting the missing grants).
    QList<SettingsPage> standardPages() const;

signals:
    // A pane was registered or one of the inputs changed; the counts may differ now.
    void changed();
    // The pane under id was registered anew (before changed): a pane built from the old
    // registration is stale.
    void pageRegistered(const QString &id);

private:
    LocalModels &m_models;
    SpeechPermissions &m_permissions;
    QList<SettingsPage> m_pages;
};

} // namespace velmora
