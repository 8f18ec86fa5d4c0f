#include "quickswitcher/quickswitcherlist.h"

#include "core/runinbackground.h"
#include "library/library.h"
#include "notes/notesummary.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherdates.h"
#include "text/searchmatches.h"
#include "ui/environment.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"
#include "workspace/datesection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <utility>

namespace velmora {

namespace {

constexpr qsizetype kSnippetBack = 20;
constexpr qsizetype kSnippetLength = 300;
constexpr int kLayoutBatch = 200;

QString oneLine(QString text) {
    // Every white space, not only ASCII's: a line or paragraph separator would break the row.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.replace(whiteSpace, QStringLiteral(" "));
}

} // namespace

QuickSwitcherList::QuickSwitcherList(QuickSwitcher &switcher, QWidget *parent)
    : QWidget(parent), m_switcher(switcher), m_model(new SectionedListModel(this)), m_view(new SectionedListView(this)),
      m_empty(new StyledLabel(Typography::Body, this)) {
    auto *stack = new QStackedLayout(this);
    // Room below the last row.
    stack->setContentsMargins(0, 0, 0, 8);
    m_view->setListModel(m_model);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tens of thousands of results are laid out a screenful at a time after the first is shown.
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(kLayoutBatch);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    m_empty->setColor(ColorName::TextSecondary);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(24, 24, 24, 24);
    stack->addWidget(m_view);
    stack->addWidget(m_empty);

    connect(m_view, &SectionedListView::itemClicked, this, [this](const QString &id) {
        m_switcher.select(id);
        // A copy: opening closes the switcher, which may rebuild the results.
        const std::optional<QuickSwitcherItem> chosen = m_switcher.selectedItem();
        if (chosen && chosen->id() == id)
            m_switcher.open(*chosen);
    });
    // A click moves the view's current row first; the switcher's selection follows it.
    connect(m_view, &SectionedListView::currentIdChanged, this, [this](const QString &id) {
        if (!id.isEmpty())
            m_switcher.select(id);
    });
    connect(&m_switcher, &QuickSwitcher::sectionsChanged, this, &QuickSwitcherList::rebuild);
    connect(&m_switcher, &QuickSwitcher::selectionChanged, this, &QuickSwitcherList::showSelection);
    m_stale = true;
}

bool QuickSwitcherList::event(QEvent *event) {
    if (event->type() == QEvent::LanguageChange || (Environment::isChange(event) && event->type() != QEvent::Polish)) {
        m_dates.reset();
        m_dateWidth.reset();
        rebuild();
    }
    return QWidget::event(event);
}

ListItem QuickSwitcherList::rowOf(const QuickSwitcherItem &given, const QString &sectionId, const QString &sectionTitle,
                                  const QStringList &terms, const QuickSwitcherDates &dates, const QDateTime &now,
                                  const icu::Calendar &calendar) {
    // A note's body is read only for a term its title lacks.
    const QuickSwitcherItem item = given.summarized(false);
    const bool isHistory = item.kind.type() == QuickSwitcherItem::Kind::Type::History;
    QString title = item.title;
    if (isHistory && !terms.isEmpty())
        title = searchSnippet(item.title, terms, kSnippetBack, kSnippetLength).value_or(item.title);
    QString detail;
    if (!isHistory) {
        const SearchableText searchableTitle(item.title);
        QStringList missing;
        for (const QString &term : terms) {
            if (!searchableTitle.containsAll(SearchableText::foldTerms({term})))
                missing.append(term);
        }
        // A long note is read only as far as its first match and the snippet after it.
        if (!missing.isEmpty())
            detail = (given.noteText.isNull()
                          ? searchSnippet(given.detail, missing, kSnippetBack, kSnippetLength)
                          : NoteSummary::previewSnippet(given.noteText, missing, kSnippetBack, kSnippetLength))
                         .value_or(QString());
    }
    ListItem row;
    row.id = item.id();
    row.section = sectionId;
    row.sectionTitle = sectionTitle;
    row.title = oneLine(title);
    row.subtitle = detail;
    row.meta = isHistory ? toolName(item.kind.tool()) : QString();
    row.trailing = item.date ? dates.label(*item.date, now, calendar) : QString();
    row.symbol = item.symbol();
    return row;
}

bool QuickSwitcherList::sameRows(const QList<QuickSwitcherSection> &before, const QList<QuickSwitcherSection> &after) {
    if (before.size() != after.size())
        return false;
    for (qsizetype s = 0; s < before.size(); ++s) {
        const QList<QuickSwitcherItem> &was = before.at(s).items;
        const QList<QuickSwitcherItem> &is = after.at(s).items;
        if (before.at(s).id != after.at(s).id || was.size() != is.size())
            return false;
        if (was.isSharedWith(is))
            continue;
        for (qsizetype i = 0; i < was.size(); ++i) {
            if (!(was.at(i).kind == is.at(i).kind))
                return false;
        }
    }
    return true;
}

void QuickSwitcherList::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_stale)
        rebuild();
}

void QuickSwitcherList::rebuild() {
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    // Kept by the rows: the switcher builds new sections on its next change.
    const QList<QuickSwitcherSection> sections = m_switcher.sections();
    const QStringList terms = Library::searchTerms(m_switcher.query()).value_or(QStringList());
    if (!m_dates || m_dates->locale() != QLocale()) {
        m_dates = std::make_shared<const QuickSwitcherDates>(QLocale());
        m_dateWidth.reset();
    }
    const std::shared_ptr<const QuickSwitcherDates> dates = m_dates;
    const std::shared_ptr<const icu::Calendar> calendar = DateSection::currentCalendar();
    const QDateTime now = QDateTime::currentDateTime();
    // A word found in thousands of notes and runs lists them all; only the rows drawn are made.
    SectionedListModel::MadeItems made;
    for (const QuickSwitcherSection &section : sections) {
        made.sections.append({made.count, section.id, section.title});
        made.count += int(section.items.size());
    }
    const auto at = [sections, starts = made.sections](int index) -> const QuickSwitcherItem & {
        const qsizetype section = SectionedListModel::sectionIndexOf(starts, index);
        return sections.at(section).items.at(index - starts.at(section).first);
    };
    made.idAt = [at](int index) { return at(index).id(); };
    made.make = [at, starts = made.sections, terms, dates, calendar, now](int index) {
        const SectionedListModel::Section &section = starts.at(SectionedListModel::sectionIndexOf(starts, index));
        return rowOf(at(index), section.id, section.title, terms, *dates, now, *calendar);
    };
    ListRowStyle style = m_view->rowDelegate()->style();
    const TextSize textSize = Environment::textSize(this);
    if (!m_dateWidth || m_dateWidth->first != textSize)
        m_dateWidth = std::pair(textSize, dates->columnWidth(textSize, *calendar));
    const int dateWidth = m_dateWidth->second;
    if (style.trailingWidth != dateWidth) {
        style.trailingWidth = dateWidth;
        m_view->setRowStyle(style);
    }
    // History is the last section: its next page is asked for when the view reaches the end.
    if (m_switcher.hasMoreHistory())
        made.more = [this] { m_switcher.loadMoreHistory(); };
    // Comparing the kinds costs a fraction of making and comparing tens of thousands of ids.
    made.sameRowsAsBefore = sameRows(m_shown, sections);
    // The selected row the user sees stays where it stands when rows arrive above it (a section
    // that comes late), as a page keeps the reader's place.
    const QString keptId = m_view->currentId();
    std::optional<int> keptTop;
    if (!keptId.isEmpty()) {
        const QRect was = m_view->visualRect(m_view->currentIndex());
        if (m_view->viewport()->rect().intersects(was))
            keptTop = was.top();
    }
    m_model->setHighlightTerms(terms);
    m_model->setMadeItems(std::move(made));
    const std::optional<QuickSwitcherItem> selected = m_switcher.selectedItem();
    if (keptTop && selected && selected->id() == keptId) {
        // Laid out now, before a paint; a row far down not laid out yet has no place to keep.
        const QRect now = m_view->visualRect(m_model->index(m_model->rowOf(keptId)));
        if (now.isValid()) {
            QScrollBar *bar = m_view->verticalScrollBar();
            bar->setValue(bar->value() + now.top() - *keptTop);
        }
    }
    // The previous results are freed on a pool thread, as the switcher's own are.
    releaseInBackground(std::exchange(m_shown, sections));
    m_empty->setText(QCoreApplication::translate("QuickSwitcher", "No matches for “%1”",
                                                 "Quick switcher with no results; placeholder is the typed text")
                         .arg(m_switcher.query()));
    // Nothing is said while a search is still out: the list stays empty until every search has
    // answered, then says "No matches" or shows what came.
    const bool noMatches = sections.isEmpty() && !m_switcher.isSearching();
    static_cast<QStackedLayout *>(layout())->setCurrentWidget(noMatches ? static_cast<QWidget *>(m_empty) : m_view);
    showSelection();
}

void QuickSwitcherList::showSelection() {
    const std::optional<QuickSwitcherItem> selected = m_switcher.selectedItem();
    m_view->setCurrentId(selected ? selected->id() : QString());
}

} // namespace velmora
