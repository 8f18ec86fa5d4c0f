#pragma once

#include "recording/dictationfield.h"
#include "settings/settingsservices.h"

#include <QWidget>

#include <optional>

class QLineEdit;

namespace velmora {

class Reveal;

class Button;
class RemovableChips;
class SettingsMenu;
class SettingsRow;
class SettingsSection;
class SettingsSwitch;
class SettingsTextArea;
class SettingsTextField;

// The Cleanup section of the Dictation pane: the cleanup switch and what cleanup is told about
// the speaker (field of work, a description of their work, a dictionary of names and terms).
// Every control writes through the dictation context or the speech preferences at once; only
// the text typed into the dictionary's add field and the reason its terms were refused live
// here, and only while the pane is on screen: the Settings page keeps its panes between visits.
class CleanupSettings : public QWidget {
    Q_OBJECT
public:
    // The field name keeps its width at every text size.
    static constexpr int kFieldNameWidth = 180;

    static QString fieldTitle(DictationField field);
    // The dictionary row's detail: full before too long.
    static std::optional<QString> dictionaryMessage(qsizetype termCount, bool tooLong);
    // The "About your work" row's detail.
    static std::optional<QString> aboutMessage(const QString &about);

    explicit CleanupSettings(const SettingsServices &services, QWidget *parent = nullptr);

    // Adds the draft's terms; the refused ones stay in the field.
    void addDraft();

    SettingsSection *section() const { return m_section; }
    SettingsSwitch *enabledSwitch() const { return m_enabled; }
    SettingsRow *enabledRow() const { return m_enabledRow; }
    SettingsMenu *fieldMenu() const { return m_field; }
    SettingsRow *fieldNameRow() const { return m_fieldNameRow; }
    SettingsTextField *fieldNameEdit() const { return m_fieldName; }
    SettingsRow *aboutRow() const { return m_aboutRow; }
    SettingsTextArea *aboutArea() const { return m_about; }
    SettingsRow *dictionaryRow() const { return m_dictionaryRow; }
    QLineEdit *draftEdit() const { return m_draft; }
    Button *addButton() const { return m_add; }
    RemovableChips *chips() const { return m_chips; }
    // The rows that cleanup being off disables and dims.
    QList<SettingsRow *> contextRows() const;

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void retranslate();
    void updateAddButton();
    void updateDimming();

    SettingsServices m_services;
    bool m_tooLong = false;
    std::optional<bool> m_dimmed;
    SettingsSection *m_section;
    SettingsRow *m_enabledRow;
    SettingsSwitch *m_enabled;
    SettingsRow *m_fieldRow;
    SettingsMenu *m_field;
    SettingsRow *m_fieldNameRow;
    Reveal *m_fieldNameReveal;
    SettingsTextField *m_fieldName;
    SettingsRow *m_aboutRow;
    SettingsTextArea *m_about;
    SettingsRow *m_dictionaryRow;
    QLineEdit *m_draft;
    Button *m_add;
    RemovableChips *m_chips;
};

} // namespace velmora
