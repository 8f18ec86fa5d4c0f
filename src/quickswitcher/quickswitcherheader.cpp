/*
 * Lays out the search field, the close button and a row of scope chips, and keeps them in step
 * with the switcher in both directions. Typing, keys and clicks call the switcher; its
 * queryChanged and scopeChanged signals come back to showQuery() and showScope(), which update the
 * widgets. A chip's selected state is therefore taken from the switcher, not set by the click
 * handler here. Chips are matched to scopes by position in allQuickSwitcherScopes().
 */
#include "quickswitcher/quickswitcherheader.h"

#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherfield.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/optionpills.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

// The switcher is held by reference and not owned, so it has to outlive the use of this header.
QuickSwitcherHeader::QuickSwitcherHeader(QuickSwitcher &switcher, QWidget *parent)
    : QWidget(parent), m_switcher(switcher) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 12, 12);
    column->setSpacing(12);

    m_fieldLine = new QWidget(this);
    auto *line = new QHBoxLayout(m_fieldLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    m_field = new QuickSwitcherField(m_fieldLine);
    // Created without text, like the chips below; retranslate() supplies it, both at the end of
    // the constructor and after a language change.
    m_close = new Button(QString(), QStringLiteral("xmark"), IconButtonStyle{}, m_fieldLine);
    m_close->setFocusPolicy(Qt::NoFocus);
    line->addWidget(m_field, 1, Qt::AlignVCenter);
    line->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addWidget(m_fieldLine);

    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(4);
    for (QuickSwitcherScope scope : allQuickSwitcherScopes()) {
        auto *chip = new OptionPill(QString(), false, this);
        chip->setFocusPolicy(Qt::NoFocus);
        // The scope is captured by value because the loop variable is gone by the time of a click.
        connect(chip, &OptionPill::clicked, this, [this, scope] { m_switcher.setScope(scope); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    // textChanged also fires for setText(), so a query written by showQuery() is passed back to
    // setQuery() as the same text.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) { m_switcher.setQuery(text); });
    connect(m_field, &QuickSwitcherField::moveRequested, this, [this](int step) { m_switcher.moveSelection(step); });
    connect(m_field, &QuickSwitcherField::cycleRequested, this, [this](int step) { m_switcher.cycleScope(step); });
    connect(m_field, &QuickSwitcherField::openRequested, this, [this] { m_switcher.openSelection(); });
    connect(m_field, &QuickSwitcherField::closeRequested, this, [this] { m_switcher.close(); });
    connect(m_close, &Button::clicked, this, [this] { m_switcher.close(); });
    connect(&m_switcher, &QuickSwitcher::queryChanged, this, &QuickSwitcherHeader::showQuery);
    connect(&m_switcher, &QuickSwitcher::scopeChanged, this, &QuickSwitcherHeader::showScope);

    // The signals report only later changes, so the starting words, height, query and scope are
    // put in place here, once all the widgets exist.
    retranslate();
    applySizes();
    showQuery();
    showScope();
}

bool QuickSwitcherHeader::event(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (Environment::isChange(event))
        applySizes();
    return QWidget::event(event);
}

void QuickSwitcherHeader::retranslate() {
    m_field->setPlaceholder(QCoreApplication::translate("QuickSwitcher", "Search tools, notes, and history",
                                                        "Quick switcher field placeholder"));
    // The same source and comment as the footer's Escape hint, so both share one translation.
    const QString close =
        QCoreApplication::translate("QuickSwitcher", "Close", "Quick switcher key hint: Escape closes");
    m_close->setText(close);
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setText(quickSwitcherScopeTitle(allQuickSwitcherScopes().at(i)));
}

void QuickSwitcherHeader::applySizes() {
    m_fieldLine->setFixedHeight(int(scaled(Environment::textSize(this), 28, 4)));
}

void QuickSwitcherHeader::showQuery() {
    // Only a change from elsewhere (a fresh opening) is written, so the caret stays put.
    if (m_field->text() != m_switcher.query())
        m_field->setText(m_switcher.query());
}

void QuickSwitcherHeader::showScope() {
    // Goes through all the chips, so the one selected before is cleared in the same pass.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(allQuickSwitcherScopes().at(i) == m_switcher.scope());
}

} // namespace velmora
