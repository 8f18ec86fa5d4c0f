#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;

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
    // Replaces the cards with new ones (made as children of rowContent()); the shelf owns them.
    void setCards(const QList<QWidget *> &cards);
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

    StyledLabel *m_title;
    Button *m_seeAll;
    QWidget *m_content;
    QScrollArea *m_scroll;
    QHBoxLayout *m_titleRow;
    QHBoxLayout *m_row;
    QList<QWidget *> m_cards;
};

} // namespace velmora
