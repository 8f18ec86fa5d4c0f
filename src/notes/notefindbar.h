#pragma once
// The note editor's find bar (Ctrl+F): a field above the text that finds as the user types,
// regardless of case, marks every match and steps through them (Return and Ctrl+G forward,
// Shift+Return and Ctrl+Shift+G back, wrapping at either end). Closing it (Escape or Done)
// selects the current match in the editor and gives the editor the focus. Marking a match
// changes no character and no format of the note, so it is never an undo step.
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
    const QList<TextRange> &matches() const { return m_matches; }
    std::optional<qsizetype> current() const { return m_current; }
    // "2 of 5", "Not found", or nothing while the field is empty.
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
    // Finds every match; the current one is the first at or after from.
    void search(qsizetype from);
    void step(int by);
    void selectCurrent();
    void mark();
    void retranslate();

    ColumnTextView &m_editor;
    SearchField *m_field;
    StyledLabel *m_count;
    Button *m_previous;
    Button *m_next;
    Button *m_done;
    QList<TextRange> m_matches;
    std::optional<qsizetype> m_current;
};

} // namespace velmora
