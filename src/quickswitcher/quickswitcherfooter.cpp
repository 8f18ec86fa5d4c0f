/*
 * Builds a row of key hints from one fixed table and paints each key as a small rounded cap. The
 * footer's constructor creates the widgets without words, and retranslate() then fills the words
 * in by index, so the box and label lists must stay parallel to the table. A language change runs
 * retranslate() again. An environment change makes the footer recompute its fixed height, while
 * each cap has its layout ask for its size again.
 */
#include "quickswitcher/quickswitcherfooter.h"

#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/typography.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

namespace {

struct Hint {
    QStringList keys;
    // Marked with QT_TRANSLATE_NOOP3, which gives both.
    struct {
        const char *source;
        const char *comment;
    } label;
};

// Built on the first call and shared from then on. The words are only marked for translation here
// and looked up in retranslate(), so the table itself never changes with the language.
const QList<Hint> &hints() {
    static const QList<Hint> all{
        {{QStringLiteral("↑"), QStringLiteral("↓")},
         QT_TRANSLATE_NOOP3("QuickSwitcher", "Move", "Quick switcher key hint: arrow keys move the selection")},
        {{QStringLiteral("↵")},
         QT_TRANSLATE_NOOP3("QuickSwitcher", "Open", "Quick switcher key hint: Return opens the selection")},
        {{QStringLiteral("←"), QStringLiteral("→")},
         QT_TRANSLATE_NOOP3("QuickSwitcher", "Filter", "Quick switcher key hint: arrow keys change the chip")},
        {{QStringLiteral("esc")},
         QT_TRANSLATE_NOOP3("QuickSwitcher", "Close", "Quick switcher key hint: Escape closes")},
    };
    return all;
}

} // namespace

QuickSwitcherFooter::QuickSwitcherFooter(QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 18, 0);
    row->setSpacing(20);
    for (const Hint &hint : hints()) {
        auto *box = new QWidget(this);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // The caps get a layout of their own so that they sit 2 apart, while 8 separates the group
        // from its word.
        auto *caps = new QHBoxLayout;
        caps->setSpacing(2);
        for (const QString &key : hint.keys)
            caps->addWidget(new QuickSwitcherKeyCap(key, box), 0, Qt::AlignVCenter);
        line->addLayout(caps);
        auto *label = new StyledLabel(Typography::Meta, box);
        label->setKeepsIdealWidth(true);
        line->addWidget(label, 0, Qt::AlignVCenter);
        row->addWidget(box, 0, Qt::AlignVCenter);
        // Both lists grow once per table entry, so index i means the same hint in each;
        // retranslate() relies on this.
        m_hints.append(box);
        m_labels.append(label);
    }
    // Takes up the spare width, which keeps the hints together at the leading edge.
    row->addStretch(1);
    retranslate();
    setFixedHeight(int(scaled(Environment::textSize(this), 36, 4)));
}

bool QuickSwitcherFooter::event(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (Environment::isChange(event))
        setFixedHeight(int(scaled(Environment::textSize(this), 36, 4)));
    return QWidget::event(event);
}

void QuickSwitcherFooter::retranslate() {
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        const Hint &hint = hints().at(i);
        // The context, source and comment must equal those in the table's macro, or the lookup
        // falls back to the source text.
        const QString label = QCoreApplication::translate("QuickSwitcher", hint.label.source, hint.label.comment);
        m_labels[i]->setText(label);
        // One element for the keys and the word.
        m_hints[i]->setAccessibleName(hint.keys.join(u' ') + u' ' + label);
    }
}

QuickSwitcherKeyCap::QuickSwitcherKeyCap(const QString &key, QWidget *parent) : QWidget(parent), m_key(key) {
    // Fixed in both directions, so the layout neither stretches nor squeezes a cap and sizeHint()
    // decides its size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(key);
}

QSize QuickSwitcherKeyCap::sizeHint() const {
    const TextSize size = Environment::textSize(this);
    const int least = int(scaled(size, 18, 4));
    const QFontMetricsF metrics(fontFor(Typography::Caption, size));
    // Rounded up, plus 4 on each side. With a least size of 18, an advance of 11.3 gives 12 + 8 =
    // 20 and widens the cap; an advance of 7 gives 15, so the cap stays 18 wide.
    const int natural = int(std::ceil(metrics.horizontalAdvance(m_key))) + 2 * 4;
    return {std::max(least, natural), std::max(least, int(std::ceil(metrics.height())))};
}

bool QuickSwitcherKeyCap::event(QEvent *event) {
    // sizeHint() depends on the text size, and the layout keeps using the old hint until it is
    // told.
    if (Environment::isChange(event))
        updateGeometry();
    return QWidget::event(event);
}

void QuickSwitcherKeyCap::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath chip;
    chip.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(chip, Environment::color(this, ColorName::SurfaceChip));
    // The same font as sizeHint() measures with, so the text fits the cap.
    painter.setFont(fontFor(Typography::Caption, Environment::textSize(this)));
    painter.setPen(Environment::color(this, ColorName::TextSecondary));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, m_key);
}

} // namespace velmora
