/*
 * Ties the language menu to the session's summary language in both directions. A pick goes to the
 * session, whose languageChanged then runs refresh, so the title and the mark follow the session
 * rather than the click. "Same as text" travels as an absent code.
 */
#include "tools/summarize/summarylanguagemenu.h"

#include "tools/summarize/summarizesession.h"

#include <QCoreApplication>
#include <QEvent>

namespace velmora {

namespace {

// The menu's items after "Same as text", by their stored names.
QList<LanguageMenu::Choice> fixedLanguages() {
    return {{toString(SummaryLanguage::English), title(SummaryLanguage::English)},
            {toString(SummaryLanguage::Japanese), title(SummaryLanguage::Japanese)}};
}

} // namespace

SummaryLanguageMenu::SummaryLanguageMenu(SummarizeSession &session, QWidget *parent)
    : LanguageMenu(&fixedLanguages, velmora::title(SummaryLanguage::SameAsText), parent), m_session(session) {
    connect(this, &LanguageMenu::selected, this, [this](const std::optional<QString> &code) {
        // A name that doesn't parse falls back to the session's present language, which
        // setLanguage then ignores as no change.
        const SummaryLanguage language =
            code ? summaryLanguageFromString(*code).value_or(m_session.language()) : SummaryLanguage::SameAsText;
        m_session.setLanguage(language);
    });
    connect(&session, &SummarizeSession::languageChanged, this, &SummaryLanguageMenu::refresh);
    // No signal announces the language the session already has, so the first refresh is called by
    // hand.
    refresh();
}

void SummaryLanguageMenu::refresh() {
    const SummaryLanguage language = m_session.language();
    setTitle(velmora::title(language));
    // Must be the same stored name that fixedLanguages lists, such as "english".
    setSelection(language == SummaryLanguage::SameAsText ? std::nullopt : std::optional(toString(language)));
    setDetectTitle(velmora::title(SummaryLanguage::SameAsText));
    setAccessibleName(
        QCoreApplication::translate("Summarize", "Summary language", "VoiceOver label for the summary language menu"));
    // The new title can be wider or narrower than the last, so the layout has to ask for the size
    // again.
    updateGeometry();
}

void SummaryLanguageMenu::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        refresh();
    LanguageMenu::changeEvent(event);
}

} // namespace velmora
