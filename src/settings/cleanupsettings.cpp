/*
 * Builds the settings section for transcript cleanup and keeps it in step with the stored
 * preferences. Edits go straight from the widgets to SpeechPreferences and DictationContext; their
 * change signals, and those of the models, come back to refresh(), which writes the current values
 * into the widgets. The widgets are created without texts: retranslate() supplies them and ends in
 * refresh(), both at construction and after a language change. The pane itself holds little state:
 * the terms typed but not yet added, whether some were refused for their length, and whether the
 * rows are dimmed.
 */
#include "settings/cleanupsettings.h"

#include "models/localmodels.h"
#include "recording/dictationcontext.h"
#include "settings/settingsmenu.h"
#include "settings/settingsrow.h"
#include "settings/settingssection.h"
#include "settings/settingsswitch.h"
#include "settings/settingstextarea.h"
#include "settings/settingstextfield.h"
#include "speech/speechpreferences.h"
#include "text/characters.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/removablechips.h"
#include "ui/reveal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmora {

namespace {

// Translates with the "DictationContext" table; being a class, it lets lupdate see which table.
struct DictationContextTr {
    Q_DECLARE_TR_FUNCTIONS(DictationContext)
};

constexpr qreal kDimmedOpacity = 0.4;

// The opacity of a row that cleanup being off dims; the fade runs whatever the motion setting.
void fadeTo(QWidget *row, qreal opacity, bool animate) {
    // The effect is made on the first call and found again on later ones. A widget has a single
    // graphics effect, so a row dimmed here can't carry another one.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(row);
        effect->setOpacity(1.0);
        row->setGraphicsEffect(effect);
    }
    // The fade is a child of the row, found by its object name, so repeated switches reuse one
    // animation instead of leaving several to fight over the same opacity.
    auto *fade = row->findChild<QVariantAnimation *>(QStringLiteral("dimming"), Qt::FindDirectChildrenOnly);
    if (!fade) {
        fade = new QVariantAnimation(row);
        fade->setObjectName(QStringLiteral("dimming"));
        QObject::connect(fade, &QVariantAnimation::valueChanged, effect, [effect](const QVariant &value) {
            effect->setOpacity(value.toReal());
            // An effect at full opacity would only cost drawing through an offscreen buffer.
            effect->setEnabled(value.toReal() < 1.0);
        });
    }
    // A running fade is stopped before it gets new ends, and the new one starts from the opacity
    // now on screen: switched back halfway at 0.7, the row goes on from 0.7 without a jump.
    fade->stop();
    fade->setStartValue(effect->isEnabled() ? effect->opacity() : 1.0);
    fade->setEndValue(opacity);
    startAnimation(fade, animate ? std::optional(Animation::quick()) : std::nullopt, false, row);
}

} // namespace

QString CleanupSettings::fieldTitle(DictationField field) {
    switch (field) {
    case DictationField::Unspecified: return DictationContextTr::tr("Not specified");
    case DictationField::Software: return DictationContextTr::tr("Software development");
    case DictationField::DataAI: return DictationContextTr::tr("Data science and AI");
    case DictationField::Design: return DictationContextTr::tr("Design");
    case DictationField::Product: return DictationContextTr::tr("Product and project management");
    case DictationField::Healthcare: return DictationContextTr::tr("Healthcare and medicine");
    case DictationField::Law: return DictationContextTr::tr("Law");
    case DictationField::Finance: return DictationContextTr::tr("Finance and accounting");
    case DictationField::Science: return DictationContextTr::tr("Science and research");
    case DictationField::Marketing: return DictationContextTr::tr("Marketing and sales");
    case DictationField::Other: return DictationContextTr::tr("Other…");
    }
    // A value that none of the cases names, such as one cast from a stray number, gets an empty
    // title.
    return {};
}

// A full dictionary is reported ahead of an overlong term, since shortening the term would not
// make room for it.
std::optional<QString> CleanupSettings::dictionaryMessage(qsizetype termCount, bool tooLong) {
    if (termCount >= DictationContext::kVocabularyLimit)
        return DictationContextTr::tr("Dictionary is full. Remove a word to add more.");
    if (tooLong)
        return DictationContextTr::tr("Words and phrases can be up to %1 characters.")
            .arg(DictationContext::kTermLimit);
    return std::nullopt;
}

// Exactly the limit gives no message; one character more does. The text itself is not cut here, so
// the user keeps what they typed.
std::optional<QString> CleanupSettings::aboutMessage(const QString &about) {
    if (countCharacters(about) > DictationContext::kAboutLimit)
        return DictationContextTr::tr("Only the first %1 characters are used.").arg(DictationContext::kAboutLimit);
    return std::nullopt;
}

// The preferences, the context and the models in the services are used right away and must all be
// set. Connections come after the widgets are built, and the texts last, because retranslate()
// touches nearly all of them.
CleanupSettings::CleanupSettings(const SettingsServices &services, QWidget *parent)
    : QWidget(parent), m_services(services) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_section = new SettingsSection(QString(), nullptr, this);
    column->addWidget(m_section);
    const SettingsRow::Layout beside{false, true};
    const SettingsRow::Layout stacked{true, true};

    m_enabled = new SettingsSwitch(QString());
    m_enabledRow = new SettingsRow(QString(), m_enabled, beside, m_section);
    m_section->addRow(m_enabledRow);

    m_field = new SettingsMenu(QString());
    m_fieldRow = new SettingsRow(QString(), m_field, beside, m_section);
    m_section->addRow(m_fieldRow);

    m_fieldName = new SettingsTextField(QString());
    m_fieldName->setFieldWidth(kFieldNameWidth);
    // The name's row comes and goes with Other: it fades while the rows below it slide. Its box
    // carries that, the row itself the dimming of a cleanup switched off.
    auto *fieldNameBox = new QWidget(m_section);
    auto *fieldNameColumn = new QVBoxLayout(fieldNameBox);
    fieldNameColumn->setContentsMargins(0, 0, 0, 0);
    m_fieldNameRow = new SettingsRow(QString(), m_fieldName, beside, fieldNameBox);
    fieldNameColumn->addWidget(m_fieldNameRow);
    m_section->addRow(fieldNameBox);
    m_fieldNameReveal = new Reveal(fieldNameBox);

    m_about = new SettingsTextArea(QString(), QString());
    m_aboutRow = new SettingsRow(QString(), m_about, stacked, m_section);
    m_section->addRow(m_aboutRow);

    auto *dictionary = new QWidget;
    auto *dictionaryColumn = new QVBoxLayout(dictionary);
    dictionaryColumn->setContentsMargins(0, 0, 0, 0);
    dictionaryColumn->setSpacing(12);
    auto *addLine = new QHBoxLayout;
    addLine->setSpacing(8);
    m_draft = new SettingsTextField(QString());
    m_add = new Button(QString(), QString(), SmallButtonStyle{});
    addLine->addWidget(m_draft, 1, Qt::AlignVCenter);
    addLine->addWidget(m_add, 0, Qt::AlignVCenter);
    dictionaryColumn->addLayout(addLine);
    // Both texts come from functions, so "Remove %1" is translated when a chip asks for it and
    // follows a later change of language.
    m_chips = new RemovableChips(
        [](const QVariant &term) { return term.toString(); },
        [](const QVariant &term) { return DictationContextTr::tr("Remove %1").arg(term.toString()); });
    dictionaryColumn->addWidget(m_chips, 0, Qt::AlignLeft);
    m_dictionaryRow = new SettingsRow(QString(), dictionary, stacked, m_section);
    m_section->addRow(m_dictionaryRow);

    SpeechPreferences *preferences = services.preferences;
    DictationContext *context = services.context;
    // This closes a loop: the switch sets the preference, whose change signal calls refresh(),
    // which sets the switch. The signal blocker in refresh() keeps it from going round again.
    connect(m_enabled, &QAbstractButton::toggled, preferences, &SpeechPreferences::setCleanupEnabled);
    connect(m_field, &SettingsMenu::chosen, context,
            [context](const QVariant &field) { context->setField(DictationField(field.toInt())); });
    // QLineEdit sends textEdited for the user's typing but not for setText(), so a name written by
    // refresh() is not sent back to the context.
    connect(m_fieldName, &QLineEdit::textEdited, context, &DictationContext::setFieldName);
    connect(m_about, &SettingsTextArea::textEdited, context, &DictationContext::setAbout);
    // Texts set by code don't arrive here either, so addDraft() and hideEvent() call refresh(),
    // which updates the button.
    connect(m_draft, &QLineEdit::textEdited, this, &CleanupSettings::updateAddButton);
    // Return adds whatever the button's state: a case-only change still goes in when full.
    connect(m_draft, &QLineEdit::returnPressed, this, &CleanupSettings::addDraft);
    connect(m_add, &QAbstractButton::clicked, this, &CleanupSettings::addDraft);
    connect(m_chips, &RemovableChips::removeRequested, context,
            [context](const QVariant &term) { context->removeVocabulary(term.toString()); });

    connect(preferences, &SpeechPreferences::cleanupEnabledChanged, this, &CleanupSettings::refresh);
    // The four signals have the same signature, which lets one braced list hold them; a signal
    // with other arguments would need its own connect.
    for (auto signal : {&DictationContext::fieldChanged, &DictationContext::fieldNameChanged,
                        &DictationContext::aboutChanged, &DictationContext::vocabularyChanged})
        connect(context, signal, this, &CleanupSettings::refresh);
    connect(services.models, &LocalModels::changed, this, &CleanupSettings::refresh);
    retranslate();
}

// The rows that are dimmed and disabled with cleanup. The row with the switch is left out, as
// disabling it would leave no way to turn cleanup on again here.
QList<SettingsRow *> CleanupSettings::contextRows() const {
    return {m_fieldRow, m_fieldNameRow, m_aboutRow, m_dictionaryRow};
}

// Hands the whole draft to the context and leaves in the field just the terms it sent back, joined
// by commas so they can be corrected and added again. If one term of three comes back, the field
// then holds that one.
void CleanupSettings::addDraft() {
    DictationContext &context = *m_services.context;
    const QStringList rejected = context.addVocabulary(m_draft->text());
    m_draft->setText(rejected.join(QStringLiteral(", ")));
    // Terms refused while there is still room are put down to their length. With a full dictionary
    // the flag stays false, and dictionaryMessage() gives the other reason from the count.
    m_tooLong = !rejected.isEmpty() && context.vocabulary().size() < DictationContext::kVocabularyLimit;
    // Needed even when the vocabulary changed and its signal has already refreshed the pane: that
    // happened inside addVocabulary(), before the draft and the flag had their new values.
    refresh();
}

// The button needs at least one term in the draft and room in the dictionary. It depends on both,
// so it is updated on typing and on each refresh().
void CleanupSettings::updateAddButton() {
    m_add->setEnabled(!DictationContext::vocabularyTerms(m_draft->text()).isEmpty() &&
                      m_services.context->vocabulary().size() < DictationContext::kVocabularyLimit);
}

void CleanupSettings::updateDimming() {
    // m_dimmed is empty until the first call. If cleanup is off then, the rows go to 0.4 without a
    // fade; when it is turned on later, m_dimmed holds true, dimmed is false, and the rows fade to
    // 1.0.
    const bool dimmed = !m_services.preferences->cleanupEnabled();
    // The first look is drawn at once; later switches fade.
    const bool animate = m_dimmed.has_value() && *m_dimmed != dimmed;
    // refresh() runs for many reasons, such as a letter typed in the field name. Without this
    // return, each would restart a fade still under way.
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    for (SettingsRow *row : contextRows()) {
        // Opacity changes the look alone; disabling the row is what keeps its controls from taking
        // input.
        row->setEnabled(!dimmed);
        fadeTo(row, dimmed ? kDimmedOpacity : 1.0, animate);
    }
}

void CleanupSettings::retranslate() {
    m_section->setTitle(DictationContextTr::tr("Cleanup", "Settings section for transcript cleanup"));
    m_section->setFooter(
        DictationContextTr::tr("Cleanup uses your field, your work, and your dictionary to spell names and terms "
                               "correctly.",
                               "Footer under the Cleanup settings section"));
    const QString enabled = DictationContextTr::tr("Clean up transcripts");
    m_enabledRow->setLabel(enabled);
    m_enabledRow->setInfo(DictationContextTr::tr("Fixes punctuation and removes filler words before pasting.",
                                                 "Tooltip of the Clean up transcripts setting"));
    m_enabled->setAccessibleName(enabled);

    const QString field = DictationContextTr::tr("Your field");
    m_fieldRow->setLabel(field);
    m_field->setLabel(field);
    // The item titles are fixed when added, so a new language needs the list built again. Without
    // clearing it first, each change of language would add the fields once more.
    m_field->clearItems();
    for (DictationField each : kAllDictationFields) {
        // The separators go in front of these two entries, which sets "Other…" apart from the
        // named fields.
        if (each == DictationField::Software || each == DictationField::Other)
            m_field->addSeparator();
        // The number stored with the item is what the chosen handler casts back to a
        // DictationField and what refresh() selects by, so all three places must use the same
        // conversion.
        m_field->addItem(fieldTitle(each), int(each));
    }

    const QString fieldName = DictationContextTr::tr("Field name");
    m_fieldNameRow->setLabel(fieldName);
    m_fieldName->setAccessibleName(fieldName);
    m_fieldName->setHint(DictationContextTr::tr("e.g. Architecture"));

    const QString about = DictationContextTr::tr("About your work");
    m_aboutRow->setLabel(about);
    m_about->setLabel(about);
    m_about->setPrompt(
        DictationContextTr::tr("e.g. I'm a sales manager. I dictate emails to clients and notes from meetings."));

    m_dictionaryRow->setLabel(DictationContextTr::tr("Custom dictionary", "Settings row for the user's vocabulary"));
    m_draft->setAccessibleName(DictationContextTr::tr("Add to dictionary"));
    m_draft->setPlaceholderText(DictationContextTr::tr("Add names or terms, separated by commas"));
    m_add->setText(DictationContextTr::tr("Add"));
    // The chips ask for their texts again.
    m_chips->setItems({});
    // Must follow the rebuilding above: it puts the chips back, selects the current field again,
    // and sets the row details and the menu's title in the new language.
    refresh();
}

// Copies the whole state into the widgets instead of tracking what changed, so it may be called at
// any time and repeated without harm.
void CleanupSettings::refresh() {
    const DictationContext &context = *m_services.context;
    const SpeechPreferences &preferences = *m_services.preferences;
    {
        // setChecked() would otherwise emit toggled and send the value just read back to the
        // preferences as if the user had switched it.
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(preferences.cleanupEnabled());
    }
    // The switch works in every model state; the note only says cleanup cannot run yet.
    const bool modelReady = m_services.models->text().state().kind == ModelStore::State::Kind::Ready;
    m_enabledRow->setDetail(
        modelReady ? std::nullopt
                   : std::optional(DictationContextTr::tr("Needs the writing model. Download it in Models.")));

    m_field->setSelection(int(context.field()));
    m_field->setTitle(fieldTitle(context.field()));
    // Leaving Other hides the name but keeps it for coming back.
    m_fieldNameReveal->setShown(context.field() == DictationField::Other);
    // setText() moves the cursor to the end. A letter typed in the middle of the name comes back
    // here through fieldNameChanged, and without the comparison the cursor would jump away after
    // each key.
    if (m_fieldName->text() != context.fieldName())
        m_fieldName->setText(context.fieldName());

    m_about->setText(context.about());
    m_aboutRow->setDetail(aboutMessage(context.about()));

    QVariantList terms;
    for (const QString &term : context.vocabulary())
        terms.append(term);
    m_chips->setItems(terms);
    m_chips->setVisible(!terms.isEmpty());
    // The count is read afresh, so removing a word from a full dictionary takes the "full" message
    // away at once.
    m_dictionaryRow->setDetail(dictionaryMessage(context.vocabulary().size(), m_tooLong));
    updateAddButton();
    updateDimming();
}

void CleanupSettings::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Leaving the pane (not the window being minimised) forgets the terms typed but not added and
    // why they were refused, so a later visit starts as a newly built pane would.
    if (event->spontaneous())
        return;
    // clear() sends no textEdited, so the refresh below is what disables the Add button and drops
    // the message about length.
    m_draft->clear();
    m_tooLong = false;
    refresh();
}

// Qt sends LanguageChange when a translator is installed or removed. The event goes on to the base
// class in either case.
void CleanupSettings::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
