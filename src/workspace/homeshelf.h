#pragma once

#include "ui/animation.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace velmora {

class Button;
class StyledLabel;

// A titled row of cards that scrolls sideways, with "See all" at the end of the title line: the
// Home page's recent notes and History, and a tool page's Recent section. The shelf shows
// whatever cards it is given; its owner leaves it out when there are none.
class HomeShelf : public QWidget {
    Q_OBJECT
public:
    explicit HomeShelf(QWidget *parent = nullptr);

    StyledLabel *title() const { return m_title; }
    Button *seeAllButton() const { return m_seeAll; }
    // The row of cards, as tall as its tallest card and, while the cards overflow it, its bar.
    QScrollArea *row() const { return m_scroll; }
    // The widget the cards are children of.
    QWidget *rowContent() const { return m_content; }

    void setTitle(const QString &title);
    // Puts these cards on the row in this order (new ones made as children of rowContent()); the
    // shelf owns them. A card already on the shelf is kept, in its new place; the others go.
    void setCards(const QList<QWidget *> &cards);
    // The same, moving the row with the given timing: a card whose key was on the shelf slides
    // from where that card stood and a new one fades in. At once with Reduce Motion on.
    void setCards(const QList<QWidget *> &cards, const QStringList &keys, std::optional<Animation> motion);
    // The row's movement; stopped when the last change was not animated.
    QVariantAnimation *motion() const { return m_motion; }
    const QList<QWidget *> &cards() const { return m_cards; }
    // Pads the row's cards on both sides, and pulls the row out by as much, so on a page with
    // margins the first card lines up with the text while the row scrolls edge to edge.
    void setRowInset(int inset);

signals:
    void seeAll();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();
    void fitRow();
    void move(qreal progress);
    void settle();

    StyledLabel *m_title;
    Button *m_seeAll;
    QWidget *m_content;
    QScrollArea *m_scroll;
    QHBoxLayout *m_titleRow;
    QHBoxLayout *m_row;
    QList<QWidget *> m_cards;
    QVariantAnimation *m_motion;
    // While the row moves: each card's place at rest and how far from it the card starts.
    QList<std::pair<QPoint, QPoint>> m_moves;
};

} // namespace velmora
