#pragma once

#include "history/historytoolpicker.h"
#include "library/history.h"
#include "workspace/workspacetool.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QShortcut;

namespace velmora {

class AppNavigation;
class Button;
class HistoryFeed;
class RemovableChips;
class SearchField;
class SectionedListModel;
class SectionedListView;
class StyledLabel;
class ToolHandoff;

// The list column of the History page: the "History" header, the search field with the tool
// filter button, the chips of the filter, and the runs under their date headings (the page's
// model), or instead of rows the message of an empty list or of a Library that can't be opened.
// The search text, the filter and the selection live in the navigation: typing sets the query
// and clears the selection unless only white space at the ends changed (then nothing reloads
// and the shown run stays); Escape clears the search; Ctrl+F focuses it. Main thread only.
class HistoryList : public QWidget {
    Q_OBJECT
public:
    // The rows' menu copies and sends through handoff (none: delete only) the whole of a long
    // output, read through feed (none: the start the row holds).
    HistoryList(AppNavigation &navigation, SectionedListModel &model, ToolHandoff *handoff = nullptr,
                HistoryFeed *feed = nullptr, QWidget *parent = nullptr);

    // The tools that have runs: the filter's choices.
    void setTools(const QList<WorkspaceTool> &tools);
    const QList<WorkspaceTool> &tools() const { return m_tools; }
    // Why History can't be opened, shown in place of the list; none when it can.
    void setUnavailable(const std::optional<QString> &reason);
    // Why nothing new is saved to a History that can still be read, shown above the list; none
    // when History is saved.
    void setNotice(const std::optional<QString> &notice);

    // The message of a loaded list without runs.
    static QString emptyText(bool searching, bool filtered);
    // Why a Library can't be opened, as History says it.
    static QString unavailableText(int reason, const QString &folder);
    // Why nothing new is saved to a Library that can still be read.
    static QString readOnlyText(int reason, const QString &folder);
    // Why the Library's last write failed, while the storage refuses writes.
    static QString writeFailureText(int reason, const QString &folder);

    SearchField *searchField() const { return m_search; }
    SectionedListView *listView() const { return m_list; }
    StyledLabel *messageLabel() const { return m_message; }
    StyledLabel *noticeLabel() const { return m_notice; }
    Button *showAllToolsButton() const { return m_showAll; }
    Button *filterButton() const { return m_filter; }
    RemovableChips *chips() const { return m_chips; }
    // The filter's popup while it is open, else null.
    QFrame *filterPopup() const { return m_popup; }
    HistoryToolPicker *filterPicker() const { return m_picker; }
    void openFilter();

signals:
    // Delete was pressed on the selected run.
    void deleteRequested(const QUuid &entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void queryEdited(const QString &text);
    void syncFromNavigation();
    void updateMessage();
    void updateChips();
    void retranslate();
    void updateFilterButton();

    void showRowMenu(const QPoint &at);
    void popupRowMenu(const HistoryEntry &entry, const QPoint &at);

    AppNavigation &m_navigation;
    SectionedListModel &m_model;
    ToolHandoff *m_handoff;
    QPointer<HistoryFeed> m_feed;
    QList<WorkspaceTool> m_tools;
    std::optional<QString> m_unavailable;
    StyledLabel *m_title;
    SearchField *m_search;
    Button *m_filter;
    RemovableChips *m_chips;
    SectionedListView *m_list;
    QWidget *m_empty;
    StyledLabel *m_message;
    StyledLabel *m_notice;
    Button *m_showAll;
    QShortcut *m_find;
    QPointer<QFrame> m_popup;
    QPointer<HistoryToolPicker> m_picker;
};

} // namespace velmora
