#include "tools/proofread/suggestionspane.h"

#include "tools/proofread/phrasewrapped.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtext.h"
#include "ui/badge.h"
#include "ui/button.h"
#include "ui/buttonstyle.h"
#include "ui/environment.h"
#include "ui/namedcolors.h"
#include "ui/scrollarea.h"
#include "ui/styledlabel.h"
#include "ui/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace velmora {

namespace {

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\u0085' ||
           c == u'\u000B' || c == u'\u000C';
}

// A card's line. Its text is set once, so its height for a width never changes: kept, the pane's
// relayout after one card changed asks it of every card at no cost.
class CardLine : public QLabel {
public:
    int heightForWidth(int width) const override {
        for (const auto &[w, h] : m_heights)
            if (w == width)
                return h;
        const int height = QLabel::heightForWidth(width);
        m_heights[m_next] = {width, height};
        m_next = (m_next + 1) % int(m_heights.size());
        return height;
    }

protected:
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_heights.fill({-1, -1});
        QLabel::changeEvent(event);
    }

private:
    mutable std::array<std::pair<int, int>, 2> m_heights{{{-1, -1}, {-1, -1}}};
    mutable int m_next = 0;
};

// One card: the change line, and Accept and Ignore while it is the selected one.
class SuggestionCard : public QWidget {
public:
    SuggestionCard(ProofreadSession &session, const QUuid &id, const QString &html, bool selected,
                   QWidget *parent = nullptr)
        : QWidget(parent), m_session(session), m_id(id), m_html(html), m_selected(selected) {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(12);
        m_line = new CardLine;
        m_line->setTextFormat(Qt::RichText);
        m_line->setWordWrap(true);
        m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_line->setFont(fontFor(Typography::Body, Environment::textSize(parent)));
        m_line->setText(html);
        QPalette palette = m_line->palette();
        palette.setColor(QPalette::WindowText, Environment::color(this, ColorName::TextSecondary));
        m_line->setPalette(palette);
        // Three lines at most.
        m_line->setMaximumHeight(QFontMetrics(m_line->font()).lineSpacing() * 3 + 2);
        column->addWidget(m_line);
        if (selected) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *accept = new Button(ProofreadText::accept(), QString(), SmallButtonStyle{});
            auto *ignore = new Button(ProofreadText::ignore(), QString(), SmallButtonStyle{});
            accept->setObjectName(QStringLiteral("accept"));
            ignore->setObjectName(QStringLiteral("ignore"));
            const QUuid id = m_id;
            QObject::connect(accept, &QAbstractButton::clicked, this, [&session, id] { session.accept(id); });
            QObject::connect(ignore, &QAbstractButton::clicked, this, [&session, id] { session.ignore(id); });
            row->addWidget(accept);
            row->addWidget(ignore);
            row->addStretch(1);
            column->addLayout(row);
        }
        setAccessibleName(m_line->text());
    }

    const QUuid &id() const { return m_id; }
    // Whether the card already shows this line in this state, and can stay as it is.
    bool shows(const QString &html, bool selected) const { return html == m_html && selected == m_selected; }

protected:
    void paintEvent(QPaintEvent *) override {
        const bool hovered = underMouse();
        if (!m_selected && !hovered)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path,
                         Environment::color(this, m_selected ? ColorName::SurfaceSelection : ColorName::SurfaceHover));
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_session.setSelectedId(m_id);
    }
    bool event(QEvent *event) override {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }

private:
    ProofreadSession &m_session;
    QUuid m_id;
    QString m_html;
    bool m_selected;
    QLabel *m_line;
};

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
    if (loc < 0 || end < loc || end > text.size() || QStringView(text).sliced(loc, end - loc) != suggestion.original)
        return {};
    const qsizetype w = isJapanese ? 10 : 28;
    // The line's ends are looked for no further than they can change what is shown: a card is
    // made for every suggestion on each keystroke, and a paragraph may be thousands of characters.
    qsizetype ls = loc;
    const qsizetype lineStartBound = std::max<qsizetype>(0, loc - w - 1);
    while (ls > lineStartBound && !isLineBreak(text.at(ls - 1)))
        --ls;
    qsizetype le = end;
    // The last line the range touches, with its terminator.
    if (end == loc || !isLineBreak(text.at(end - 1))) {
        const qsizetype lineEndBound = std::min(text.size(), end + w + 2);
        while (le < lineEndBound && !isLineBreak(text.at(le)))
            ++le;
        if (le < lineEndBound)
            ++le;
    }
    const bool beforeCut = loc - w > ls;
    QString before = text.mid(std::max(ls, loc - w), loc - std::max(ls, loc - w));
    const qsizetype afterEnd = std::min(end + w, le);
    QString after = text.mid(end, afterEnd - end);
    while (!after.isEmpty() && isLineBreak(after.front()))
        after.remove(0, 1);
    while (!after.isEmpty() && isLineBreak(after.back()))
        after.chop(1);
    bool afterTrimmed = false;
    if (!isJapanese) {
        if (beforeCut && before.contains(u' '))
            before = before.mid(before.indexOf(u' ') + 1);
        if (end + w < le && after.contains(u' ')) {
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
        const qsizetype next = finder.toNextBoundary();
        const QString piece = text.mid(at, (next < 0 ? text.size() : next) - at);
        if (!piece.trimmed().isEmpty())
            return text;
        ++count;
        at = next < 0 ? text.size() : next;
    }
    return QString(count, u'\u2423');
}

QString SuggestionChange::html(const ProofreadSuggestion &suggestion, const QString &text, bool isJapanese,
                               const QString &primary, const QString &tertiary) {
    const Context c = context(suggestion, text, isJapanese);
    QString line = c.before.toHtmlEscaped();
    if (!suggestion.original.isEmpty())
        line +=
            QStringLiteral("<s style=\"color:%1\">%2</s>").arg(tertiary, visible(suggestion.original).toHtmlEscaped());
    if (!suggestion.original.isEmpty() && !suggestion.replacement.isEmpty())
        line += QChar(0x2002);
    if (!suggestion.replacement.isEmpty())
        line += QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>")
                    .arg(primary, visible(suggestion.replacement).toHtmlEscaped());
    line += c.after.toHtmlEscaped();
    return line;
}

// MARK: - The pane

SuggestionsPane::SuggestionsPane(ProofreadSession &session, QWidget *parent)
    : WorkspacePane(paneTitle(), new QStackedWidget, {}, parent), m_session(session) {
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

    m_scroll = new ScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    auto *listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(8, 8, 8, 8);
    listColumn->setSpacing(4);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(4);
    listColumn->addLayout(m_cards);
    m_footer = new StyledLabel(QString(), Typography::Body);
    m_footer->setColor(ColorName::TextSecondary);
    m_footer->setWordWrap(true);
    // Inset as the cards' lines are; the margins go with the footer while it is hidden.
    auto *footerBox = new QVBoxLayout;
    footerBox->setContentsMargins(12, 12, 12, 12);
    footerBox->addWidget(m_footer);
    listColumn->addLayout(footerBox);
    listColumn->addStretch(1);
    m_scroll->setWidget(m_list);

    m_stack->addWidget(m_messageBox);
    m_stack->addWidget(m_scroll);

    for (auto signal :
         {&ProofreadSession::suggestionsChanged, &ProofreadSession::selectedIdChanged, &ProofreadSession::phaseChanged,
          &ProofreadSession::checkEndChanged, &ProofreadSession::languageChanged, &ProofreadSession::foundCountChanged})
        connect(&session, signal, this, &SuggestionsPane::refresh);
    connect(&session, &ProofreadSession::selectedIdChanged, this, &SuggestionsPane::scrollToSelection);
    refresh();
}

SuggestionsPane::Message SuggestionsPane::message(const ProofreadSession &session) {
    if (session.checkedNothing())
        return {QStringLiteral("text.badge.checkmark"), ProofreadText::nothingToCheck(),
                ProofreadText::nothingToCheckDetail()};
    if (session.isClean())
        return {QStringLiteral("checkmark"), ProofreadText::noMistakes(), ProofreadText::checkAgainAnytime()};
    if (session.checkEnd() == ProofreadCheckEnd::Stopped)
        return {QStringLiteral("stop"), ProofreadText::stoppedEarly(), std::nullopt};
    if (session.checkEnd() == ProofreadCheckEnd::Partial)
        return {QStringLiteral("exclamationmark.triangle"), ProofreadText::partsFailed(),
                ProofreadText::checkAgainToRetry()};
    if (session.phase() == ProofreadSession::Phase::Done)
        return {QStringLiteral("checkmark"), ProofreadText::allReviewed(), std::nullopt};
    return {QStringLiteral("text.badge.checkmark"), ProofreadText::emptySuggestions(), ProofreadText::whatItDoes()};
}

QStringList SuggestionsPane::notes(const ProofreadSession &session) {
    QStringList notes;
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

int SuggestionsPane::cardCount() const {
    return m_cards->count();
}

QWidget *SuggestionsPane::card(int index) const {
    QLayoutItem *item = m_cards->itemAt(index);
    return item ? item->widget() : nullptr;
}

void SuggestionsPane::refresh() {
    m_label->setText(ProofreadText::suggestionsLabel());
    setNotes(notes(m_session));
    const qsizetype open = m_session.suggestions().size();
    setCount(open == 0 ? std::nullopt : std::optional<QString>(ProofreadText::suggestionCount(open)));
    const bool empty = open == 0 && m_session.phase() != ProofreadSession::Phase::Checking;
    m_message = message(m_session);
    if (empty) {
        m_icon->setSymbol(m_message.symbol);
        m_title->setText(phraseWrapped(m_message.title));
        m_detail->setText(m_message.detail ? phraseWrapped(*m_message.detail) : QString());
        m_detail->setVisible(m_message.detail.has_value());
        m_stack->setCurrentWidget(m_messageBox);
    } else {
        m_stack->setCurrentWidget(m_scroll);
    }
    updateCards();
    const std::optional<ProofreadCheckEnd> end = m_session.checkEnd();
    const QString footer = end == ProofreadCheckEnd::Stopped   ? ProofreadText::stoppedEarly()
                           : end == ProofreadCheckEnd::Partial ? ProofreadText::partsFailedLine()
                                                               : QString();
    m_footer->setText(phraseWrapped(footer));
    m_footer->setVisible(!footer.isEmpty() && open > 0);
}

void SuggestionsPane::rebuildCards() {
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    updateCards();
}

void SuggestionsPane::updateCards() {
    // Typing moves every suggestion after the caret but changes the line of few: a card whose
    // line and state are unchanged stays, so a keystroke does not build a hundred labels anew.
    const bool japanese = m_session.language() == ProofreadLanguage::Japanese;
    const QString primary = Environment::color(this, ColorName::TextPrimary).name();
    const QString tertiary = Environment::color(this, ColorName::TextTertiary).name();
    const QString &text = m_session.text();
    const QList<ProofreadSuggestion> &suggestions = m_session.suggestions();
    QHash<QUuid, SuggestionCard *> shown;
    for (int i = 0; i < m_cards->count(); ++i)
        if (auto *card = static_cast<SuggestionCard *>(m_cards->itemAt(i)->widget()))
            shown.insert(card->id(), card);
    QList<SuggestionCard *> wanted;
    wanted.reserve(suggestions.size());
    for (const ProofreadSuggestion &s : suggestions) {
        const QString html = SuggestionChange::html(s, text, japanese, primary, tertiary);
        const bool selected = m_session.selectedId() == s.id;
        SuggestionCard *card = shown.take(s.id);
        if (card && !card->shows(html, selected)) {
            m_cards->removeWidget(card);
            delete card;
            card = nullptr;
        }
        if (!card) {
            card = new SuggestionCard(m_session, s.id, html, selected, m_list);
            card->setProperty("suggestionId", s.id);
        }
        wanted.append(card);
    }
    for (SuggestionCard *card : std::as_const(shown)) {
        m_cards->removeWidget(card);
        delete card;
    }
    // Put the cards in the suggestions' order, touching the layout only where it differs.
    for (int i = 0; i < wanted.size(); ++i) {
        QLayoutItem *item = m_cards->itemAt(i);
        if (item && item->widget() == wanted.at(i))
            continue;
        m_cards->removeWidget(wanted.at(i));
        m_cards->insertWidget(i, wanted.at(i));
    }
}

void SuggestionsPane::scrollToSelection() {
    const std::optional<QUuid> id = m_session.selectedId();
    if (!id)
        return;
    for (int i = 0; i < m_cards->count(); ++i) {
        QWidget *card = m_cards->itemAt(i)->widget();
        if (card && card->property("suggestionId").toUuid() == *id) {
            m_scroll->ensureWidgetVisible(card, 0, 0);
            return;
        }
    }
}

void SuggestionsPane::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        refresh();
    WorkspacePane::changeEvent(event);
}

bool SuggestionsPane::event(QEvent *event) {
    const bool handled = WorkspacePane::event(event);
    if (Environment::isChange(event) && m_stack)
        rebuildCards();
    return handled;
}

} // namespace velmora
