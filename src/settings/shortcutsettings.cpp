/*
 * Lays out a column of sections: an editable one at the top, whose reset button follows the shared
 * SpeechShortcuts object, then one read-only section for each fixed group. The constructor builds
 * the fixed rows without text; retranslate fills them by index, then and again at a language
 * change. refresh runs once at construction and afterwards on SpeechShortcuts::changed.
 */
#include "settings/shortcutsettings.h"

#include "dictation/speechshortcuts.h"
#include "settings/dictationshortcutrows.h"
#include "settings/fixedshortcut.h"
#include "settings/keycaps.h"
#include "settings/settingsrow.h"
#include "settings/settingssection.h"
#include "ui/button.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace velmora {

ShortcutSettings::ShortcutSettings(const SettingsServices &services, QWidget *parent)
    : QWidget(parent), m_services(services) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(32);
    m_reset = new Button(QString(), QString(), TextButtonStyle{});
    m_global = new SettingsSection(QString(), m_reset, this);
    m_rows = new DictationShortcutRows(services, m_global);
    column->addWidget(m_global);
    connect(m_reset, &QAbstractButton::clicked, services.shortcuts, &SpeechShortcuts::resetToDefaults);
    connect(services.shortcuts, &SpeechShortcuts::changed, this, &ShortcutSettings::refresh);

    for (const FixedShortcut::Group &group : FixedShortcut::groups()) {
        auto *section = new SettingsSection(QString(), nullptr, this);
        // One empty row for each shortcut, in group order, because retranslate pairs rows with
        // shortcuts by position.
        for (qsizetype i = 0; i < group.shortcuts.size(); ++i)
            section->addRow(new SettingsRow(QString(), new KeyCaps(), SettingsRow::Layout{false, true}, section));
        column->addWidget(section);
        m_groups.append(section);
    }
    retranslate();
    refresh();
}

ShortcutSettings::~ShortcutSettings() {
    // The children are deleted in the QWidget destructor, after this class's members are gone. A
    // change signalled by a recording that ends there would otherwise call refresh on a
    // half-destroyed pane.
    disconnect(m_services.shortcuts, nullptr, this, nullptr);
}

void ShortcutSettings::refresh() {
    const SpeechShortcuts &shortcuts = *m_services.shortcuts;
    // One changed key is enough to show the button; it hides only when both are at their defaults.
    m_reset->setVisible(!(shortcuts.toggleUsesGlobe() && shortcuts.cancelUsesEscape()));
    m_reset->setEnabled(!shortcuts.isEditing());
}

void ShortcutSettings::retranslate() {
    m_global->setTitle(QCoreApplication::translate("ShortcutList", "Anywhere on your computer",
                                                   "Shortcuts section for global shortcuts"));
    m_global->setFooter(QCoreApplication::translate("ShortcutList", "Click a shortcut to change it."));
    m_reset->setText(QCoreApplication::translate("ShortcutList", "Reset to Defaults",
                                                 "Button that restores the default dictation shortcuts"));
    const QList<FixedShortcut::Group> &groups = FixedShortcut::groups();
    for (int g = 0; g < groups.size(); ++g) {
        m_groups[g]->setTitle(FixedShortcut::title(groups[g]));
        const QList<QWidget *> rows = m_groups[g]->rows();
        for (int r = 0; r < rows.size(); ++r) {
            // The casts are unchecked: they hold because the constructor puts nothing but
            // SettingsRow objects with KeyCaps controls into these sections.
            auto *row = static_cast<SettingsRow *>(rows[r]);
            row->setLabel(groups[g].shortcuts[r].title());
            static_cast<KeyCaps *>(row->control())->setKeys(groups[g].shortcuts[r].capTexts());
        }
    }
}

void ShortcutSettings::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
