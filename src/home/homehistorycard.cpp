/*
 * Shows one stored run as a fixed-size button and offers its actions. The constructor builds the
 * labels and retranslate() fills them, again on a language change. A click hands the run's id to
 * the navigation; a right click builds a menu, first reading the whole text when the card holds
 * only its start. Deleting goes through a confirmation whose callback is independent of the card.
 * Feed, navigation and handoff are held as QPointers and checked before use, since they may go
 * away first.
 */
#include "home/homehistorycard.h"

#include "core/starttask.h"
#include "history/historydeleteconfirmation.h"
#include "history/historyentrylabels.h"
#include "history/historyfeed.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/symbollabel.h"
#include "ui/typography.h"
#include "workspace/appnavigation.h"
#include "workspace/datesection.h"
#include "workspace/itemcontextmenu.h"
#include "workspace/sendabletext.h"
#include "workspace/toolhandoff.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Line feeds break lines in the text kit only as line separators.
// A run without output stores none or an empty text (a failed translation): either shows the
// placeholder and offers nothing to copy or send.
bool hasText(const HistoryEntry &entry) {
    // The optional is tested before it is read, and text of white space alone counts as none.
    return entry.text && !entry.text->trimmed().isEmpty();
}

QString withLineBreaks(QString text) {
    // The pairs go first. Replacing the single line feeds first would turn "a\r\nb" into "a", a
    // stray carriage return, a separator and "b".
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

QString HomeHistoryCard::shownText(const QString &text) {
    // A text of exactly 600 UTF-16 units is returned as it is; one of 601 loses its last.
    return text.size() > kShownCharacters ? text.first(kShownCharacters) : text;
}

int HomeHistoryCard::height(TextSize size) {
    return int(scaled(size, 168, 4));
}

HomeHistoryCard::HomeHistoryCard(HistoryEntry entry, bool showsTool, std::optional<WorkspaceTool> sendFrom,
                                 Services services, QWidget *parent)
    : Button(QString(), QString(), FillButtonStyle{ColorName::SurfaceContent, 12, ColorName::LineStrong}, parent),
      m_entry(std::move(entry)), m_sendFrom(sendFrom), m_feed(services.feed), m_navigation(services.navigation),
      m_handoff(services.handoff), m_time(new StyledLabel(Typography::Meta)),
      m_text(new StyledLabel(Typography::Body)) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    // Empty when the stored name matches no known tool. The card then shows the time alone and
    // m_toolName stays null, which the later code takes as the sign that no tool is named.
    const std::optional<WorkspaceTool> tool = workspaceToolFromString(m_entry.tool);
    if (showsTool && tool) {
        // The tool's symbol at the size of the caption text, in the accent colour.
        top->addWidget(new SymbolLabel(toolSymbol(*tool), ColorName::Accent,
                                       [](TextSize size) { return pointSize(Typography::Caption, size); }),
                       0, Qt::AlignVCenter);
        m_toolName = new StyledLabel(Typography::Meta);
        m_toolName->setColor(ColorName::TextSecondary);
        top->addWidget(m_toolName, 1, Qt::AlignVCenter);
        top->addWidget(m_time, 0, Qt::AlignVCenter);
    } else {
        top->addWidget(m_time, 1, Qt::AlignVCenter);
    }
    // The labels were made without a parent. Adding the row to the layout installed on content
    // makes them its children.
    column->addLayout(top);
    m_text->setWordWrap(true);
    m_text->setMaximumLineCount(5);
    // Given up front so the text is laid out at that width only.
    m_text->setFixedWidth(kTextWidth);
    // Decided once, as the card's run never changes: a placeholder is drawn in the secondary
    // colour.
    if (!hasText(m_entry))
        m_text->setColor(ColorName::TextSecondary);
    column->addWidget(m_text);
    column->addStretch(1);
    setLabelWidget(content);
    setFixedSize(kWidth, height(Environment::textSize(this)));

    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_navigation)
            m_navigation->openHistoryEntry(m_entry.id);
    });
    retranslate();
}

void HomeHistoryCard::retranslate() {
    // Reading the optional unchecked holds because the label exists only if the constructor parsed
    // this same string.
    if (m_toolName)
        m_toolName->setText(toolName(*workspaceToolFromString(m_entry.tool)));
    const std::unique_ptr<icu::Calendar> calendar = DateSection::currentCalendar();
    m_time->setText(
        HistoryEntryLabels::shortTimeLabel(m_entry.createdAt, QDateTime::currentDateTime(), *calendar, QLocale()));
    // The text is cut before its line breaks are replaced, so a run of 50,000 characters costs no
    // more here than one of 600.
    m_text->setText(
        hasText(m_entry)
            ? withLineBreaks(shownText(m_feed ? m_feed->previewText(m_entry, *m_entry.text) : *m_entry.text))
            : (m_feed ? m_feed->placeholderText(m_entry) : HistoryEntryLabels::placeholderText(m_entry)));
    // One element for screen readers.
    QStringList parts;
    if (m_toolName)
        parts.append(m_toolName->text());
    parts.append(m_time->text());
    // Screen readers get all the text the entry holds, not the 600 characters on show, or else the
    // placeholder.
    parts.append(hasText(m_entry) ? *m_entry.text : m_text->text());
    setText(parts.join(QStringLiteral(", ")));
}

// The entry passed in may carry the whole text while m_entry holds only its start. Copy and Send
// to use the one passed in; Delete still asks about the card's own run.
QMenu *HomeHistoryCard::createContextMenu(const HistoryEntry &entry) {
    auto *menu = new QMenu;
    // The menu has no parent and can outlive the card, so its delete action checks that the card
    // still exists.
    QPointer<HomeHistoryCard> self(this);
    const std::optional<SendableText> content =
        hasText(entry) ? SendableText::fromEntry(entry, m_sendFrom) : std::nullopt;
    if (m_handoff)
        ItemContextMenu::addTo(menu, content, *m_handoff, [self] {
            if (self)
                self->askToDelete();
        });
    return menu;
}

void HomeHistoryCard::askToDelete() {
    // While a confirmation is open, asking again changes nothing.
    if (m_confirmation)
        return;
    m_deleting = m_entry;
    // The callback captures these copies and not the card, so it does not depend on the card's
    // lifetime.
    QPointer<HistoryFeed> feed = m_feed;
    QPointer<AppNavigation> navigation = m_navigation;
    m_confirmation = HistoryDeleteConfirmation::open(this, m_entry, [feed, navigation](const HistoryEntry &entry) {
        // Its steps leave Back and Forward before the run goes.
        if (navigation)
            navigation->forgetHistoryEntry(entry.id);
        // Runs on by itself, past the card: the reload that follows removes the card.
        if (feed)
            feed->deleteEntry(entry.id);
    });
    // finished is emitted whether the dialog is accepted or rejected, so the waiting run is
    // cleared either way.
    connect(m_confirmation, &QDialog::finished, this, [this] { m_deleting.reset(); });
}

void HomeHistoryCard::contextMenuEvent(QContextMenuEvent *event) {
    event->accept();
    // Copied now, because the menu may open after the text has been read, when the event no longer
    // exists.
    const QPoint at = event->globalPos();
    const auto popup = [this, at](const HistoryEntry &entry) {
        QMenu *menu = createContextMenu(entry);
        // popup() returns at once, so the menu cannot be deleted here and deletes itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    };
    // Copying from a cut entry would give only the start of the output, so the menu waits for the
    // whole text. Other entries open it directly.
    if (m_entry.textCut && m_feed)
        startTask(this, m_feed->withWholeText(m_entry), popup);
    else
        popup(m_entry);
}

bool HomeHistoryCard::event(QEvent *event) {
    if (Environment::isChange(event))
        setFixedSize(kWidth, height(Environment::textSize(this)));
    else if (event->type() == QEvent::LanguageChange)
        retranslate();
    return Button::event(event);
}

} // namespace velmora
