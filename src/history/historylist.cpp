/*
 * Builds the History column: title, search field with filter button, filter chips, a notice, and
 * below them either the list of runs or a message. The query, the tool filter and the selected run
 * live in AppNavigation: typing, clicks and chips write there, and its change signals bring the
 * widgets back in line, so a change made elsewhere shows in the same way. The rows belong to the
 * model handed in, which gets its highlight terms from here and is watched for loads and resets.
 * Deleting is only asked for, through deleteRequested. The static functions word why the list is
 * empty or why the Library can't be read or written.
 */
#include "history/historylist.h"

#include "core/starttask.h"
#include "history/historyfeed.h"
#include "history/historytoolpicker.h"
#include "library/library.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/listrowdelegate.h"
#include "ui/removablechips.h"
#include "ui/searchfield.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"
#include "workspace/itemcontextmenu.h"
#include "workspace/savefailure.h"
#include "workspace/sendabletext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Translates with the "Workspace" table; being a class, it lets lupdate see which table.
struct WorkspaceTr {
    Q_DECLARE_TR_FUNCTIONS(Workspace)
};

// A QSet has no dependable order, so the catalogue is walked instead; chips would otherwise change
// places between updates.
QList<WorkspaceTool> inCatalogueOrder(const QSet<WorkspaceTool> &tools) {
    QList<WorkspaceTool> ordered;
    for (WorkspaceTool tool : allTools())
        if (tools.contains(tool))
            ordered.append(tool);
    return ordered;
}

} // namespace

QString HistoryList::emptyText(bool searching, bool filtered) {
    // The combined case comes first: with both true, either of the single tests below would match
    // too and name only half of the reason.
    if (searching && filtered)
        return WorkspaceTr::tr("Nothing in the selected tools matches your search.",
                               "History empty state when a filtered search finds nothing");
    if (searching)
        return WorkspaceTr::tr("Nothing matches your search.", "History empty state when a search finds nothing");
    if (filtered)
        return WorkspaceTr::tr("No entries from the selected tools.",
                               "History empty state when the tool filter hides everything");
    return WorkspaceTr::tr("Your dictations and results will appear here.", "History empty state");
}

QString HistoryList::unavailableText(int reason, const QString &folder) {
    // The number is a Library::UnavailableReason. Each case returns its own text except Other,
    // which leaves the switch for the general wording at the end, as does a value without a case.
    switch (Library::UnavailableReason(reason)) {
    case Library::UnavailableReason::NewerVersion:
        return WorkspaceTr::tr("History can't be opened. Update Velmora to see your History.",
                               "History page when the library was created by a newer app version");
    case Library::UnavailableReason::Damaged:
        return WorkspaceTr::tr("History can't be opened: the Library in %1 is damaged. Keep a copy of that folder. "
                               "To go back to a good copy of the Library, quit Velmora and put it in place of "
                               "Library.sqlite; to start a new Library, quit Velmora and move Library.sqlite out of "
                               "the folder.",
                               "History page when the library file is damaged and nothing in it can be read; %1 is "
                               "the folder")
            .arg(folder);
    case Library::UnavailableReason::DiskFull:
        return WorkspaceTr::tr("History can't be opened: the disk holding %1 is full. Free up space there, then "
                               "restart Velmora.",
                               "History page when the library can't open because the disk is full; %1 is the folder")
            .arg(folder);
    case Library::UnavailableReason::NotWritable:
        // Names the files when some are found to refuse writes, else the folder. Both values go
        // into one arg() call, which fills %1 and %2 in a single pass: with chained calls, a
        // folder named "a%2" would get the file names put into its path.
        if (const QString files = SaveFailure::refusingFiles(folder); !files.isEmpty())
            return WorkspaceTr::tr("Nothing is being saved to History: Velmora can't write to its files in %1 (%2). "
                                   "Make them writable, then restart Velmora.",
                                   "History page when the library's files can't be written while its folder takes "
                                   "files; %1 is the folder, %2 the files' names")
                .arg(folder, files);
        return WorkspaceTr::tr(
                   "Nothing is being saved to History: Velmora can't write to its folder %1. Make the folder "
                   "writable, then restart Velmora.",
                   "History page when the library folder can't be written; %1 is the folder")
            .arg(folder);
    case Library::UnavailableReason::InUse:
        return WorkspaceTr::tr("History can't be opened: another program, or another copy of Velmora, has the "
                               "Library in %1 open. Quit it, then restart Velmora.",
                               "History page when another program holds the library file; %1 is the folder")
            .arg(folder);
    // Listed in place of a default, so that a compiler that checks switches can point out a reason
    // added later without a case.
    case Library::UnavailableReason::Other: break;
    }
    return WorkspaceTr::tr("History can't be opened. Restart Velmora to try again.",
                           "History page when the library can't open for an unknown reason");
}

QString HistoryList::readOnlyText(int reason, const QString &folder) {
    // Only damage has a wording of its own. Any other reason is told as files, or else a folder,
    // that can't be written.
    if (Library::UnavailableReason(reason) == Library::UnavailableReason::Damaged)
        return WorkspaceTr::tr("The Library in %1 is damaged, so nothing new is saved to History. Keep a copy of that "
                               "folder. To go back to a good copy of the Library, quit Velmora and put it in place "
                               "of Library.sqlite; to start a new Library, quit Velmora and move Library.sqlite out "
                               "of the folder.",
                               "Above the History list when the library file is damaged but partly readable; %1 is "
                               "the folder")
            .arg(folder);
    if (const QString files = SaveFailure::refusingFiles(folder); !files.isEmpty())
        return WorkspaceTr::tr("Nothing new is saved to History: Velmora can't write to its files in %1 (%2). Make "
                               "them writable, then restart Velmora.",
                               "Above the History list when the library's files can't be written while its folder "
                               "takes files, but can be read; %1 is the folder, %2 the files' names")
            .arg(folder, files);
    return WorkspaceTr::tr("Nothing new is saved to History: Velmora can't write to its folder %1. Make the folder "
                           "writable, then restart Velmora.",
                           "Above the History list when the library folder can't be written but can be read; %1 "
                           "is the folder")
        .arg(folder);
}

QString HistoryList::writeFailureText(int reason, const QString &folder) {
    // Unlike the read-only texts, these ask for no restart: a write failure can end while the app
    // runs, as soon as the Library takes a write again.
    if (Library::UnavailableReason(reason) == Library::UnavailableReason::DiskFull)
        return WorkspaceTr::tr("Nothing new can be saved to History right now: the disk holding %1 is full. Free up "
                               "space there.",
                               "Above the History list while the library's writes fail because the disk is full; %1 "
                               "is the folder")
            .arg(folder);
    if (const QString files = SaveFailure::refusingFiles(folder); !files.isEmpty())
        return WorkspaceTr::tr("Nothing new can be saved to History right now: Velmora can't write to its files in "
                               "%1 (%2).",
                               "Above the History list while the library's writes fail because its files can't be "
                               "written while its folder takes files; %1 is the folder, %2 the files' names")
            .arg(folder, files);
    return WorkspaceTr::tr("Nothing new can be saved to History right now: Velmora can't write to its folder %1.",
                           "Above the History list while the library's writes fail because its files or folder "
                           "can't be written; %1 is the folder")
        .arg(folder);
}

// The navigation and the model are kept by reference and must outlive this widget. handoff and
// feed may be null: without a handoff the row menu offers only Delete, and without a feed it works
// with the text the row holds.
HistoryList::HistoryList(AppNavigation &navigation, SectionedListModel &model, ToolHandoff *handoff, HistoryFeed *feed,
                         QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_model(model), m_handoff(handoff), m_feed(feed),
      m_title(new StyledLabel(Typography::CardTitle)),
      m_filter(new Button(QString(), QStringLiteral("line.3.horizontal.decrease"), IconButtonStyle{})),
      m_chips(new RemovableChips([](const QVariant &tool) { return toolName(tool.value<WorkspaceTool>()); },
                                 [](const QVariant &tool) {
                                     return WorkspaceTr::tr(
                                                "Remove %1 from the filter",
                                                "History tool filter chip button; the placeholder is a tool name")
                                         .arg(toolName(tool.value<WorkspaceTool>()));
                                 })),
      m_list(new SectionedListView), m_empty(new QWidget), m_message(new StyledLabel(Typography::Body)),
      m_notice(new StyledLabel(Typography::Meta)), m_showAll(new Button(QString(), QString(), TextButtonStyle{})),
      m_find(new QShortcut(this)) {
    // The filter button is handed to the search field, so it has to exist first, and no layout
    // below adds it.
    m_search = new SearchField(QString(), m_filter);
    // The order in which the parts are added to this column is fixed: updateMessage() finds the
    // body by its position.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 32, 0, 0);
    column->setSpacing(0);

    m_title->setHeading(true);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 12, 16);
    header->addWidget(m_title, 1);
    column->addLayout(header);

    auto *search = new QVBoxLayout;
    search->setContentsMargins(10, 0, 10, 8);
    search->addWidget(m_search);
    column->addLayout(search);

    auto *chips = new QVBoxLayout;
    chips->setContentsMargins(10, 0, 10, 8);
    chips->addWidget(m_chips);
    column->addLayout(chips);

    auto *notice = new QVBoxLayout;
    notice->setContentsMargins(20, 0, 20, 8);
    m_notice->setWordWrap(true);
    m_notice->setColor(ColorName::TextSecondary);
    m_notice->hide();
    notice->addWidget(m_notice);
    column->addLayout(notice);

    ListRowStyle style;
    style.title = Typography::Meta;
    style.titleColor = ColorName::TextSecondary;
    style.subtitle = Typography::Body;
    style.subtitleColor = std::nullopt;
    style.subtitleLines = 2;
    style.highlightTitle = false;
    style.outer = QMargins(10, 2, 10, 2);
    style.inner = QMargins(10, 8, 4, 12);
    style.cornerRadius = 8;
    style.headerMargins = QMargins(20, 20, 20, 4);
    m_list->setRowStyle(style);
    m_list->setListModel(&m_model);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets eventFilter() see the list's key presses before the list does, which is how Delete and
    // Backspace are caught.
    m_list->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &HistoryList::showRowMenu);

    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(20, 8, 20, 0);
    empty->setSpacing(0);
    m_message->setWordWrap(true);
    m_message->setColor(ColorName::TextSecondary);
    empty->addWidget(m_message);
    empty->addWidget(m_showAll, 0, Qt::AlignLeft);
    empty->addStretch(1);

    // Shows one of the two at a time; updateMessage() chooses which.
    auto *body = new QStackedLayout;
    body->addWidget(m_list);
    body->addWidget(m_empty);
    column->addLayout(body, 1);

    m_find->setKey(QKeySequence::Find);
    // Works wherever the focus is in the window, not just inside this column.
    m_find->setContext(Qt::WindowShortcut);
    connect(m_find, &QShortcut::activated, this, [this] { m_search->setFocused(true); });

    connect(m_search, &SearchField::textChanged, this, &HistoryList::queryEdited);
    // Clearing goes through queryEdited(), so it deselects as a typed change would. With an empty
    // query nothing happens.
    connect(m_search, &SearchField::exitRequested, this, [this] {
        if (!m_navigation.historyQuery().isEmpty())
            queryEdited(QString());
    });
    connect(m_filter, &QAbstractButton::clicked, this, &HistoryList::openFilter);
    // In the navigation an empty set means no filter. HistoryFeed reads an empty set as matching
    // nothing, so the two can't be exchanged without turning empty into none.
    connect(m_showAll, &QAbstractButton::clicked, this, [this] { m_navigation.setHistoryTools({}); });
    // Only the navigation is changed here; the chip itself goes when historyToolsChanged runs
    // updateChips().
    connect(m_chips, &RemovableChips::removeRequested, this, [this](const QVariant &tool) {
        QSet<WorkspaceTool> tools = m_navigation.historyTools();
        tools.remove(tool.value<WorkspaceTool>());
        m_navigation.setHistoryTools(tools);
    });
    // A click takes a different call from the keyboard's below. Focus moves to the list so that
    // the next key press, Delete included, acts on the clicked run.
    connect(m_list, &SectionedListView::itemClicked, this, [this](const QString &id) {
        m_navigation.selectHistoryEntry(QUuid::fromString(id));
        m_list->setFocus();
    });
    connect(m_list, &SectionedListView::currentIdChanged, this, [this](const QString &id) {
        // The keyboard moves the selection without a back step; a slid-over list stays open.
        if (!id.isEmpty())
            m_navigation.setHistorySelection(QUuid::fromString(id));
    });
    // Ids are matched as text, so the form without braces has to be the one the model's rows
    // carry. When the selection is cleared, the list's current row is left as it is.
    connect(&m_navigation, &AppNavigation::historySelectionChanged, this, [this] {
        const std::optional<QUuid> selected = m_navigation.historySelection();
        if (selected)
            m_list->setCurrentId(selected->toString(QUuid::WithoutBraces));
    });
    connect(&m_navigation, &AppNavigation::historyQueryChanged, this, &HistoryList::syncFromNavigation);
    // A new filter changes three things at once: the chips, the wording of an empty list and the
    // button's tint.
    connect(&m_navigation, &AppNavigation::historyToolsChanged, this, [this] {
        updateChips();
        updateMessage();
        updateFilterButton();
    });
    // Both signals are needed, as either may change whether the model is loaded or how many items
    // it has.
    connect(&m_model, &SectionedListModel::loaded, this, &HistoryList::updateMessage);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &HistoryList::updateMessage);

    // Must come after the body was added to the column, because retranslate() calls
    // updateMessage(), which fetches it. The connections above report only later changes, so the
    // navigation's present state is read in once here.
    retranslate();
    syncFromNavigation();
    updateChips();
    updateFilterButton();
    updateMessage();
    if (m_navigation.historyQuery().isEmpty())
        m_list->setFocus();
}

void HistoryList::setTools(const QList<WorkspaceTool> &tools) {
    m_tools = tools;
    // An open picker gets the new tools at once; otherwise they wait in m_tools for the next
    // openFilter().
    if (m_picker)
        m_picker->setTools(m_tools);
}

void HistoryList::setUnavailable(const std::optional<QString> &reason) {
    m_unavailable = reason;
    updateMessage();
}

void HistoryList::setNotice(const std::optional<QString> &notice) {
    m_notice->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
}

void HistoryList::queryEdited(const QString &query) {
    // Also stops an echo: when syncFromNavigation() sets the field's text and the field reports
    // it, the query is already the navigation's.
    const QString before = m_navigation.historyQuery();
    if (query == before)
        return;
    // White space at the ends changes no search: nothing reloads, so the shown run stays. Any
    // other edit deselects first: the reload the query starts may be answered before the call
    // returns, and selects the first run it loads.
    if (query.trimmed() != before.trimmed())
        m_navigation.setHistorySelection(std::nullopt);
    // Stored with its white space. From "note" to "note " the selection stays, yet the query
    // changes; a trimmed one would differ from the field, and syncFromNavigation() would take away
    // the space just typed.
    m_navigation.setHistoryQuery(query);
}

void HistoryList::syncFromNavigation() {
    // Text that already matches isn't set again, since that could move the cursor while someone
    // types.
    if (m_search->text() != m_navigation.historyQuery())
        m_search->setText(m_navigation.historyQuery());
    // A query without any search term clears the highlights instead of leaving the old ones.
    const std::optional<QStringList> terms = Library::searchTerms(m_navigation.historyQuery());
    m_model.setHighlightTerms(terms.value_or(QStringList()));
    updateMessage();
}

void HistoryList::updateMessage() {
    // The body is the fifth item of the column: header 0, search 1, chips 2, notice 3, body 4. The
    // casts check nothing, so whoever adds or moves a part in the constructor has to change this
    // index too.
    auto *body = static_cast<QStackedLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(4)->layout());
    const bool filtered = !m_navigation.historyTools().isEmpty();
    // Comes before the model is asked, as a loaded but empty model would otherwise promise that
    // entries will appear. The button to show all tools is hidden because dropping the filter
    // would not help.
    if (m_unavailable) {
        m_message->setText(*m_unavailable);
        m_showAll->setVisible(false);
        body->setCurrentWidget(m_empty);
        return;
    }
    // A count of 0 isn't enough: before the first load the model is empty as well, and the list
    // stays in view until the answer is known.
    if (m_model.isLoaded() && m_model.itemCount() == 0) {
        // Goes by the search terms, not the raw text, so a query that yields none gets the wording
        // for no search.
        const bool searching = Library::searchTerms(m_navigation.historyQuery()).has_value();
        m_message->setText(emptyText(searching, filtered));
        m_showAll->setVisible(filtered);
        body->setCurrentWidget(m_empty);
        return;
    }
    body->setCurrentWidget(m_list);
}

void HistoryList::updateChips() {
    QVariantList items;
    for (WorkspaceTool tool : inCatalogueOrder(m_navigation.historyTools()))
        items.append(QVariant::fromValue(tool));
    m_chips->setItems(items);
    m_chips->setVisible(!items.isEmpty());
}

void HistoryList::updateFilterButton() {
    // Tinted while a filter is set, so the button says so even with the chips scrolled away.
    const bool filtered = !m_navigation.historyTools().isEmpty();
    m_filter->setButtonStyle(IconButtonStyle{filtered ? std::optional(ColorName::Accent) : std::nullopt});
}

void HistoryList::openFilter() {
    if (m_popup)
        return;
    m_popup = new QFrame(this, Qt::Popup);
    // Closing destroys the popup and the picker inside it. Nothing here resets m_popup or
    // m_picker, so the tests of both rely on their turning null by themselves.
    m_popup->setAttribute(Qt::WA_DeleteOnClose);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto *frame = new QVBoxLayout(m_popup);
    frame->setContentsMargins(0, 0, 0, 0);
    // Keeps the popup at the size its content asks for, also when setTools() changes the picker
    // while it is open.
    frame->setSizeConstraint(QLayout::SetFixedSize);
    m_picker = new HistoryToolPicker(m_navigation, m_tools, m_popup);
    frame->addWidget(m_picker);
    m_popup->adjustSize();
    // Puts the popup's top left corner at the button's bottom left one, in screen coordinates.
    m_popup->move(m_filter->mapToGlobal(QPoint(0, m_filter->height())));
    m_popup->show();
}

void HistoryList::showRowMenu(const QPoint &at) {
    // On empty space indexAt() gives an invalid index, whose row is -1, and no menu opens.
    const ListItem *item = m_model.itemAt(m_list->indexAt(at).row());
    if (!item)
        return;
    // Copied out of the row, because the model may replace its rows while the whole text is being
    // read.
    HistoryEntry entry = item->payload.value<HistoryEntry>();
    // The position is relative to the viewport, as views report it, and is turned into a screen
    // point before any wait, so the menu opens where it was asked for. Only the handoff's actions
    // use the text, so without a handoff nothing is read.
    const QPoint global = m_list->viewport()->mapToGlobal(at);
    // The row holds the start of a long output: the menu copies and sends the whole.
    if (entry.textCut && m_feed && m_handoff)
        startTask(this, m_feed->withWholeText(std::move(entry)),
                  [this, global](const HistoryEntry &whole) { popupRowMenu(whole, global); });
    else
        popupRowMenu(entry, global);
}

void HistoryList::popupRowMenu(const HistoryEntry &entry, const QPoint &at) {
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Keeps the id by value: popup() below returns at once, and the entry may be gone by the time
    // an action is chosen.
    const auto remove = [this, id = entry.id] { emit deleteRequested(id); };
    if (m_handoff) {
        ItemContextMenu::addTo(menu, SendableText::fromEntry(entry, std::nullopt), *m_handoff, remove);
    } else {
        connect(menu->addAction(WorkspaceTr::tr("Delete…", "History entry ⋯ menu item")), &QAction::triggered, this,
                remove);
    }
    menu->popup(at);
}

bool HistoryList::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The main delete key of a Mac keyboard arrives as Key_Backspace, the forward one as
        // Key_Delete.
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            const std::optional<QUuid> selected = m_navigation.historySelection();
            // The selected run may be missing from the rows, for instance when a filter leaves it
            // out. The key then deletes nothing that isn't listed.
            if (selected && m_model.rowOf(selected->toString(QUuid::WithoutBraces)) >= 0) {
                emit deleteRequested(*selected);
                return true;
            }
            // Not handled here, so the list gets the key press itself.
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryList::retranslate() {
    m_title->setText(WorkspaceTr::tr("History", "Sidebar item and page title"));
    m_search->setPlaceholder(WorkspaceTr::tr("Search", "History search field placeholder"));
    m_filter->setToolTip(HistoryToolPicker::title());
    m_filter->setAccessibleName(HistoryToolPicker::title());
    m_showAll->setText(HistoryToolPicker::showAllTitle());
    m_find->setKey(QKeySequence::Find);
    // Words the empty state anew. The unavailable text and the notice are handed in ready-made, so
    // whoever set them has to set them again in the new language.
    updateMessage();
}

void HistoryList::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Qt sends this event when a translator is installed or removed, so the texts follow a
    // language change without a restart.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velmora
