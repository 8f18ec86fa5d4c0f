/*
 * Lays out cards in a sideways scrolling row and, when asked, animates them from one arrangement
 * to the next. setCards notes the old places, lets the layout compute the new ones, then disables
 * the layout while one animation from 0 to 1 calls move, which shifts the cards by hand. settle
 * ends that state and gives the cards back to the layout; setCards also runs it before a new
 * change, in case a movement was interrupted. An event filter keeps the row's height in step with
 * its contents.
 */
#include "workspace/homeshelf.h"

#include "ui/button.h"
#include "ui/scrollarea.h"
#include "ui/styledlabel.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmora {

HomeShelf::HomeShelf(QWidget *parent)
    : QWidget(parent), m_title(new StyledLabel(Typography::CardTitle)),
      m_seeAll(new Button(QString(), QString(), TextButtonStyle{})), m_content(new QWidget), m_scroll(new ScrollArea),
      m_titleRow(new QHBoxLayout), m_motion(new QVariantAnimation(this)) {
    m_motion->setStartValue(0.0);
    m_motion->setEndValue(1.0);
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { move(value.toReal()); });
    m_title->setHeading(true);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(12);
    m_titleRow->addWidget(m_title);
    m_titleRow->addStretch(1);
    m_titleRow->addWidget(m_seeAll);
    connect(m_seeAll, &QAbstractButton::clicked, this, &HomeShelf::seeAll);

    QScrollArea *scroll = m_scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The row scrolls sideways. Without a trackpad's gestures the bar is the way to the cards
    // past the edge, so it shows whenever they overflow.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->viewport()->setAutoFillBackground(false);
    m_row = new QHBoxLayout(m_content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);
    m_row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turned it on
    // The cards grow with the text size, and the row's width decides the bar: the row's height
    // follows both.
    m_content->installEventFilter(this);
    scroll->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(m_titleRow);
    layout->addWidget(scroll);
    retranslate();
}

void HomeShelf::setTitle(const QString &title) {
    m_title->setText(title);
}

void HomeShelf::setCards(const QList<QWidget *> &cards) {
    setCards(cards, {}, std::nullopt);
}

void HomeShelf::setCards(const QList<QWidget *> &cards, const QStringList &keys, std::optional<Animation> motion) {
    // Where the cards stand now, by key, before they go.
    QHash<QString, QPoint> before;
    // Places are read before settle puts the cards at rest, so a change during a movement starts
    // from where the cards are seen. A hidden shelf, or a call without a motion, leaves the table
    // empty.
    if (motion && isVisible()) {
        for (const QWidget *card : std::as_const(m_cards))
            before.insert(card->property("shelfKey").toString(), card->pos());
    }
    m_motion->stop();
    // Has to run while m_cards still names the old cards: it takes the fades off them, including
    // those that stay.
    settle();
    const QSet<QWidget *> kept(cards.cbegin(), cards.cend());
    for (QWidget *card : std::as_const(m_cards)) {
        m_row->removeWidget(card);
        if (kept.contains(card))
            continue;
        card->hide();
        card->deleteLater();
    }
    m_cards = cards;
    for (QWidget *card : cards) {
        // setParent hides the widget it moves, hence the show below.
        if (card->parentWidget() != m_content)
            card->setParent(m_content);
        m_row->addWidget(card, 0, Qt::AlignTop);
        card->show();
    }
    for (qsizetype i = 0; i < cards.size() && i < keys.size(); ++i)
        cards[i]->setProperty("shelfKey", keys[i]);
    fitRow();
    // Also the way out when the shelf was empty before: its first cards appear without a fade.
    if (before.isEmpty())
        return;
    // The row stands still while the cards travel from their old places to their new ones.
    m_row->activate();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QPoint at = cards[i]->pos();
        const auto from = before.constFind(keys.value(i));
        if (from != before.constEnd()) {
            // The offset leads from the new place back to the old. A card that stood at x 0 and
            // now rests at 212 gets -212, so move puts it at 0, then at 106 at half progress, then
            // at 212.
            m_moves.append({at, *from - at});
        } else {
            m_moves.append({at, QPoint()});
            auto *fade = new QGraphicsOpacityEffect(cards[i]);
            fade->setOpacity(0);
            cards[i]->setGraphicsEffect(fade);
        }
    }
    // An enabled layout would put the cards back at rest on its next pass. motion has a value
    // here, because before is filled only when it does.
    m_row->setEnabled(false);
    startReducibleAnimation(m_motion, motion, this);
}

void HomeShelf::move(qreal progress) {
    // m_moves runs parallel to m_cards; after settle it is empty, and a late value then moves
    // nothing.
    if (m_moves.size() != m_cards.size())
        return;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const auto &[at, offset] = m_moves[i];
        m_cards[i]->move(at + offset * (1 - progress));
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_cards[i]->graphicsEffect()))
            fade->setOpacity(progress);
    }
    if (progress >= 1)
        settle();
}

// The cards at rest: laid out by the row again and drawn without a fade.
void HomeShelf::settle() {
    if (m_moves.isEmpty())
        return;
    m_moves.clear();
    // Setting no effect also deletes the fade, which the card owned.
    for (QWidget *card : std::as_const(m_cards))
        card->setGraphicsEffect(nullptr);
    m_row->setEnabled(true);
    m_row->activate();
}

void HomeShelf::setRowInset(int inset) {
    m_titleRow->setContentsMargins(inset, 0, inset, 0);
    m_row->setContentsMargins(inset, 0, inset, 0);
}

void HomeShelf::fitRow() {
    const QSize shelf = m_content->sizeHint();
    const bool overflows = shelf.width() > m_scroll->width();
    // The bar takes its height from the viewport, so it is added: cards 120 tall with a bar of 14
    // need 134. The test looks at widths alone, so the height set here doesn't feed back into it.
    m_scroll->setFixedHeight(shelf.height() + (overflows ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0));
}

bool HomeShelf::eventFilter(QObject *watched, QEvent *event) {
    // A LayoutRequest comes when a card's size hint changes, a Resize when the shelf gets wider or
    // narrower.
    if ((watched == m_content && event->type() == QEvent::LayoutRequest) ||
        (watched == m_scroll && event->type() == QEvent::Resize))
        fitRow();
    return QWidget::eventFilter(watched, event);
}

void HomeShelf::retranslate() {
    m_seeAll->setText(QCoreApplication::translate("Workspace", "See all", "Opens Notes or History from a Home shelf"));
}

void HomeShelf::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
