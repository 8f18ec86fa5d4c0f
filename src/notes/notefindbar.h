#pragma once
// The note editor's find bar (Ctrl+F): a field above the text that finds as the user types,
// regardless of case, marks the matches the view shows and steps through them (Return and Ctrl+G
// forward, Shift+Return and Ctrl+Shift+G back, wrapping at either end). Closing it (Escape or
// Done) selects the current match in the editor and gives the editor the focus. Marking a match
// changes no character and no format of the note, so it is never an undo step. A long note is
// searched a slice per turn of the event loop, the part on screen first, so each key is answered
// at once and the count fills in as the slices come.
#include "text/textrange.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace velmora {

class Button;
class ColumnTextView;
class SearchField;
class StyledLabel;

class NoteFindBar : public QWidget {
    Q_OBJECT
public:
    explicit NoteFindBar(ColumnTextView &editor, QWidget *parent = nullptr);
    ~NoteFindBar() override;

    // Shows the bar with the field focused: a selection of one line becomes the text to find.
    void open();
    // Hides the bar, selects the current match in the editor and focuses it.
    void close();
    void findNext();
    void findPrevious();
    // Finds again after the note's text changed or another note was loaded.
    void refresh();
    // Ctrl+G in the editor: selects the match after the selection (before it, backwards),
    // wrapping, whether the bar shows or not.
    void findAgain(bool backwards);

    void setFindText(const QString &text);
    // The characters searched in one turn of the event loop, besides the part on screen.
    static constexpr qsizetype kSlice = 65536;
    // The matches found so far, in order: every one, once isSearching() is false.
    const QList<TextRange> &matches() const { return m_matches; }
    // The match shown, once the matches before it are found.
    std::optional<qsizetype> current() const;
    // Slices of the note are still to be searched.
    bool isSearching() const { return m_searching; }
    // Up to where the note has been searched (every match starting before it is in matches()).
    qsizetype searchedUpTo() const { return m_searchedUpTo; }
    // "2 of 5" (the second number grows while searching), "Not found", or nothing while the field
    // is empty or the match shown is not counted yet.
    QString countText() const;

    SearchField *field() const { return m_field; }
    Button *previousButton() const { return m_previous; }
    Button *nextButton() const { return m_next; }
    Button *doneButton() const { return m_done; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Finds the matches, those on screen and a first slice now, the rest on later turns; the
    // current one is the first at or after from.
    void search(qsizetype from);
    // Searches the next slice of the note.
    void searchSlice();
    // Searches the rest of the note now.
    void searchWhole();
    // The matches from `from` up to `to` (those starting before it), with the greedy order of a
    // search from the start when `from` is where that search stands.
    QList<TextRange> matchesIn(qsizetype from, qsizetype to) const;
    // The current match's place among those found, once found.
    void settleCurrent();
    void step(int by);
    void selectCurrent();
    // Marks the matches the view shows, with the count and the buttons.
    void mark();
    // Scrolls the current match into view without moving the caret.
    void reveal();
    void retranslate();

    ColumnTextView &m_editor;
    SearchField *m_field;
    StyledLabel *m_count;
    Button *m_previous;
    Button *m_next;
    Button *m_done;
    QString m_text;   // what is searched: the note's text when the search began
    QString m_needle; // what is looked for
    QList<TextRange> m_matches;
    qsizetype m_searchedUpTo = 0;
    bool m_searching = false;
    quint64 m_generation = 0; // of the search under way: a slice of an older one does nothing
    qsizetype m_from = 0;     // the current match is the first at or after it
    // The current match, by where it starts: known from the part on screen before it is counted.
    std::optional<qsizetype> m_currentStart;
    std::optional<qsizetype> m_current;
    int m_pendingSteps = 0; // steps asked for before the note was searched far enough
};

} // namespace velmora
