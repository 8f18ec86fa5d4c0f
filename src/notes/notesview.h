#pragma once
// The Notes page: the note list in a 320 pt column (or sliding over the page when the window is
// too narrow), the editor of the selected note with its actions and status bar, and the page's
// other states: the notes can't be opened, they are still loading, there are none yet. Every
// change goes back through the notes store; which columns show is the navigation's business.
#include "notes/notelist.h"
#include "ui/textsize.h"

#include <QLocale>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;
class QVariantAnimation;

namespace velmora {

class AppNavigation;
class Button;
class Defaults;
class NoteActions;
class NoteBottomBar;
class NoteDeleteConfirmation;
class NoteEditorFocus;
class NotesStore;
class NoteTextView;
class SlideOverPanel;
class StyledLabel;
class TextMenuProvider;
class ToolHandoff;
class UrlOpener;

class NotesView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        NotesStore *store = nullptr;
        AppNavigation *navigation = nullptr;
        ToolHandoff *handoff = nullptr;
        NoteEditorFocus *focus = nullptr;
        const Defaults *defaults = nullptr;
        // Opens a clicked link's address.
        UrlOpener *urls = nullptr;
        std::function<QLocale()> formattingLocale = [] { return QLocale(); };
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };
    // What the editor area shows.
    enum class Area { Unavailable, Nothing, Empty, Note };

    explicit NotesView(Services services, QWidget *parent = nullptr);
    ~NotesView() override;

    Area area() const;
    QString message() const;
    // Why nothing new can be saved, above the note while the notes can only be read; empty
    // otherwise.
    QString notice() const;
    // Below this editor width the note actions are compact: 480 pt scaled with the text size.
    static int compactThreshold(TextSize size);
    bool actionsCompact() const;
    bool listColumnShown() const;
    // The list column fades in and out as the list is shown and hidden (at once with Reduce
    // Motion, and when the window's width decides): how opaque it is drawn now.
    qreal columnOpacity() const { return m_columnOpacity; }
    bool isColumnFading() const;
    QVariantAnimation *columnFade() const { return m_columnFade; }

    NoteList *list() const { return m_list; }
    NoteList *slidingList() const { return m_slidingList; }
    NoteTextView *editor() const { return m_editor; }
    NoteActions *actions() const { return m_actions; }
    NoteBottomBar *bottomBar() const { return m_bottomBar; }
    Button *newNoteButton() const { return m_newNote; }
    NoteDeleteConfirmation *confirmation() const { return m_confirmation; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void chooseSelection();
    void refresh();
    void followLayout(bool animated);
    void fadeColumn(bool shown, bool animated);
    void setColumnOpacity(qreal opacity);
    void updateCompact();
    void leave();
    void retranslate();

    Services m_services;
    NoteList *m_list;
    QWidget *m_listColumn;
    QStackedWidget *m_area;
    StyledLabel *m_message;
    StyledLabel *m_notice;
    Button *m_newNote;
    QWidget *m_messagePage;
    QWidget *m_blankPage;
    QWidget *m_notePage;
    NoteTextView *m_editor;
    NoteActions *m_actions;
    NoteBottomBar *m_bottomBar;
    NoteList *m_slidingList;
    SlideOverPanel *m_panel;
    NoteDeleteConfirmation *m_confirmation;
    QVariantAnimation *m_columnFade;
    std::optional<bool> m_columnShown; // where the column is headed
    qreal m_columnOpacity = 0;
};

} // namespace velmora
