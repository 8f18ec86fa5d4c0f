#pragma once
// The Notes page's list column: the title with the new-note button, the search field bound to
// the store's search, and the notes that match in date sections; while searching, each row has
// a snippet around the first match and the search text is highlighted. Arrows select (no back
// step), Return opens the note in the editor, Ctrl+Backspace asks to delete it, Escape in the
// field clears the search. When a search starts or ends and when a note comes or goes, the rows
// move to their new places, new ones rising into place (at once with Reduce Motion).
#include "library/records.h"
#include "workspace/datesection.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace velmora {

class AppNavigation;
class Button;
class NotesStore;
class SearchField;
class SectionedListModel;
class SectionedListView;
class StyledLabel;
class ToolHandoff;

class NoteList : public QWidget {
    Q_OBJECT
public:
    struct Services {
        NotesStore *store = nullptr;
        AppNavigation *navigation = nullptr;
        ToolHandoff *handoff = nullptr;
        // The region's conventions in the interface language, for dates.
        std::function<QLocale()> formattingLocale = [] { return QLocale(); };
        // Moves focus into the editor for a note; false without an editable editor.
        std::function<bool(const QUuid &)> focusEditor = [](const QUuid &) { return false; };
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };
    explicit NoteList(Services services, QWidget *parent = nullptr);
    ~NoteList() override;

    // Return: focuses the editor for the selected note when it matches, else the first match.
    bool open();
    // Gives the keyboard focus to the rows.
    void focusList();
    bool listHasFocus() const;

    SearchField *searchField() const { return m_search; }
    SectionedListView *view() const { return m_view; }
    SectionedListModel *model() const { return m_model; }
    Button *newNoteButton() const { return m_newNote; }
    // "No matching notes." while shown.
    StyledLabel *emptyLabel() const { return m_empty; }

    // The skeleton of a row's date as the list shows it in its section: the time today and
    // yesterday, the weekday in the previous seven days, else the month and day.
    static const char *rowDateSkeleton(const DateSection &section);
    static QString sectionTitle(const DateSection &section, const QDateTime &now, const icu::Calendar &calendar,
                                const QLocale &locale);

signals:
    // The user asked to delete a note (Ctrl+Backspace or the row's menu).
    void deleteRequested(const QUuid &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Summaries;

    void rebuild();
    void followSelection();
    void followState();
    void retranslate();
    void showContextMenu(const QPoint &point);

    Services m_services;
    StyledLabel *m_title;
    Button *m_newNote;
    SearchField *m_search;
    StyledLabel *m_empty;
    SectionedListModel *m_model;
    SectionedListView *m_view;
    bool m_following = false;
    bool m_shown = false;
    // What the last rebuild showed: whether it searched, and the notes there were.
    bool m_built = false;
    bool m_searching = false;
    bool m_ready = false;
    QSet<QUuid> m_ids;
    bool m_idsChanged = false;
    QList<LibraryNote> m_notes; // the store's notes m_ids were gathered from
    // The last rows' notes and section starts, in order.
    QList<QUuid> m_order;
    QList<std::pair<int, QString>> m_sectionStarts;
    std::shared_ptr<Summaries> m_summaries;
};

} // namespace velmora
