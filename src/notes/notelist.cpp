/*
 * Shows the store's notes as a searchable list under date headings, and turns keys, clicks and
 * menu choices into selections, openings and delete requests. The store holds the state: the
 * search field writes its text there, and the store's signals bring rows, selection and enabled
 * controls up to date here. rebuild() describes the rows by a count, sections and two functions
 * that make a row on request, with titles and previews kept in a cache that outlives each rebuild.
 * m_following is raised while this code itself moves the current row, so that the move is not
 * written back as the user's choice.
 */
#include "notes/notelist.h"

#include "notes/notesstore.h"
#include "notes/notesummary.h"
#include "text/dateskeletoncache.h"
#include "text/searchmatches.h"
#include "ui/button.h"
#include "ui/listrowdelegate.h"
#include "ui/searchfield.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"
#include "workspace/itemcontextmenu.h"
#include "workspace/sendabletext.h"

#include <QCache>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

namespace {

// The key identifies a section from one rebuild to the next. Several months can be listed at once
// and share one kind, so a month is keyed by its start; the prefix keeps that number apart from
// the kind numbers of the other sections.
QString sectionKey(const DateSection &section) {
    if (section.kind() == DateSection::Kind::Month)
        return QStringLiteral("month-") + QString::number(section.monthStart().toMSecsSinceEpoch());
    return QString::number(int(section.kind()));
}

} // namespace

// The titles and the bodies snippets are cut from of the notes whose rows were made last, kept
// while a note's text stays the same: each keystroke of a search makes the rows shown again, and
// stripping a note's Markdown is most of what a row costs. A long note counts for more, so a few
// notes of megabytes are kept rather than hundreds.
class NoteList::Summaries {
public:
    // One note's text with the title and preview drawn from it, each worked out on first request
    // and then kept. A list that is not searching asks for titles only, so it never pays for
    // previews.
    class Summary {
    public:
        explicit Summary(QString text) : m_text(std::move(text)) {}
        const QString &text() const { return m_text; }
        const QString &title() {
            if (!m_title)
                m_title = NoteSummary::title(m_text);
            return *m_title;
        }
        const QString &preview() {
            if (!m_preview)
                m_preview = NoteSummary::preview(m_text);
            return *m_preview;
        }

    private:
        QString m_text;
        std::optional<QString> m_title;
        std::optional<QString> m_preview;
    };

    // Valid until the next call.
    Summary &of(const LibraryNote &note) {
        // A hit needs the same id and the same text. After an edit the text differs, and the
        // insert below replaces the entry under that id, which the cache deletes.
        Summary *kept = m_kept.object(note.id);
        if (kept && kept->text() == note.text)
            return *kept;
        auto *made = new Summary(note.text);
        m_kept.insert(note.id, made, 1 + qsizetype(note.text.size() / kUnit));
        return *made;
    }

private:
    // A text of 40,000 characters costs 1 + 40000 / 16384 = 3 of the cache's 1024, so about 341
    // notes of that length fit, against 1024 notes shorter than one unit.
    static constexpr qsizetype kUnit = qsizetype(16) * 1024; // characters counted as one more
    QCache<QUuid, Summary> m_kept{1024};
};

// The connections are made before the store's search text is put into the field; the handler then
// finds both texts equal and writes nothing back. The closing calls bring texts, enabled state and
// rows to the store's present state, since its signals report only later changes.
NoteList::NoteList(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_title(new StyledLabel(Typography::CardTitle, this)),
      m_newNote(new Button(QString(), QStringLiteral("square.and.pencil"), IconButtonStyle{}, this)),
      m_search(new SearchField(QString(), nullptr, this)), m_empty(new StyledLabel(Typography::Body, this)),
      m_model(new SectionedListModel(this)), m_view(new SectionedListView(this)),
      m_summaries(std::make_shared<Summaries>()) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 32, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 12, 16);
    header->setSpacing(4);
    m_title->setHeading(true);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_newNote, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *search = new QHBoxLayout;
    // The field's own band is taken off the margin on both sides, so that what lies inside the
    // band starts 10 pixels in, like the rows below with their outer margin of 10.
    search->setContentsMargins(10 - SearchField::kRingBand, 0, 10 - SearchField::kRingBand, 8);
    search->addWidget(m_search);
    column->addLayout(search);

    auto *empty = new QHBoxLayout;
    empty->setContentsMargins(20, 8, 20, 0);
    m_empty->setColor(ColorName::TextSecondary);
    m_empty->setWordWrap(true);
    empty->addWidget(m_empty);
    column->addLayout(empty);

    m_view->setListModel(m_model);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A new selection slides into view; the first showing centres it at once.
    m_view->setScrollAnimation(Animation::standard());
    ListRowStyle style;
    style.outer = {10, 0, 10, 0};
    style.headerMargins = {20, 12, 20, 4};
    m_view->setRowStyle(style);
    column->addWidget(m_view, 1);

    // Filters see events before the widgets do, which lets eventFilter() take over focus and keys
    // that the view or the line edit would handle in their own way.
    m_view->installEventFilter(this);
    m_search->lineEdit()->installEventFilter(this);

    NotesStore &store = *m_services.store;
    connect(m_newNote, &QAbstractButton::clicked, this, [this] { m_services.navigation->newNote(); });
    // The store's searchTextChanged sets the field in turn; comparing first on both sides ends
    // that circle after one pass.
    connect(m_search, &SearchField::textChanged, this, [this](const QString &text) {
        if (text != m_services.store->searchText())
            m_services.store->setSearchText(text);
    });
    connect(m_search, &SearchField::exitRequested, this, [this] {
        if (!m_search->text().isEmpty())
            m_search->setText(QString());
    });
    connect(m_search, &SearchField::submitted, this, [this] { open(); });
    // Only moves made by the user reach the store. Without the m_following test, replacing the
    // rows would overwrite the stored selection with whatever row became current; an empty id
    // never clears it.
    connect(m_view, &SectionedListView::currentIdChanged, this, [this](const QString &id) {
        if (m_following || id.isEmpty())
            return;
        m_services.store->select(QUuid(id));
    });
    // A click goes through the navigation, whereas moving the current row with the keys selects in
    // the store directly.
    connect(m_view, &SectionedListView::itemClicked, this, [this](const QString &id) {
        m_services.navigation->selectNote(QUuid(id));
        focusList();
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, &NoteList::showContextMenu);
    connect(&store, &NotesStore::notesChanged, this, &NoteList::rebuild);
    connect(&store, &NotesStore::searchTextChanged, this, [this] {
        if (m_search->text() != m_services.store->searchText())
            m_search->setText(m_services.store->searchText());
        rebuild();
    });
    connect(&store, &NotesStore::selectedIDChanged, this, &NoteList::followSelection);
    connect(&store, &NotesStore::stateChanged, this, &NoteList::followState);

    m_search->setText(store.searchText());
    retranslate();
    followState();
    rebuild();
}

NoteList::~NoteList() = default;

QString NoteList::sectionTitle(const DateSection &section, const QDateTime &now, const icu::Calendar &calendar,
                               const QLocale &locale) {
    switch (section.kind()) {
    case DateSection::Kind::Today: return QCoreApplication::translate("Notes", "Today", "Note list date section");
    case DateSection::Kind::Yesterday:
        return QCoreApplication::translate("Notes", "Yesterday", "Note list date section");
    case DateSection::Kind::Previous7Days:
        return QCoreApplication::translate("Notes", "Previous 7 Days", "Note list date section");
    case DateSection::Kind::Month: return DateSection::monthTitle(section.monthStart(), now, calendar, locale);
    }
    return {};
}

// These are ICU skeletons, whose field order and punctuation the locale decides; "jm" also leaves
// the choice of a 12 or 24 hour clock to it. The results are string literals, so rebuild() can
// keep the bare pointers.
const char *NoteList::rowDateSkeleton(const DateSection &section) {
    switch (section.kind()) {
    case DateSection::Kind::Today:
    case DateSection::Kind::Yesterday: return "jm";
    case DateSection::Kind::Previous7Days: return "EEE";
    case DateSection::Kind::Month: return "MMMd";
    }
    return "MMMd";
}

// Runs in three steps: describe the new rows, compare them with the last rebuild's to decide what
// can be kept and whether to animate, then apply them to the view. The comparisons read members
// that the same pass overwrites, so their order matters.
void NoteList::rebuild() {
    const NotesStore &store = *m_services.store;
    const QList<LibraryNote> filtered = store.filteredNotes();
    const QString query = store.searchText().trimmed();
    const bool searching = !query.isEmpty();
    // The trimmed query is one term and is not split at spaces: "red wine" is looked for as a
    // whole phrase.
    const QStringList terms = searching ? QStringList{query} : QStringList{};
    const QDateTime now = m_services.now();

    // The rows are made only as the view reaches them: a search over thousands of notes would
    // otherwise write every note's title, date and snippet on each keystroke.
    struct Rows {
        QList<LibraryNote> notes; // in list order
        std::unique_ptr<icu::Calendar> calendar;
        DateSkeletonCache dates;
        QList<const char *> dateSkeletons; // by section
        // Each row's id, written when something first asks for it.
        std::vector<QString> ids;
        // A null string marks an id not written yet, as a written one is never null. The vector
        // gets its full size before any row is asked for, so the returned references stay valid as
        // long as the rows do.
        const QString &idAt(int index) {
            QString &id = ids.at(size_t(index));
            if (id.isNull())
                id = notes.at(index).id.toString(QUuid::WithoutBraces);
            return id;
        }
    };
    const QLocale locale = m_services.formattingLocale();
    // Both functions handed to the model share this object, which keeps the notes, calendar and
    // date formats alive after rebuild() has returned.
    auto rows = std::make_shared<Rows>(Rows{{}, DateSection::currentCalendar(), DateSkeletonCache(locale), {}, {}});
    SectionedListModel::MadeItems made;
    QList<QUuid> order;
    // Without a calendar the notes cannot be put into date sections, so the count stays 0 and the
    // list has no rows.
    if (rows->calendar) {
        rows->notes = filtered;
        rows->ids.resize(size_t(filtered.size()));
        order.reserve(filtered.size());
        for (const LibraryNote &note : filtered)
            order.append(note.id);
        // dateSkeletons grows in step with the sections, so one section index serves both lists.
        // With sections starting at 0, 3 and 7, row 5 belongs to index 1 and takes its heading and
        // its date skeleton from there.
        for (const DateSectionStart &start : NoteSummary::dateSections(filtered, now, *rows->calendar)) {
            made.sections.append({int(start.first), sectionKey(start.section),
                                  sectionTitle(start.section, now, *rows->calendar, locale)});
            rows->dateSkeletons.append(rowDateSkeleton(start.section));
        }
    }
    made.count = int(rows->notes.size());
    made.idAt = [rows](int index) { return rows->idAt(index); };
    // This runs long after rebuild() has ended, so it captures copies and shared pointers, never a
    // reference to a local or the list itself.
    made.make = [rows, starts = made.sections, terms, summaries = m_summaries](int index) {
        const qsizetype at = SectionedListModel::sectionIndexOf(starts, index);
        const SectionedListModel::Section &section = starts.at(at);
        const LibraryNote &note = rows->notes.at(index);
        // The reference holds until the cache is asked again, so one row must finish with its
        // summary before another note is looked up.
        Summaries::Summary &summary = summaries->of(note);
        ListItem item;
        item.id = rows->idAt(index);
        item.section = section.id;
        item.sectionTitle = section.title;
        item.title = summary.title();
        item.trailing = rows->dates[rows->dateSkeletons.at(at)].format(note.updatedAt, *rows->calendar);
        if (!terms.isEmpty()) {
            // Around the first match in the body; the second line when only the title matches.
            item.subtitle = searchSnippet(summary.preview(), terms, 20, 300)
                                .value_or(NoteSummary::subtitle(note.text).value_or(QString()));
        }
        // showContextMenu() reads the note's id back from here.
        item.payload = note.id;
        return item;
    };
    // The same notes under the same headings as the last keystroke's: the model keeps its rows
    // without reading every id again.
    QList<std::pair<int, QString>> sectionStarts;
    sectionStarts.reserve(made.sections.size());
    for (const SectionedListModel::Section &section : std::as_const(made.sections))
        sectionStarts.append({section.first, section.id});
    // The notes alone are not enough: past midnight the same notes in the same order can move from
    // Today to Yesterday, which changes a section's key. The comparison must come before the two
    // moves below.
    made.sameRowsAsBefore = m_built && order == m_order && sectionStarts == m_sectionStarts;
    m_order = std::move(order);
    m_sectionStarts = std::move(sectionStarts);

    // A search starting or ending, and a note made or deleted, move the rows to their new
    // places; typing on in a search, or editing a note, changes them at once. The notes' ids are
    // gathered again only when the store holds other notes than the last time.
    if (!store.notes().isSharedWith(m_notes) || !m_built) {
        // The copy shares its data with the store's list until the store changes that list and
        // detaches; that is how the test above notices a change without comparing notes.
        m_notes = store.notes();
        QSet<QUuid> ids;
        ids.reserve(m_notes.size());
        for (const LibraryNote &note : std::as_const(m_notes))
            ids.insert(note.id);
        // Sets ignore order and content, so editing a note or moving it to the top does not count
        // as a change here.
        m_idsChanged = ids != m_ids;
        m_ids = std::move(ids);
    }
    const bool ready = store.state().isReady();
    // Typing "a" into an empty field animates, going on to "ab" does not. For a change of notes
    // both this rebuild and the last must have been ready, so notes arriving as the store loads
    // appear at once, as does the first build.
    const bool animate = m_built && ((searching != m_searching) || (m_ready && ready && m_idsChanged));
    m_built = true;
    m_searching = searching;
    m_ready = ready;
    m_idsChanged = false;
    // This captures locals by reference and moves the made rows out, so it has to run once, before
    // rebuild() returns.
    const auto change = [&] {
        ListRowStyle style = m_view->rowDelegate()->style();
        const int lines = searching ? 1 : 0;
        // Rows have a snippet line only during a search. The style is set only when that changes,
        // not on each keystroke.
        if (style.subtitleLines != lines) {
            style.subtitleLines = lines;
            style.inner = searching ? QMargins{10, 8, 10, 8} : QMargins{10, 0, 10, 0};
            m_view->setRowStyle(style);
        }
        m_model->setHighlightTerms(terms);
        // Replacing the rows can change the current one. The flag keeps that from the store, and
        // followSelection() then puts the stored selection back.
        m_following = true;
        m_model->setMadeItems(std::move(made));
        m_following = false;
        followSelection();
    };
    if (animate)
        m_view->transition(change, Animation::standard());
    else
        m_view->changeRows(change);
    // An empty library shows no message; the label is for notes that exist but do not match.
    m_empty->setVisible(filtered.isEmpty() && !store.notes().isEmpty());
}

// The id must be written without braces, as the rows' ids are, or no row would match. The flag
// ends as false rather than at its earlier value, so callers finish their own guarded part before
// calling this.
void NoteList::followSelection() {
    const auto &selected = m_services.store->selectedID();
    m_following = true;
    m_view->setCurrentId(selected ? selected->toString(QUuid::WithoutBraces) : QString());
    m_following = false;
}

void NoteList::followState() {
    const NotesStore::State &state = m_services.store->state();
    // Notes that can only be read can still be searched.
    m_search->setEnabled(state.isReady() || state.isReadOnly());
    m_newNote->setEnabled(state.isReady());
}

// Section headings are translated in rebuild(), so a language change needs both calls.
void NoteList::retranslate() {
    m_title->setText(QCoreApplication::translate("Notes", "Notes", "Sidebar item and page title"));
    m_search->setPlaceholder(QCoreApplication::translate("Notes", "Search", "Note list search field placeholder"));
    m_empty->setText(
        QCoreApplication::translate("Notes", "No matching notes.", "Note list when the search finds nothing"));
    m_newNote->setText(NoteSummary::newNoteTitle());
}

void NoteList::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Only the first showing centres the selected note; later ones leave the scroll position as
    // the user left it.
    m_shown = true;
    if (const auto &selected = m_services.store->selectedID())
        m_view->scrollToId(selected->toString(QUuid::WithoutBraces), QAbstractItemView::PositionAtCenter);
}

void NoteList::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        rebuild();
    }
    QWidget::changeEvent(event);
}

// With A and B matching, a selected B is opened, while a selected C that does not match gives way
// to A. The editor is asked first: if it refuses, the selection is not moved and the result is
// false, which lets the key go on to the view.
bool NoteList::open() {
    const QList<LibraryNote> filtered = m_services.store->filteredNotes();
    if (filtered.isEmpty())
        return false;
    const auto &selected = m_services.store->selectedID();
    QUuid target = filtered.first().id;
    if (selected &&
        std::any_of(filtered.cbegin(), filtered.cend(), [&](const LibraryNote &n) { return n.id == *selected; }))
        target = *selected;
    if (!m_services.focusEditor(target))
        return false;
    if (selected != target)
        m_services.navigation->selectNote(target);
    return true;
}

void NoteList::focusList() {
    m_view->setFocus(Qt::OtherFocusReason);
}

bool NoteList::listHasFocus() const {
    return m_view->hasFocus();
}

void NoteList::showContextMenu(const QPoint &point) {
    // A point beside the rows gives an invalid index, whose row is -1. No menu opens without an
    // item or without a handoff.
    const QModelIndex index = m_view->indexAt(point);
    const ListItem *item = m_model->itemAt(index.row());
    if (!item || !m_services.handoff)
        return;
    // The id is copied because the menu runs its own event loop, during which a rebuild may
    // replace the item.
    const QUuid id = item->payload.toUuid();
    std::optional<SendableText> content;
    for (const LibraryNote &note : m_services.store->notes()) {
        if (note.id == id)
            content = SendableText::fromNote(note.text, NoteSummary::title(note.text));
    }
    QMenu menu(this);
    QPointer<NoteList> self(this);
    ItemContextMenu::addTo(&menu, content, *m_services.handoff, [self, id] {
        if (self)
            emit self->deleteRequested(id);
    });
    menu.exec(m_view->viewport()->mapToGlobal(point));
}

bool NoteList::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_view && event->type() == QEvent::FocusIn && !m_following) {
        // Qt makes the first row current when a list first takes focus: the store's selection
        // stands, even when it is none.
        m_following = true;
        // The event is sent to the view again from inside its own filter. With the flag up, the
        // second pass skips this branch and lets the view handle the focus; the stored selection
        // is then restored, and returning true keeps the view from handling the event twice.
        QCoreApplication::sendEvent(m_view, event);
        m_following = false;
        followSelection();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Down leaves the field for the rows and selects the first match; without a match only the
    // focus moves. The selection is made first, so the focus handling above finds it in the store.
    if (watched == m_search->lineEdit() && key->key() == Qt::Key_Down) {
        const QList<LibraryNote> filtered = m_services.store->filteredNotes();
        if (!filtered.isEmpty())
            m_services.store->select(filtered.first().id);
        focusList();
        return true;
    }
    if (watched == m_view) {
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && open())
            return true;
        // Ctrl may come with further modifiers, but Backspace or Delete alone goes on to the view.
        // Nothing is deleted here: the signal only asks, and with no note selected the key is
        // passed on.
        if ((key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            if (const auto &selected = m_services.store->selectedID()) {
                emit deleteRequested(*selected);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
