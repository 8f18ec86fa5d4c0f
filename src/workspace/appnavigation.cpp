/*
 * Turns requests to go somewhere into changes of one shared state, and works out which side
 * columns the window has room for. A move that Back can undo reads the present place with
 * currentStep() before it changes anything and pushes that step; goBack() and goForward() fetch a
 * step from the history and replay it through apply(), which pushes nothing. The layout half
 * compares the window width with the column widths: its inputs take effect when updateLayout()
 * runs, and until then both columns count as fitting. An application-wide event filter feeds the
 * mouse's side buttons into the same goBack() and goForward().
 */
#include "workspace/appnavigation.h"

#include "core/defaults.h"
#include "workspace/workspacenotes.h"
#include "workspace/workspacesettings.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Passes when no application object exists, since there is no main thread to compare with then.
// Q_ASSERT vanishes in builds without assertions, so callers must keep to the rule themselves.
void assertMainThread() {
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// The mouse's back and forward buttons, wherever they are pressed. Installed once per process on
// the application object; it acts on the navigation it was installed for.
class MouseButtonsFilter : public QObject {
public:
    // The application object is the parent and so owns the filter; the navigation is only watched
    // through a QPointer and may go away first.
    explicit MouseButtonsFilter(AppNavigation *navigation) : QObject(QCoreApplication::instance()), m_nav(navigation) {}

    bool isAttached() const { return !m_nav.isNull(); }
    void attach(AppNavigation *navigation) { m_nav = navigation; }

protected:
    // The type is checked before the cast because only these three types are sure to be
    // QMouseEvents here. Consuming the event at the first object it reaches also keeps one press
    // from navigating again as it travels on to widgets.
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: break;
        default: return QObject::eventFilter(watched, event);
        }
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button != Qt::BackButton && button != Qt::ForwardButton)
            return false;
        assertMainThread();
        // A quick second press comes as a press followed by a double click: only presses count.
        if (event->type() == QEvent::MouseButtonPress && m_nav) {
            if (button == Qt::BackButton)
                m_nav->goBack();
            else
                m_nav->goForward();
        }
        return true; // the press, its release and the double click never reach a widget
    }

private:
    QPointer<AppNavigation> m_nav;
};

// A QPointer, so the slot turns null when the application object deletes the filter, and a later
// application can get a new one.
QPointer<MouseButtonsFilter> &mouseButtonsSlot() {
    static QPointer<MouseButtonsFilter> slot;
    return slot;
}

// Names that match no tool are dropped, as are empty pieces, and duplicates collapse in the set.
// Pieces are not trimmed before the lookup.
QSet<WorkspaceTool> parseToolList(const QString &value) {
    QSet<WorkspaceTool> tools;
    const QStringList pieces = value.split(u',', Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        if (auto tool = workspaceToolFromString(piece))
            tools.insert(*tool);
    }
    return tools;
}

} // namespace

AppNavigation::AppNavigation(Defaults &defaults, WorkspaceNotes &notes, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_notes(notes) {
    m_noteListHidden = defaults.get(kNoteListHidden);
    m_historyListHidden = defaults.get(kHistoryListHidden);

    // An unknown page id leaves the default home page.
    if (auto page = defaults.argument(kPageOverride.name)) {
        if (auto p = WorkspacePage::fromId(*page))
            m_page = *p;
    }
    const QString entry = defaults.get(kHistoryEntryOverride);
    // Text that is no UUID parses to a null QUuid, which leaves the selection unset.
    const QUuid entryId(entry);
    if (!entryId.isNull())
        m_historySelection = entryId;
    m_historyQuery = defaults.get(kHistoryQueryOverride);
    m_historyTools = parseToolList(defaults.get(kHistoryToolsOverride));
    // An id that is no category falls back to General, so a feature's own pane cannot be chosen
    // this way.
    m_settingsPane = toString(
        settingsCategoryFromString(defaults.get(kSettingsCategoryOverride)).value_or(SettingsCategory::General));
    m_sidebarHidden = defaults.get(kSidebarHiddenOverride);
    setSlideOver(slidingPanelFromString(defaults.get(kSlideOverOverride)));
}

AppNavigation::~AppNavigation() = default;

void AppNavigation::setHistorySelection(const std::optional<QUuid> &entry) {
    if (m_historySelection == entry)
        return;
    m_historySelection = entry;
    emit historySelectionChanged();
}

void AppNavigation::setHistoryQuery(const QString &query) {
    if (m_historyQuery == query)
        return;
    m_historyQuery = query;
    emit historyQueryChanged();
}

void AppNavigation::setHistoryTools(const QSet<WorkspaceTool> &tools) {
    if (m_historyTools == tools)
        return;
    m_historyTools = tools;
    emit historyToolsChanged();
}

SettingsCategory AppNavigation::settingsCategory() const {
    return settingsCategoryFromString(m_settingsPane).value_or(SettingsCategory::General);
}

// The signal follows the pane id, not the category: going from one feature's pane to another emits
// it although settingsCategory() answers General both times.
void AppNavigation::setSettingsPane(const QString &id) {
    if (m_settingsPane == id)
        return;
    m_settingsPane = id;
    emit settingsCategoryChanged();
}

// Unlike the two list flags, this one is not written to the defaults.
void AppNavigation::setSidebarHidden(bool hidden) {
    if (m_sidebarHidden != hidden) {
        m_sidebarHidden = hidden;
        emit sidebarHiddenChanged();
    }
    updateLayout();
}

void AppNavigation::setNoteListHidden(bool hidden) {
    if (m_noteListHidden != hidden) {
        m_noteListHidden = hidden;
        emit noteListHiddenChanged();
    }
    m_defaults.set(kNoteListHidden, hidden);
}

void AppNavigation::setHistoryListHidden(bool hidden) {
    if (m_historyListHidden != hidden) {
        m_historyListHidden = hidden;
        emit historyListHiddenChanged();
    }
    m_defaults.set(kHistoryListHidden, hidden);
}

void AppNavigation::setSlideOver(std::optional<SlidingPanel> panel) {
    if (m_slideOver == panel)
        return;
    m_slideOver = panel;
    emit slideOverChanged();
}

// The item is filled only on Notes and History, and the tool filter only on History, so a
// selection or filter kept for another page does not make two steps differ. The Settings pane and
// the History search are not part of a step.
NavigationStep AppNavigation::currentStep() const {
    NavigationStep step;
    step.page = m_page;
    step.fromPinned = m_fromPinned;
    if (m_page == WorkspacePage::notes())
        step.item = m_notes.selectedNoteId();
    else if (m_page == WorkspacePage::history())
        step.item = m_historySelection;
    if (m_page == WorkspacePage::history())
        step.historyTools = m_historyTools;
    return step;
}

void AppNavigation::pushStep(const NavigationStep &step) {
    m_history.push(step);
    emit historyChanged();
}

// Takes the place about to be shown and pushes the one being left, unless they are equal. It must
// run before the move: afterwards currentStep() would already describe the target and nothing
// would be pushed.
void AppNavigation::record(const NavigationStep &step) {
    const NavigationStep current = currentStep();
    if (current == step)
        return;
    pushStep(current);
}

// Changes the page without touching the history, which is what lets apply() use it. Listeners to
// pageChanged() still see the old fromPinned(). Any panel is closed even when the page stays the
// same, so a caller that wants one open must set it afterwards.
void AppNavigation::setPage(const WorkspacePage &page, bool fromPinned) {
    if (m_page != page) {
        m_page = page;
        emit pageChanged();
    }
    if (m_fromPinned != fromPinned) {
        m_fromPinned = fromPinned;
        emit fromPinnedChanged();
    }
    setSlideOver(std::nullopt);
}

void AppNavigation::open(const WorkspacePage &page, bool fromPinned) {
    assertMainThread();
    // Only a change of page adds a step; opening the same page with another fromPinned, or
    // Settings with another category, adds none.
    if (page != m_page)
        pushStep(currentStep());
    setPage(page, fromPinned);
    // Must follow setPage(), which closes panels. In a window too narrow for the list column,
    // History opens with its list slid over, unless the user hid that list.
    if (page == WorkspacePage::history() && !m_listFits && !m_historyListHidden)
        setSlideOver(SlidingPanel::List);
}

void AppNavigation::openSettings(std::optional<SettingsCategory> category) {
    if (category)
        setSettingsCategory(*category);
    open(WorkspacePage::settings(), false);
}

// The new note's id is not known beforehand, so record() cannot be used: the old place is kept and
// pushed only if the place really changed.
void AppNavigation::newNote() {
    assertMainThread();
    const NavigationStep before = currentStep();
    setPage(WorkspacePage::notes(), false);
    m_notes.newNote();
    if (currentStep() != before)
        pushStep(before);
}

// Leaves the page as it is, and closes the panel the note may have been picked from.
void AppNavigation::selectNote(const QUuid &note) {
    record({WorkspacePage::notes(), false, note, {}});
    m_notes.selectNote(note);
    setSlideOver(std::nullopt);
}

// The search is cleared only when it keeps the note out of the list, so a search that already
// lists it survives.
void AppNavigation::openNote(const QUuid &note) {
    record({WorkspacePage::notes(), false, note, {}});
    if (!m_notes.listsNote(note))
        m_notes.clearSearch();
    m_notes.selectNote(note);
    setPage(WorkspacePage::notes(), false);
}

void AppNavigation::openHistoryEntry(const QUuid &entry) {
    record({WorkspacePage::history(), false, entry, {}});
    // Search and filter go first, so that neither can hide the entry being selected.
    setHistoryQuery(QString());
    setHistoryTools({});
    setHistorySelection(entry);
    setPage(WorkspacePage::history(), false);
}

void AppNavigation::selectHistoryEntry(const QUuid &entry) {
    record({WorkspacePage::history(), false, entry, {}});
    setHistorySelection(entry);
    setSlideOver(std::nullopt);
}

// Leaves the current selection alone; a caller deleting the selected entry has to change that
// itself.
void AppNavigation::forgetHistoryEntry(const QUuid &entry) {
    m_history.forgetHistoryEntry(entry);
    emit historyChanged();
}

// The returned function captures this, so it must not outlive the navigation. It is made afresh
// for each call into the history.
NavigationHistory::NoteExists AppNavigation::noteExists() const {
    return [this](const QUuid &id) { return m_notes.containsNote(id); };
}

void AppNavigation::goBack() {
    assertMainThread();
    const NavigationStep current = currentStep();
    auto step = m_history.back(current, noteExists());
    // Emitted even when there is no step to go to, and before the step is applied, so listeners
    // still see the old page.
    emit historyChanged();
    if (step)
        apply(*step);
}

void AppNavigation::goForward() {
    assertMainThread();
    const NavigationStep current = currentStep();
    auto step = m_history.forward(current, noteExists());
    emit historyChanged();
    if (step)
        apply(*step);
}

// A History step brings back its filter even without an entry, while the search is cleared only
// when there is an entry to show. Steps for other pages restore just the page and its pinned
// origin.
void AppNavigation::apply(const NavigationStep &step) {
    if (step.page == WorkspacePage::notes() && step.item) {
        if (!m_notes.listsNote(*step.item))
            m_notes.clearSearch();
        m_notes.selectNote(*step.item);
    } else if (step.page == WorkspacePage::history()) {
        setHistoryTools(step.historyTools);
        if (step.item) {
            setHistoryQuery(QString());
            setHistorySelection(*step.item);
        }
    }
    setPage(step.page, step.fromPinned);
}

void AppNavigation::installMouseButtons() {
    assertMainThread();
    auto &slot = mouseButtonsSlot();
    if (slot) {
        // The slot outlives a navigation that went away (tests make several); a live one keeps it.
        if (!slot->isAttached())
            slot->attach(this);
        return;
    }
    if (!QCoreApplication::instance())
        return;
    // Parented to the application inside the constructor, so no delete is needed here.
    slot = new MouseButtonsFilter(this);
    QCoreApplication::instance()->installEventFilter(slot);
}

int AppNavigation::contentMinimum(int textBodySize) {
    // The formula gives the same for 13: 520 / 4 = 130, and 321 + 4 * 130 = 841. Size 14 gives 140
    // and so 881.
    if (textBodySize == 13)
        return 841;
    // 520 scaled with the body text, on a 4-point grid; halves away from zero.
    const double n = std::round(520.0 * textBodySize / 13.0 / 4.0);
    return kListColumn + 4 * int(n);
}

void AppNavigation::updateLayout() {
    const double a = contentMinimum(m_textBodySize);
    const double w = m_windowWidth;
    // At body size 13 the sidebar needs 841 + 241 = 1082. At 1000 it does not fit, but the list
    // does, because the whole width is then available to it.
    const bool sidebarFits = w >= a + kSidebarColumn;
    const double available = sidebarFits && !m_sidebarHidden ? w - kSidebarColumn : w;
    const bool listFits = a <= available;
    // A panel closes only when its column starts to fit, so the column replaces it.
    if ((m_slideOver == SlidingPanel::Sidebar && sidebarFits && !m_sidebarFits) ||
        (m_slideOver == SlidingPanel::List && listFits && !m_listFits))
        setSlideOver(std::nullopt);
    // The fields are updated only after the panel check above, which needs the old values to tell
    // that a column has just begun to fit.
    if (m_sidebarFits != sidebarFits) {
        m_sidebarFits = sidebarFits;
        emit sidebarFitsChanged();
    }
    if (m_listFits != listFits) {
        m_listFits = listFits;
        emit listFitsChanged();
    }
    // Only room nobody else needs: the fit rules above still count the standard column.
    const int need = std::max(0, m_sidebarIdealWidth - (kSidebarColumn - 1));
    const double spare = sidebarFits ? w - a - kSidebarColumn : 0;
    // The ideal width excludes the rule, hence the standard 240 in need. At width 1100 and size 13
    // the spare room is 1100 - 841 - 241 = 18: an ideal width of 250 needs 10 and gets 10, one of
    // 270 needs 30 and gets 18. The clamp also copes with the infinite starting width.
    const int extra = int(std::clamp<double>(spare, 0, need));
    if (m_sidebarExtraWidth != extra) {
        m_sidebarExtraWidth = extra;
        emit sidebarExtraWidthChanged();
    }
}

bool AppNavigation::sidebarVisible() const {
    return (!m_sidebarHidden && m_sidebarFits) || m_slideOver == SlidingPanel::Sidebar;
}

// Pages other than History answer with the Notes flag; toggleList() splits them the same way.
bool AppNavigation::listHidden() const {
    return m_page == WorkspacePage::history() ? m_historyListHidden : m_noteListHidden;
}

bool AppNavigation::listVisible() const {
    return (!listHidden() && m_listFits) || m_slideOver == SlidingPanel::List;
}

// With room for the column this flips the hidden flag; without it only the panel opens or closes,
// so the flag is intact when the window widens again. There is one panel slot, so opening the
// sidebar replaces an open list.
void AppNavigation::toggleSidebar() {
    assertMainThread();
    if (m_sidebarFits) {
        setSidebarHidden(!m_sidebarHidden);
        return;
    }
    setSlideOver(m_slideOver == SlidingPanel::Sidebar ? std::nullopt : std::optional(SlidingPanel::Sidebar));
}

void AppNavigation::toggleList() {
    assertMainThread();
    if (m_listFits) {
        if (m_page == WorkspacePage::history())
            setHistoryListHidden(!m_historyListHidden);
        else
            setNoteListHidden(!m_noteListHidden);
        return;
    }
    setSlideOver(m_slideOver == SlidingPanel::List ? std::nullopt : std::optional(SlidingPanel::List));
}

void AppNavigation::closeSlideOver() {
    assertMainThread();
    setSlideOver(std::nullopt);
}

} // namespace velmora
