/*
 * Builds the Notes page and passes data between the store, the navigation and the editor. Store
 * signals end in refresh(), which picks one of the three pages in m_area and fills it; text typed
 * in the editor goes back through the store's update(). Navigation signals end in followLayout(),
 * which fades the list column and presents the sliding panel. When the page is hidden or
 * destroyed, leave() first closes any open composition and then tells the store that the note is
 * left.
 */
#include "notes/notesview.h"

#include "core/defaults.h"
#include "notes/columntextview.h"
#include "notes/noteactions.h"
#include "notes/notebottombar.h"
#include "notes/notedeleteconfirmation.h"
#include "notes/noteeditorfocus.h"
#include "notes/notessettings.h"
#include "notes/notesstore.h"
#include "notes/notesummary.h"
#include "notes/notetextview.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/hairline.h"
#include "ui/styledlabel.h"
#include "ui/textsize.h"
#include "workspace/appnavigation.h"
#include "workspace/selectionsendto.h"
#include "workspace/slideoverpanel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmora {

NotesView::NotesView(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_area(new QStackedWidget(this)),
      m_message(new StyledLabel(Typography::Body, this)), m_notice(new StyledLabel(Typography::Meta, this)),
      m_newNote(new Button(QString(), QString(), SmallButtonStyle{}, this)), m_messagePage(new QWidget(this)),
      m_blankPage(new QWidget(this)), m_notePage(new QWidget(this)),
      m_editor(new NoteTextView(*m_services.focus, this)),
      m_actions(new NoteActions(*m_services.handoff, *m_services.focus)),
      m_bottomBar(new NoteBottomBar(*m_services.store, this)),
      m_confirmation(new NoteDeleteConfirmation(*m_services.store, this)), m_columnFade(new QVariantAnimation(this)) {
    NoteList::Services listServices;
    listServices.store = m_services.store;
    listServices.navigation = m_services.navigation;
    listServices.handoff = m_services.handoff;
    listServices.formattingLocale = m_services.formattingLocale;
    listServices.now = m_services.now;
    // Both lists get this callback, so it holds a guarded pointer: a call after the page is gone
    // returns false instead of reaching a deleted editor.
    const QPointer<NotesView> self(this);
    listServices.focusEditor = [self](const QUuid &id) { return self && self->m_editor->focusEditor(id); };
    m_list = new NoteList(listServices, this);
    m_slidingList = new NoteList(listServices);
    // The sliding list lies over the page and must paint its own background, or the note beneath
    // would show through.
    m_slidingList->setAutoFillBackground(true);
    m_panel = new SlideOverPanel(m_slidingList, 320, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The list and its hairline share one widget, so that a single opacity effect fades both and
    // hiding that widget gives the room of both to the editor area.
    m_listColumn = new QWidget(this);
    auto *column = new QHBoxLayout(m_listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_list->setFixedWidth(320);
    column->addWidget(m_list);
    column->addWidget(new Hairline(Qt::Vertical, m_listColumn));
    row->addWidget(m_listColumn);
    row->addWidget(m_area, 1);

    auto *messages = new QVBoxLayout(m_messagePage);
    messages->setContentsMargins(40, 0, 40, 0);
    messages->setSpacing(12);
    // Equal stretches above and below keep the message and its button in the middle of the page's
    // height.
    messages->addStretch(1);
    m_message->setColor(ColorName::TextSecondary);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    messages->addWidget(m_message);
    messages->addWidget(m_newNote, 0, Qt::AlignHCenter);
    messages->addStretch(1);

    auto *note = new QVBoxLayout(m_notePage);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(0);
    m_editor->setParent(m_notePage);
    m_bottomBar->setParent(m_notePage);
    // The margins belong to this box and not to the label, so refresh() shows and hides the box:
    // hiding only the label would leave an empty strip of 16 above the note. That is why the code
    // reaches it through m_notice->parentWidget().
    auto *noticeBox = new QWidget(m_notePage);
    auto *noticeRow = new QVBoxLayout(noticeBox);
    // In line with the note's text.
    noticeRow->setContentsMargins(40, 12, 40, 4);
    m_notice->setParent(noticeBox);
    m_notice->setColor(ColorName::TextSecondary);
    m_notice->setWordWrap(true);
    noticeRow->addWidget(m_notice);
    noticeBox->hide();
    note->addWidget(noticeBox);
    note->addWidget(m_editor, 1);
    note->addWidget(m_bottomBar);
    m_editor->setAccessory(m_actions);
    m_editor->setSendTo(SelectionSendTo::menuProvider(*m_services.handoff));
    m_editor->editor()->setUrlOpener(m_services.urls);

    m_area->addWidget(m_messagePage);
    m_area->addWidget(m_blankPage);
    m_area->addWidget(m_notePage);

    NotesStore &store = *m_services.store;
    AppNavigation &navigation = *m_services.navigation;
    // A new state can bring the first notes, so a selection is sought before the page is filled;
    // refresh() alone would show the blank page.
    connect(&store, &NotesStore::stateChanged, this, [this] {
        chooseSelection();
        refresh();
    });
    connect(&store, &NotesStore::notesChanged, this, &NotesView::refresh);
    connect(&store, &NotesStore::selectedIDChanged, this, &NotesView::refresh);
    // The text is stored under the id the editor holds, not under the store's selection. When
    // another note is selected, the editor commits its open composition while it still holds the
    // old note, and that last text must go to the old one.
    connect(m_editor, &NoteTextView::changed, this, [this](const QString &text) {
        if (const auto id = m_editor->noteID())
            m_services.store->update(*id, text);
    });
    connect(m_editor, &NoteTextView::escaped, this, [this] {
        // Focus goes to the list only when it stands beside the editor.
        if (listColumnShown())
            m_list->focusList();
    });
    connect(m_newNote, &QAbstractButton::clicked, this, [this] { m_services.navigation->newNote(); });
    connect(m_actions, &NoteActions::deleteRequested, this, [this] {
        if (const auto id = m_editor->noteID())
            m_confirmation->ask(*id);
    });
    for (NoteList *list : {m_list, m_slidingList})
        connect(list, &NoteList::deleteRequested, m_confirmation, &NoteDeleteConfirmation::ask);
    connect(m_panel, &SlideOverPanel::dismissRequested, this, [this] { m_services.navigation->closeSlideOver(); });
    // Hiding or showing the list fades the column; a window that grows or shrinks past the fit
    // just has it or not.
    connect(&navigation, &AppNavigation::noteListHiddenChanged, this, [this] { followLayout(true); });
    for (auto signal : {&AppNavigation::listFitsChanged, &AppNavigation::slideOverChanged,
                        &AppNavigation::historyListHiddenChanged, &AppNavigation::pageChanged})
        connect(&navigation, signal, this, [this] { followLayout(false); });
    connect(m_columnFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setColumnOpacity(value.toReal()); });

    // retranslate() gives the button its text, which the constructor left empty. followLayout()
    // then puts the column at its first state without a fade, since m_columnShown has no value
    // yet.
    retranslate();
    followLayout(false);
    refresh();
}

NotesView::~NotesView() {
    // Child widgets are deleted only after this body, in the base destructors, so the editor can
    // still hand over its text. The store is used here too and has to outlive the page.
    leave();
    // The accessory belongs to the editor's view; it goes with it.
}

int NotesView::compactThreshold(TextSize size) {
    return int(scaled(size, 480, 4));
}

bool NotesView::actionsCompact() const {
    return m_actions->isCompact();
}

// Two separate conditions: the list is not hidden, and the window has room for it. A list that is
// wanted but doesn't fit gives false, and then only the sliding panel can show it.
bool NotesView::listColumnShown() const {
    return !m_services.navigation->listHidden() && m_services.navigation->listFits();
}

NotesView::Area NotesView::area() const {
    if (m_area->currentWidget() == m_notePage)
        return Area::Note;
    if (m_area->currentWidget() == m_blankPage)
        return Area::Nothing;
    // The empty state and the failure state share the message page; only the New Note button tells
    // them apart. isVisibleTo() asks whether the button would show if its page did, so the answer
    // holds while the window itself is hidden.
    return m_newNote->isVisibleTo(m_messagePage) ? Area::Empty : Area::Unavailable;
}

QString NotesView::message() const {
    return m_area->currentWidget() == m_messagePage ? m_message->text() : QString();
}

QString NotesView::notice() const {
    return m_area->currentWidget() == m_notePage && m_notice->parentWidget()->isVisibleTo(m_notePage) ? m_notice->text()
                                                                                                      : QString();
}

// Fills an empty selection and never replaces one: the id from the defaults comes first, then the
// first note in the store's order. With neither, nothing is selected and a later state change
// tries again.
void NotesView::chooseSelection() {
    NotesStore &store = *m_services.store;
    if (store.selectedID())
        return;
    std::optional<QUuid> chosen;
    // A launch override, used as given even when no note has that id.
    if (m_services.defaults) {
        // Text that isn't a UUID parses to a null id, which is passed over in favour of the first
        // note.
        const QUuid fromLaunch(m_services.defaults->get(kNoteID));
        if (!fromLaunch.isNull())
            chosen = fromLaunch;
    }
    if (!chosen && !store.notes().isEmpty())
        chosen = store.notes().first().id;
    if (chosen)
        store.select(chosen);
}

// Brings the whole page in line with the store, and can be called at any time. The checks go from
// the strongest state to the weakest: a reason that keeps notes from being shown, then no notes at
// all, then no selected note, and last the note itself.
void NotesView::refresh() {
    const NotesStore &store = *m_services.store;
    const NotesStore::State &state = store.state();
    // Notes that can only be read are shown, saying why nothing new can be saved.
    const bool readOnly = state.isReadOnly();
    m_notice->parentWidget()->setVisible(readOnly);
    m_notice->setText(readOnly ? store.noticeText() : QString());
    m_editor->editor()->setReadOnly(readOnly);
    // A reason takes over the page only when the store is neither loading nor ready. In the
    // read-only state it does so just when there are no notes; if there are some, the reason
    // stands in the notice above the note instead.
    if (const auto reason = state.reason();
        reason && !state.isLoading() && !state.isReady() && (!readOnly || store.notes().isEmpty())) {
        m_message->setText(store.noticeText());
        m_newNote->hide();
        m_area->setCurrentWidget(m_messagePage);
        return;
    }
    if (state.isReady() && store.notes().isEmpty()) {
        m_message->setText(
            QCoreApplication::translate("Notes", "Write in Markdown. Notes save as you type.", "Notes empty state"));
        m_newNote->show();
        m_area->setCurrentWidget(m_messagePage);
        return;
    }
    const std::optional<LibraryNote> note = store.selectedNote();
    // Reached while loading without a selection, for example, or when the selected id matches no
    // note.
    if (!note) {
        m_area->setCurrentWidget(m_blankPage);
        return;
    }
    m_area->setCurrentWidget(m_notePage);
    // showNote() returns at once for the note it already holds, so a refresh set off by typing
    // doesn't reload the text or move the caret. The actions and the bottom bar get the store's
    // text each time.
    m_editor->showNote(note->id, note->text);
    m_actions->setNoteText(note->text);
    m_bottomBar->setNote(note->text, note->updatedAt);
}

void NotesView::followLayout(bool animated) {
    fadeColumn(listColumnShown(), animated);
    m_panel->setPresented(m_services.navigation->slideOver() == SlidingPanel::List);
    // The panel is a sibling of the page's other widgets and has to be on top of them to cover
    // them.
    if (m_panel->isPresented())
        m_panel->raise();
}

bool NotesView::isColumnFading() const {
    return m_columnFade->state() == QAbstractAnimation::Running;
}

// m_columnShown is the state the column is headed for, not what is drawn, so repeated calls with
// the same target leave a running fade alone. A new target starts from the present opacity: a
// column being hidden that has reached 0.4 and is shown again runs from 0.4 to 1 without a jump.
void NotesView::fadeColumn(bool shown, bool animated) {
    if (m_columnShown == shown)
        return;
    const bool first = !m_columnShown.has_value();
    m_columnShown = shown;
    m_columnFade->stop();
    m_columnFade->setStartValue(m_columnOpacity);
    m_columnFade->setEndValue(shown ? 1.0 : 0.0);
    // The first layout, a change that asks for no animation and a page that isn't visible go
    // straight to the end value.
    const bool instant = first || !animated || !isVisible();
    startReducibleAnimation(m_columnFade, instant ? std::nullopt : std::optional(Animation::standard()), this);
}

// Called for each value of the fade. On the way to 0, a value of 0.5 installs the effect and keeps
// the column visible; the final 0 removes the effect and hides the column. On the way to 1, the
// end removes the effect and leaves the column shown.
void NotesView::setColumnOpacity(qreal opacity) {
    m_columnOpacity = opacity;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_listColumn->graphicsEffect());
    if (opacity == m_columnFade->endValue().toReal()) {
        // At rest the column draws as it would without a fade; gone, it leaves its room.
        if (effect)
            m_listColumn->setGraphicsEffect(nullptr);
        m_listColumn->setVisible(opacity > 0);
        return;
    }
    if (!effect) {
        // The widget owns the effect, and setGraphicsEffect(nullptr) deletes it, so each fade
        // makes a new one and no pointer to it is kept.
        effect = new QGraphicsOpacityEffect(m_listColumn);
        m_listColumn->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
    m_listColumn->setVisible(true);
}

// Measures the editor area and not the page, because the list column takes its width from the same
// row.
void NotesView::updateCompact() {
    m_actions->setCompact(m_area->width() < compactThreshold(Environment::textSize(this)));
}

// The order matters: ending the composition can still emit changed(), which updates the note in
// the store, and this has to happen before the store is told that the note is left.
void NotesView::leave() {
    m_editor->commitComposition();
    m_services.store->leaveSelectedNote();
}

void NotesView::retranslate() {
    m_newNote->setText(NoteSummary::newNoteTitle());
    refresh();
}

void NotesView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    chooseSelection();
    refresh();
    // The list takes the focus only when it stands beside the editor, no search is under way and
    // the editor doesn't hold the focus already.
    if (m_services.store->searchText().isEmpty() && listColumnShown() && !m_services.focus->isFocused())
        m_list->focusList();
}

void NotesView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    leave();
}

void NotesView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateCompact();
}

bool NotesView::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // Showing or hiding the column changes the editor area's width without resizing the page, so
    // resizeEvent() doesn't see it; the layout request does. An environment change can bring a new
    // text size, which moves the threshold.
    if (Environment::isChange(event) || event->type() == QEvent::LayoutRequest)
        updateCompact();
    return handled;
}

} // namespace velmora
