/*
 * Shows the session's open suggestions as a list of cards, or a message when there are none, and
 * sends clicks back to the session. The session's signals lead to refresh, which sets the texts,
 * picks the page and ends in updateList; that rebuilds the items, lays them out, then follows the
 * selection and moves the one Accept and Ignore row onto the selected card. While updateList runs,
 * m_following is set, so selection changes it makes itself aren't sent back to the session. The
 * change line is built from the suggestion and a short stretch of text around it.
 */
#include "tools/proofread/suggestionspane.h"

#include "tools/proofread/phrasewrapped.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtext.h"
#include "tools/proofread/suggestiondelegate.h"
#include "ui/badge.h"
#include "ui/button.h"
#include "ui/buttonstyle.h"
#include "ui/environment.h"
#include "ui/namedcolors.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"
#include "ui/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\u0085' ||
           c == u'\u000B' || c == u'\u000C';
}

// The list's one section: it has no heading to show.
const QString kSection = QStringLiteral("suggestions");

QString idString(const QUuid &id) {
    return id.toString(QUuid::WithoutBraces);
}

StyledLabel *paneTitle() {
    auto *label = new StyledLabel(QString(), Typography::BodyEmphasis);
    label->setObjectName(QStringLiteral("suggestionsTitle"));
    return label;
}

} // namespace

// MARK: - The change line

SuggestionChange::Context SuggestionChange::context(const ProofreadSuggestion &suggestion, const QString &text,
                                                    bool isJapanese) {
    const qsizetype loc = suggestion.range.start;
    const qsizetype end = suggestion.range.end;
    // A suggestion whose range no longer holds its original text gets no surroundings, so its line
    // shows just the original and the replacement. The bounds are tested first because sliced
    // needs a valid range.
    if (loc < 0 || end < loc || end > text.size() || QStringView(text).sliced(loc, end - loc) != suggestion.original)
        return {};
    // The number of characters shown on each side of the change, before trimming to whole words.
    const qsizetype w = isJapanese ? 10 : 28;
    // The line's ends are looked for no further than they can change what is shown: a card is
    // made for every suggestion on each keystroke, and a paragraph may be thousands of characters.
    qsizetype ls = loc;
    // One character past the window is enough to tell whether the line goes on. With loc 100 and w
    // 28 the bound is 71: without a break ls reaches 71, and 72 > 71 means cut; a break at 71
    // stops ls at 72, and nothing is cut.
    const qsizetype lineStartBound = std::max<qsizetype>(0, loc - w - 1);
    while (ls > lineStartBound && !isLineBreak(text.at(ls - 1)))
        --ls;
    qsizetype le = end;
    // The last line the range touches, with its terminator.
    if (end == loc || !isLineBreak(text.at(end - 1))) {
        // Two past the window: one for a terminator, one to show that text goes on. With end 100
        // and w 28 in a longer text, a break at 128 gives le 129 and no ellipsis, since 128 < 128
        // is false; no break by then gives le 130, and 128 < 129 adds one.
        const qsizetype lineEndBound = std::min(text.size(), end + w + 2);
        while (le < lineEndBound && !isLineBreak(text.at(le)))
            ++le;
        // From here le lies after the terminator, which is why the ellipsis test below compares
        // with le - 1.
        if (le < lineEndBound)
            ++le;
    }
    const bool beforeCut = loc - w > ls;
    QString before = text.mid(std::max(ls, loc - w), loc - std::max(ls, loc - w));
    const qsizetype afterEnd = std::min(end + w, le);
    QString after = text.mid(end, afterEnd - end);
    // Breaks at either end of the text after the change are dropped, so they can't add empty lines
    // to the card.
    while (!after.isEmpty() && isLineBreak(after.front()))
        after.remove(0, 1);
    while (!after.isEmpty() && isLineBreak(after.back()))
        after.chop(1);
    bool afterTrimmed = false;
    if (!isJapanese) {
        // A cut window may start inside a word, so everything up to its first space goes: "ick
        // brown fox " becomes "brown fox ". Japanese isn't trimmed this way, as its words aren't
        // parted by spaces.
        if (beforeCut && before.contains(u' '))
            before = before.mid(before.indexOf(u' ') + 1);
        if (end + w < le && after.contains(u' ')) {
            // The same at the other end: " jumps ov" is cut at its last space to " jumps", and the
            // dropped "ov" calls for an ellipsis. If only white space is dropped, the trim asks
            // for none.
            const qsizetype kept = after.lastIndexOf(u' ');
            // What the trim drops is text left out too, and is marked like it.
            afterTrimmed = !after.mid(kept).trimmed().isEmpty();
            after = after.left(kept);
        }
    }
    if (beforeCut)
        before.prepend(u'\u2026');
    if (afterEnd < le - 1 || afterTrimmed)
        after.append(u'\u2026');
    return Context{before, after};
}

// Makes a change of nothing but white space visible on the card, where it would otherwise look
// like no change.
QString SuggestionChange::visible(const QString &text) {
    // Anything but white space shows as it is; only a run of white space needs its characters
    // (whole graphemes) counted.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); }))
        return text;
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        // toNextBoundary gives -1 when there is no further boundary; the rest of the text is then
        // taken as the last piece, so the loop ends.
        const qsizetype next = finder.toNextBoundary();
        const QString piece = text.mid(at, (next < 0 ? text.size() : next) - at);
        if (!piece.trimmed().isEmpty())
            return text;
        ++count;
        at = next < 0 ? text.size() : next;
    }
    // Two spaces give two marks; a carriage return with its line feed is one grapheme and gives
    // one.
    return QString(count, u'\u2423');
}

QString SuggestionChange::html(const ProofreadSuggestion &suggestion, const QString &text, bool isJapanese,
                               const QString &primary, const QString &tertiary) {
    const Context c = context(suggestion, text, isJapanese);
    // Each piece of the user's text is escaped before it joins the markup, so a "<" in it shows as
    // a character and isn't read as a tag.
    QString line = c.before.toHtmlEscaped();
    // Both arguments go in with one arg call, so a "%1" or "%2" within the text itself isn't
    // replaced. A pure insertion has no original and gets no struck-out part.
    if (!suggestion.original.isEmpty())
        line +=
            QStringLiteral("<s style=\"color:%1\">%2</s>").arg(tertiary, visible(suggestion.original).toHtmlEscaped());
    // The wide space parts old from new, so it is needed only when both are there.
    if (!suggestion.original.isEmpty() && !suggestion.replacement.isEmpty())
        line += QChar(0x2002);
    if (!suggestion.replacement.isEmpty())
        line += QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>")
                    .arg(primary, visible(suggestion.replacement).toHtmlEscaped());
    line += c.after.toHtmlEscaped();
    return line;
}

// The same line without markup, used as the item's title. It takes its pieces in the order html
// does, so a change to one belongs in the other too.
QString SuggestionChange::plain(const ProofreadSuggestion &suggestion, const QString &text, bool isJapanese) {
    const Context c = context(suggestion, text, isJapanese);
    QString line = c.before + visible(suggestion.original);
    if (!suggestion.original.isEmpty() && !suggestion.replacement.isEmpty())
        line += QChar(0x2002);
    return line + visible(suggestion.replacement) + c.after;
}

// MARK: - The pane

SuggestionsPane::SuggestionsPane(ProofreadSession &session, QWidget *parent)
    : WorkspacePane(paneTitle(), new QStackedWidget, {}, parent), m_session(session) {
    // The title label was made in the call to the base constructor, before this class had members
    // to keep it in, so it is found again by its object name.
    m_label = findChild<StyledLabel *>(QStringLiteral("suggestionsTitle"));
    m_stack = static_cast<QStackedWidget *>(body());

    m_messageBox = new QWidget;
    auto *center = new QVBoxLayout(m_messageBox);
    center->setContentsMargins(32, 32, 32, 32);
    center->setSpacing(16);
    center->addStretch(1);
    m_icon = new EmptyStateIcon(QStringLiteral("text.badge.checkmark"));
    center->addWidget(m_icon, 0, Qt::AlignHCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new StyledLabel(QString(), Typography::CardTitle);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_detail = new StyledLabel(QString(), Typography::Body);
    m_detail->setColor(ColorName::TextSecondary);
    m_detail->setWordWrap(true);
    m_detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    center->addLayout(texts);
    center->addStretch(1);

    m_listPage = new QWidget;
    auto *listColumn = new QVBoxLayout(m_listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_model = new SectionedListModel(this);
    m_list = new SectionedListView;
    m_list->setListModel(m_model);
    m_delegate = new SuggestionDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    // The cards' margins, so the gaps between them take neither clicks nor hover.
    ListRowStyle style;
    style.outer = {SuggestionDelegate::kInset, 0, SuggestionDelegate::kInset, SuggestionDelegate::kGap};
    m_list->setRowStyle(style);
    // Each card's line wraps to the list's width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    listColumn->addWidget(m_list, 1);
    m_footer = new StyledLabel(QString(), Typography::Body);
    m_footer->setObjectName(QStringLiteral("suggestionsFooter"));
    m_footer->setColor(ColorName::TextSecondary);
    m_footer->setWordWrap(true);
    // Inset as the cards' lines are; the margins go with the footer while it is hidden.
    auto *footerBox = new QVBoxLayout;
    const int inset = SuggestionDelegate::kInset + SuggestionDelegate::kPadding;
    footerBox->setContentsMargins(inset, SuggestionDelegate::kPadding, inset, inset);
    footerBox->addWidget(m_footer);
    listColumn->addLayout(footerBox);
    listColumn->addStretch(0);

    // Accept and Ignore, moved onto the selected card.
    m_actions = new QWidget(m_list->viewport());
    m_actions->setObjectName(QStringLiteral("suggestionActions"));
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_accept = new Button(ProofreadText::accept(), QString(), SmallButtonStyle{});
    m_ignore = new Button(ProofreadText::ignore(), QString(), SmallButtonStyle{});
    m_accept->setObjectName(QStringLiteral("accept"));
    m_ignore->setObjectName(QStringLiteral("ignore"));
    connect(m_accept, &QAbstractButton::clicked, this, [this] {
        // The suggestion is looked up at the click and not captured, as the same buttons serve
        // whichever card is selected.
        if (const std::optional<QUuid> id = actionsFor())
            m_session.accept(*id);
    });
    connect(m_ignore, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<QUuid> id = actionsFor())
            m_session.ignore(*id);
    });
    row->addWidget(m_accept);
    row->addWidget(m_ignore);
    row->addStretch(1);
    m_actions->hide();
    // The buttons grow with the text size after the pane has heard of it: the selected card
    // follows their height.
    m_actions->installEventFilter(this);
    // The cards' heights follow the list's width.
    m_list->viewport()->installEventFilter(this);

    // Only a choice made in the list reaches the session. Without the m_following test,
    // updateList's own selection changes would be sent back while it is still working; an empty id
    // means there is no card to select.
    connect(m_list, &SectionedListView::currentIdChanged, this, [this](const QString &id) {
        if (!m_following && !id.isEmpty())
            m_session.setSelectedId(QUuid(id));
    });

    m_stack->addWidget(m_messageBox);
    m_stack->addWidget(m_listPage);

    for (auto signal :
         {&ProofreadSession::suggestionsChanged, &ProofreadSession::selectedIdChanged, &ProofreadSession::phaseChanged,
          &ProofreadSession::checkEndChanged, &ProofreadSession::languageChanged, &ProofreadSession::foundCountChanged})
        connect(&session, signal, this, &SuggestionsPane::refresh);
    // Connected after refresh, and slots run in the order of connection, so the cards are already
    // laid out for the new selection when the list scrolls to it.
    connect(&session, &ProofreadSession::selectedIdChanged, this, &SuggestionsPane::scrollToSelection);
    // Fills in the title, the message and the list, which are empty until the first refresh.
    refresh();
}

// The first case that fits wins, so the order matters: a partial check with any part too long gets
// the advice to split, even if other parts failed for another reason, and Done counts as all
// reviewed only after the stopped and partial ends are ruled out.
SuggestionsPane::Message SuggestionsPane::message(const ProofreadSession &session) {
    if (session.checkedNothing())
        return {QStringLiteral("text.badge.checkmark"), ProofreadText::nothingToCheck(),
                ProofreadText::nothingToCheckDetail()};
    if (session.isClean())
        return {QStringLiteral("checkmark"), ProofreadText::noMistakes(), ProofreadText::checkAgainAnytime()};
    if (session.checkEnd() == ProofreadCheckEnd::Stopped)
        return {QStringLiteral("stop"), ProofreadText::stoppedEarly(), std::nullopt};
    if (session.checkEnd() == ProofreadCheckEnd::Partial && session.tally().tooLong > 0)
        return {QStringLiteral("exclamationmark.triangle"), ProofreadText::partsTooLong(),
                ProofreadText::splitToRetry()};
    if (session.checkEnd() == ProofreadCheckEnd::Partial)
        return {QStringLiteral("exclamationmark.triangle"), ProofreadText::partsFailed(),
                ProofreadText::checkAgainToRetry()};
    if (session.phase() == ProofreadSession::Phase::Done)
        return {QStringLiteral("checkmark"), ProofreadText::allReviewed(), std::nullopt};
    return {QStringLiteral("text.badge.checkmark"), ProofreadText::emptySuggestions(), ProofreadText::whatItDoes()};
}

QStringList SuggestionsPane::notes(const ProofreadSession &session) {
    QStringList notes;
    // Both notes can show at once: a check may still run when the language is known.
    if (session.phase() == ProofreadSession::Phase::Checking)
        notes.append(ProofreadText::checking());
    if (session.language())
        notes.append(*session.language() == ProofreadLanguage::Japanese ? QStringLiteral("日本語")
                                                                        : QStringLiteral("English"));
    return notes;
}

bool SuggestionsPane::showsMessage() const {
    return m_stack->currentWidget() == m_messageBox;
}

int SuggestionsPane::suggestionCount() const {
    return m_model->itemCount();
}

QUuid SuggestionsPane::suggestionId(int index) const {
    return QUuid(m_model->idAt(index));
}

// The result is in the coordinates of the list's viewport, and a null rectangle when no row has
// the id.
QRect SuggestionsPane::cardRect(const QUuid &id) const {
    const int row = m_model->rowOf(idString(id));
    if (row < 0)
        return {};
    return SuggestionDelegate::cardRect(m_list->visualRect(m_model->index(row)));
}

// Gives an id only while the buttons really sit on the remembered card, so a click can't act on a
// row that has gone or has let go of them.
std::optional<QUuid> SuggestionsPane::actionsFor() const {
    if (!m_actionsAt.isValid() || m_list->indexWidget(m_actionsAt) != m_actions)
        return std::nullopt;
    return QUuid(m_actionsAt.data(SectionedListModel::IdRole).toString());
}

void SuggestionsPane::refresh() {
    // The fixed texts are set again each time as well, which is how a change of language reaches
    // them.
    m_label->setText(ProofreadText::suggestionsLabel());
    m_list->setAccessibleName(ProofreadText::suggestionsLabel());
    m_accept->setText(ProofreadText::accept());
    m_ignore->setText(ProofreadText::ignore());
    setNotes(notes(m_session));
    const qsizetype open = m_session.suggestions().size();
    setCount(open == 0 ? std::nullopt : std::optional<QString>(ProofreadText::suggestionCount(open)));
    // During a check the list page stays up even with no cards yet, so the message appears only
    // once the check is over or before one starts.
    const bool empty = open == 0 && m_session.phase() != ProofreadSession::Phase::Checking;
    m_message = message(m_session);
    if (empty) {
        m_icon->setSymbol(m_message.symbol);
        m_title->setText(phraseWrapped(m_message.title));
        m_detail->setText(m_message.detail ? phraseWrapped(*m_message.detail) : QString());
        m_detail->setVisible(m_message.detail.has_value());
        m_stack->setCurrentWidget(m_messageBox);
    } else {
        m_stack->setCurrentWidget(m_listPage);
    }
    const std::optional<ProofreadCheckEnd> end = m_session.checkEnd();
    const bool tooLong = m_session.tally().tooLong > 0;
    // Too long is tested before the general partial case, as in message, so the footer and the
    // message give the same reason.
    const QString footer = end == ProofreadCheckEnd::Stopped              ? ProofreadText::stoppedEarly()
                           : end == ProofreadCheckEnd::Partial && tooLong ? ProofreadText::partsTooLongLine()
                           : end == ProofreadCheckEnd::Partial            ? ProofreadText::partsFailedLine()
                                                                          : QString();
    m_footer->setText(phraseWrapped(footer));
    // With no open suggestions the message page already tells how the check ended, so the footer
    // shows only below cards.
    m_footer->setVisible(!footer.isEmpty() && open > 0);
    // Comes after the footer is shown or hidden, because fitList, called from there, depends on
    // it.
    updateList();
}

void SuggestionsPane::updateList() {
    // With no language known this is false, and the lines use the wider window and whole words.
    const bool japanese = m_session.language() == ProofreadLanguage::Japanese;
    // The colours are written into each line's HTML, so new colours show only after the items are
    // built again; event does that when the environment changes.
    const QString primary = Environment::color(this, ColorName::TextPrimary).name();
    const QString tertiary = Environment::color(this, ColorName::TextTertiary).name();
    const QString &text = m_session.text();
    const QList<ProofreadSuggestion> &suggestions = m_session.suggestions();
    const std::optional<QUuid> selected = m_session.selectedId();
    QList<ListItem> items;
    items.reserve(suggestions.size());
    for (const ProofreadSuggestion &s : suggestions) {
        ListItem item;
        item.id = idString(s.id);
        item.section = kSection;
        item.title = SuggestionChange::plain(s, text, japanese);
        item.subtitle = SuggestionChange::html(s, text, japanese, primary, tertiary);
        // The delegate reads this as "selected" and leaves room for the buttons; it comes from the
        // session, not from the list's own selection.
        item.payload = selected == s.id;
        items.append(std::move(item));
    }

    // Stays set until the end, so neither the selection signals nor a layout request of the
    // buttons can start another update from within this one.
    m_following = true;
    // One suggestion gone (accepted, ignored, typed over) is taken out alone, so the cards around
    // it stay where they stand; the same suggestions keep their rows and only change their lines.
    const int before = m_model->itemCount();
    // With rows a, b, c and items a, c, the first loop stops at 1, c matches row item 2, and b is
    // removed. If the last one is missing, the first loop runs to the end and the last item goes.
    // Any other difference is left to setItems.
    if (items.size() == before - 1) {
        int gone = 0;
        while (gone < items.size() && items.at(gone).id == m_model->idAt(gone))
            ++gone;
        bool rest = true;
        for (int i = gone; rest && i < items.size(); ++i)
            rest = items.at(i).id == m_model->idAt(i + 1);
        if (rest)
            m_model->removeItem(m_model->idAt(gone));
    }
    // Runs after a single removal too, as the remaining cards may have new lines or a new selected
    // state.
    m_model->setItems(std::move(items));
    // A card's height follows its line and whether it carries the buttons.
    m_delegate->setActionsHeight(m_actions->sizeHint().height());
    m_list->doItemsLayout();
    followSelection();
    placeActions();
    fitList();
    m_following = false;
}

void SuggestionsPane::followSelection() {
    QItemSelectionModel *selection = m_list->selectionModel();
    const std::optional<QUuid> id = m_session.selectedId();
    const int row = id ? m_model->rowOf(idString(*id)) : -1;
    // No selection, or one with no card, clears the list's selection, but only if there is
    // something to clear.
    if (row < 0) {
        if (selection->hasSelection() || selection->currentIndex().isValid())
            selection->clear();
        return;
    }
    const QModelIndex target = m_model->index(row);
    // Set only when it differs, so an update that leaves the selection alone doesn't make the list
    // announce it again.
    if (target != selection->currentIndex() || !selection->isSelected(target))
        selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

void SuggestionsPane::placeActions() {
    QModelIndex at;
    if (const std::optional<QUuid> id = m_session.selectedId()) {
        const int row = m_model->rowOf(idString(*id));
        if (row >= 0)
            at = m_model->index(row);
    }
    // The card the buttons leave lets go of them as of an editor (the delegate only hides
    // them): taking an index widget away by setting none deletes it later, and the pane would
    // be left with freed buttons.
    if (m_actionsAt.isValid() && m_actionsAt != at && m_list->indexWidget(m_actionsAt) == m_actions)
        m_list->closePersistentEditor(m_actionsAt);
    m_actionsAt = at;
    if (!at.isValid()) {
        m_actions->hide();
        return;
    }
    // If the card already holds the buttons, they are only placed anew below, as its line may have
    // changed height.
    if (m_list->indexWidget(at) != m_actions)
        m_list->setIndexWidget(at, m_actions);
    QStyleOptionViewItem option;
    // The rectangle is enough, as updateEditorGeometry reads nothing else from the option.
    option.rect = m_list->visualRect(at);
    m_delegate->updateEditorGeometry(m_actions, option, at);
    m_actions->show();
}

void SuggestionsPane::fitList() {
    // Without a footer the list may take the whole pane, so a limit left from an earlier call must
    // be lifted.
    if (m_footer->isHidden()) {
        m_list->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    int height = 0;
    // With the footer shown, the list is no taller than its rows, so the footer follows the last
    // card. A heading of 8, a selected card's row of 104 and another of 68 limit it to 180.
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += m_list->sizeHintForRow(row);
    m_list->setMaximumHeight(std::max(height, 1));
}

void SuggestionsPane::scrollToSelection() {
    const std::optional<QUuid> id = m_session.selectedId();
    const int row = id ? m_model->rowOf(idString(*id)) : -1;
    if (row >= 0)
        m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

bool SuggestionsPane::eventFilter(QObject *watched, QEvent *event) {
    // The height is compared so that layout requests which leave it as it was, such as one for a
    // new button text, don't rebuild every card.
    if (watched == m_actions && event->type() == QEvent::LayoutRequest &&
        m_actions->sizeHint().height() != m_delegate->actionsHeight() && !m_following)
        updateList();
    // A new width wraps the lines differently and so changes the sum of the row heights.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitList();
    return WorkspacePane::eventFilter(watched, event);
}

void SuggestionsPane::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        refresh();
    WorkspacePane::changeEvent(event);
}

bool SuggestionsPane::event(QEvent *event) {
    const bool handled = WorkspacePane::event(event);
    // Done after the base class has handled the event; the card heights depend on the text size as
    // the lines do on the colours, so the whole list is updated.
    if (Environment::isChange(event) && m_stack)
        updateList();
    return handled;
}

} // namespace velmora
