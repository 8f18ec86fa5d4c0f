#pragma once

#include "settings/settingsservices.h"

#include <QWidget>

namespace velmora {

class Button;
class DictationShortcutRows;
class SettingsSection;

// The Shortcuts pane: the two global dictation keys with their recorders and a "Reset to
// Defaults" button while either differs from its default, then the application's fixed
// shortcuts by group.
class ShortcutSettings : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutSettings(const SettingsServices &services, QWidget *parent = nullptr);
    // A recording cut short by the pane's end changes the shortcuts while the children go.
    ~ShortcutSettings() override;

    DictationShortcutRows *rows() const { return m_rows; }
    Button *resetButton() const { return m_reset; }
    QList<SettingsSection *> groupSections() const { return m_groups; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void retranslate();

    SettingsServices m_services;
    SettingsSection *m_global;
    Button *m_reset;
    DictationShortcutRows *m_rows;
    QList<SettingsSection *> m_groups;
};

} // namespace velmora
