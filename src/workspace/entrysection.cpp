/*
 * Builds the parts of an entry page's section: a frame with title, actions, content and facts, the
 * text inside it and the buttons for that text. The frame weighs the actions' titled width against
 * the room beside the title on each resize; after a text size or language change it goes back to
 * full titles before measuring. Texts get their kind of widget by length when made, and later
 * search terms reach them by a walk down the widget tree.
 */
#include "workspace/entrysection.h"

#include "text/searchmatches.h"
#include "ui/button.h"
#include "ui/copybutton.h"
#include "ui/environment.h"
#include "ui/flowlayout.h"
#include "ui/longtextview.h"
#include "ui/styledlabel.h"
#include "ui/textsize.h"
#include "ui/typography.h"
#include "workspace/sendabletext.h"
#include "workspace/sendtobutton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {
constexpr int kSpacing = 8;
constexpr int kActionSpacing = 4;
constexpr int kStatsSpacing = 12;

QString highlightColor(const QWidget *context) {
    return Environment::color(context, ColorName::Highlight).name(QColor::HexArgb);
}

// A short text of a section, which keeps what it shows so that new terms mark it again.
class EntryTextLabel final : public QLabel {
public:
    // The plain text is kept because the label itself holds only the marked HTML, to which new
    // terms could not be applied. The colour comes from context, as the label has no parent yet.
    EntryTextLabel(const QString &text, const QStringList &searchTerms, const QWidget *context)
        : m_text(text), m_terms(searchTerms) {
        setTextFormat(Qt::RichText);
        setText(highlightedHtml(m_text, m_terms, highlightColor(context)));
    }

    void setSearchTerms(const QStringList &terms) {
        if (terms == m_terms)
            return;
        m_terms = terms;
        setText(highlightedHtml(m_text, m_terms, highlightColor(this)));
    }

private:
    QString m_text;
    QStringList m_terms;
};

} // namespace

EntrySection::EntrySection(QWidget *parent) : QWidget(parent) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kSpacing);
    m_header = new QWidget(this);
    m_headerRow = new QHBoxLayout(m_header);
    m_headerRow->setContentsMargins(0, 0, 0, 0);
    m_headerRow->setSpacing(kSpacing);
    m_title = new StyledLabel(QString(), Typography::BodyEmphasis, m_header);
    m_title->setColor(ColorName::TextSecondary);
    m_title->setHeading(true);
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_headerRow->addWidget(m_title, 0, Qt::AlignVCenter);
    m_headerRow->addSpacing(kSpacing);
    m_headerRow->addStretch(1);
    m_column->addWidget(m_header);
    m_statsLine = new QWidget(this);
    new FlowLayout(kStatsSpacing, m_statsLine);
    m_statsLine->hide();
    m_column->addWidget(m_statsLine);
}

void EntrySection::setLabel(const QString &label) {
    m_title->setText(label);
    fitActions();
}

QString EntrySection::label() const {
    return m_title->text();
}

void EntrySection::setStats(const QStringList &stats) {
    if (stats == m_stats)
        return;
    m_stats = stats;
    QLayout *flow = m_statsLine->layout();
    // takeAt gives up the item without deleting it or its widget, so both are deleted here; the
    // loop ends when the layout is empty and returns null.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &stat : stats) {
        auto *text = new StyledLabel(stat, Typography::Meta, m_statsLine);
        text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        flow->addWidget(text);
    }
    m_statsLine->setVisible(!stats.isEmpty());
}

void EntrySection::setActions(QWidget *actions) {
    // The section owns its actions: the old ones are deleted first, so the widget passed must not
    // be the one already held. Null just removes them.
    delete m_actions;
    m_actions = actions;
    m_titledWidth.reset();
    if (actions) {
        actions->setParent(m_header);
        m_headerRow->addWidget(actions, 0, Qt::AlignVCenter);
        actions->show();
    }
    // New actions start with their titles, so that fitActions measures the titled width.
    m_iconOnly = false;
    styleActions();
    fitActions();
}

void EntrySection::setContent(QWidget *content) {
    delete m_content;
    m_content = content;
    // Index 1 lies between the header at 0 and the stats line, which stays last.
    if (content)
        m_column->insertWidget(1, content);
}

void EntrySection::styleActions() {
    if (!m_actions)
        return;
    Environment::setCompressesHeaderOptions(m_actions, m_iconOnly);
    // Only direct children are restyled; a button nested deeper keeps the look it has.
    for (Button *button : m_actions->findChildren<Button *>(QString(), Qt::FindDirectChildrenOnly))
        button->setButtonStyle(PaneButtonStyle{m_iconOnly});
}

void EntrySection::fitActions() {
    if (!m_actions)
        return;
    // The size hint is the titled width only while titles show. Once they are hidden the stored
    // value is used: the narrower symbols would seem to fit and bring the titles back, and the
    // header would flip between the two on successive resizes.
    if (!m_iconOnly || !m_titledWidth)
        m_titledWidth = m_actions->sizeHint().width();
    // The title never gives way: the actions lose their titles first.
    const int room = width() - m_title->sizeHint().width() - 3 * kSpacing;
    // At a width of 400 with a title of 100, the room is 400 - 100 - 24 = 276: actions of 300 lose
    // their titles, actions of 260 keep them.
    const bool iconOnly = *m_titledWidth > room;
    if (iconOnly == m_iconOnly)
        return;
    m_iconOnly = iconOnly;
    styleActions();
}

bool EntrySection::event(QEvent *event) {
    if (Environment::isChange(event) || event->type() == QEvent::LanguageChange) {
        const bool result = QWidget::event(event);
        m_header->setMinimumHeight(int(scaled(Environment::textSize(this), 24, 4)));
        // Sizes change with the text size and the language: measure the titled actions again.
        if (m_iconOnly) {
            m_iconOnly = false;
            styleActions();
        }
        m_titledWidth.reset();
        fitActions();
        return result;
    }
    return QWidget::event(event);
}

void EntrySection::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitActions();
}

EntryTextActions::EntryTextActions(ToolHandoff &handoff, const QString &text, const std::optional<QString> &original,
                                   const QString &label, QWidget *parent)
    : QWidget(parent), m_copy(new CopyButton(true, this)), m_sendTo(new SendToButton(handoff, this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kActionSpacing);
    m_copy->setCopyText(text);
    SendableText sendable;
    sendable.text = text;
    sendable.original = original;
    sendable.fileName = label;
    m_sendTo->setContent(sendable);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    row->addWidget(m_sendTo, 0, Qt::AlignVCenter);
}

void EntryTextActions::setLabel(const QString &label) {
    // The content is taken out, given the new file name and set again, so the text and the
    // original stay as they were.
    std::optional<SendableText> sendable = m_sendTo->content();
    if (!sendable || sendable->fileName == label)
        return;
    sendable->fileName = label;
    m_sendTo->setContent(sendable);
}

QWidget *makeEntryText(const QString &text, const QStringList &searchTerms, const QWidget *context) {
    if (text.size() > kEntryLabelLength) {
        auto *view = new LongTextView(context);
        view->setText(text, searchTerms);
        return view;
    }
    // Made without a parent: it belongs to the caller until placed in a widget, and its font and
    // colours are read from context here.
    auto *label = new EntryTextLabel(text, searchTerms, context);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFont(fontFor(Typography::Reading, Environment::textSize(context)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Environment::color(context, ColorName::TextPrimary));
    label->setPalette(palette);
    return label;
}

void setEntryTextsSearchTerms(const QWidget *root, const QStringList &searchTerms) {
    if (!root)
        return;
    for (LongTextView *view : root->findChildren<LongTextView *>())
        view->setSearchTerms(searchTerms);
    // EntryTextLabel has no Q_OBJECT, so findChildren cannot select it by type; all labels are
    // fetched and the cast picks out those made by makeEntryText.
    for (QLabel *label : root->findChildren<QLabel *>())
        if (auto *text = dynamic_cast<EntryTextLabel *>(label))
            text->setSearchTerms(searchTerms);
}

} // namespace velmora
