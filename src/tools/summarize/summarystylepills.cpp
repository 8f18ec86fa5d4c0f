/*
 * Keeps a row of option pills and the session's style in step, in both directions. Each option is
 * a style's enumerator stored as an int, cast back when a pill is titled or chosen. A choice goes
 * to the session, and the session's change signal moves the selection, so a style set elsewhere
 * shows here too.
 */
#include "tools/summarize/summarystylepills.h"

#include "tools/summarize/summarizesession.h"

#include <QCoreApplication>
#include <QEvent>

namespace velmora {

namespace {

QVariantList styleOptions() {
    QVariantList options;
    for (SummaryStyle style : allSummaryStyles())
        options.append(static_cast<int>(style));
    return options;
}

} // namespace

SummaryStylePills::SummaryStylePills(SummarizeSession &session, QWidget *parent)
    : OptionPills(
          styleOptions(), static_cast<int>(session.style()),
          [](const QVariant &value) { return title(static_cast<SummaryStyle>(value.toInt())); }, parent),
      m_session(session) {
    connect(this, &OptionPills::selected, this, [this](const QVariant &value) {
        const auto style = static_cast<SummaryStyle>(value.toInt());
        // The selected pill again notifies nobody.
        if (style != m_session.style())
            m_session.setStyle(style);
    });
    connect(&session, &SummarizeSession::styleChanged, this,
            [this] { setSelection(static_cast<int>(m_session.style())); });
    retranslate();
}

void SummaryStylePills::retranslate() {
    setAccessibleName(QCoreApplication::translate("Summarize", "Style"));
    // The pills re-read their titles.
    setOptions(styleOptions());
    // The selection comes from the session, not from the pills just replaced, so it has to follow
    // setOptions.
    setSelection(static_cast<int>(m_session.style()));
}

void SummaryStylePills::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    OptionPills::changeEvent(event);
}

} // namespace velmora
