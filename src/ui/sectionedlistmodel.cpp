/*
 * Turns a list of items into flat rows, a heading before the items of its section, and loads
 * longer pieces of the list through a loader. Lists that are set or loaded go through showMade,
 * which builds the rows and either keeps those already there or resets the model. Rows hold only
 * indexes into m_made, so m_made, m_rows and m_madeCache have to change together, between the
 * model's begin and end calls. The paging methods first set m_offset and m_limit, which load then
 * reads.
 */
#include "ui/sectionedlistmodel.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace velmora {

SectionedListModel::SectionedListModel(QObject *parent) : QAbstractListModel(parent) {}

void SectionedListModel::setItems(QList<ListItem> items) {
    setMadeItems(madeOf(std::move(items)));
}

// Dropping the loader makes a later reload or refresh do nothing, so neither can replace the given
// list with a loaded one.
void SectionedListModel::setMadeItems(MadeItems made) {
    m_loads.cancel();
    m_loader = {};
    showMade(std::move(made));
}

// Both functions share one list, so copying a MadeItems doesn't copy the items. A section starts
// wherever the id differs from the item before: sections a, a, b, a give starts at 0, 2 and 3,
// with a heading for a twice.
SectionedListModel::MadeItems SectionedListModel::madeOf(QList<ListItem> items) {
    auto whole = std::make_shared<const QList<ListItem>>(std::move(items));
    MadeItems made;
    made.count = int(whole->size());
    for (int i = 0; i < made.count; ++i) {
        const ListItem &at = whole->at(i);
        if (i == 0 || at.section != whole->at(i - 1).section)
            made.sections.append({i, at.section, at.sectionTitle});
    }
    made.idAt = [whole](int index) { return whole->at(index).id; };
    made.make = [whole](int index) { return whole->at(index); };
    return made;
}

// Sections starting at 0 and 2 with a count of 3 give heading 0, item 0, item 1, heading 2, item
// 2. An item before the first section's start would get no row.
QList<SectionedListModel::Row> SectionedListModel::rowsOf(const MadeItems &made) {
    QList<Row> rows;
    rows.reserve(made.count + made.sections.size());
    for (qsizetype s = 0; s < made.sections.size(); ++s) {
        const int first = made.sections[s].first;
        const int end = s + 1 < made.sections.size() ? made.sections[s + 1].first : made.count;
        rows.append({RowKind::Header, first});
        for (int i = first; i < end; ++i)
            rows.append({RowKind::Item, i});
    }
    return rows;
}

bool SectionedListModel::removeItem(const QString &id) {
    const int row = rowOf(id);
    if (row < 0)
        return false;
    m_loads.cancel();
    const int index = m_rows[row].item;
    const qsizetype section = sectionIndexOf(m_made.sections, index);
    const int first = m_made.sections[section].first;
    const int end = section + 1 < m_made.sections.size() ? m_made.sections[section + 1].first : m_made.count;
    const bool alone = end - first == 1;

    MadeItems made;
    made.count = m_made.count - 1;
    for (qsizetype s = 0; s < m_made.sections.size(); ++s) {
        if (s == section && alone)
            continue;
        Section kept = m_made.sections[s];
        // Sections after the shortened one now start one item earlier.
        if (s > section)
            --kept.first;
        made.sections.append(kept);
    }
    // Maps an index of the shorter list to the old one: with item 2 taken out, 1 stays 1 and 2
    // becomes 3. The old functions are wrapped rather than rebuilt, so repeated removals nest
    // until a new list is shown.
    const auto skip = [index](int i) { return i < index ? i : i + 1; };
    made.idAt = [idAt = m_made.idAt, skip](int i) { return idAt(skip(i)); };
    made.make = [make = m_made.make, skip](int i) { return make(skip(i)); };
    made.more = m_made.more;

    // A section's only item stands right below its heading, so the two rows go as one range.
    const int firstRow = alone ? row - 1 : row;
    beginRemoveRows(QModelIndex(), firstRow, row);
    m_made = std::move(made);
    // The cache is keyed by index, and the indexes after the removed item have shifted.
    m_madeCache.clear();
    m_rows = rowsOf(m_made);
    endRemoveRows();
    return true;
}

void SectionedListModel::showMade(MadeItems made) {
    m_loaded = true;
    QList<Row> rows = rowsOf(made);
    // The same rows (by kind, section and id) only change their texts, so the view keeps its
    // scroll position; new rows after the same ones are added; anything else starts afresh.
    const auto oldKey = [this](int row) {
        const Row &at = m_rows[row];
        const QString section = sectionOf(at.item).id;
        return std::pair(section, at.kind == RowKind::Header ? QString() : idAt(at.item));
    };
    // Reads made, not sectionOf and idAt, because those still answer from the old list in m_made.
    const auto newKey = [&](int row) {
        const Row &at = rows[row];
        return std::pair(sectionIn(made.sections, at.item).id,
                         at.kind == RowKind::Header ? QString() : made.idAt(at.item));
    };
    const int before = int(m_rows.size());
    const int after = int(rows.size());
    // Fewer rows start afresh whatever they hold.
    bool same = after >= before;
    // The maker's word is taken only while the row counts agree; otherwise the rows are compared
    // one by one.
    if (!(made.sameRowsAsBefore && after == before)) {
        for (int row = 0; same && row < before; ++row)
            same = m_rows[row].kind == rows[row].kind && oldKey(row) == newKey(row);
    }
    if (same) {
        // Going from 3 rows to 5 announces rows 3 and 4 as new.
        if (after > before)
            beginInsertRows(QModelIndex(), before, after - 1);
        m_made = std::move(made);
        m_madeCache.clear();
        m_rows = std::move(rows);
        if (after > before)
            endInsertRows();
        if (before > 0)
            emit dataChanged(index(0), index(before - 1));
    } else {
        beginResetModel();
        m_made = std::move(made);
        m_madeCache.clear();
        m_rows = std::move(rows);
        endResetModel();
    }
    emit loaded();
}

int SectionedListModel::itemCount() const {
    return m_made.count;
}

// The index isn't checked here. The reference points into the cache, so it ends when showMade or
// removeItem clears that.
const ListItem &SectionedListModel::item(int index) const {
    auto found = m_madeCache.find(index);
    if (found == m_madeCache.end())
        found = m_madeCache.emplace(index, m_made.make(index)).first;
    return found->second;
}

QString SectionedListModel::idAt(int index) const {
    return m_made.idAt(index);
}

const SectionedListModel::Section &SectionedListModel::sectionOf(int index) const {
    return sectionIn(m_made.sections, index);
}

// Finds the first section starting after index and steps back one. With starts 0, 3 and 7, index 3
// finds the one at 7 and gives 1.
qsizetype SectionedListModel::sectionIndexOf(const QList<Section> &sections, int index) {
    auto after = std::upper_bound(sections.cbegin(), sections.cend(), index,
                                  [](int i, const Section &section) { return i < section.first; });
    return after - sections.cbegin() - 1;
}

const SectionedListModel::Section &SectionedListModel::sectionIn(const QList<Section> &sections, int index) {
    return sections.at(sectionIndexOf(sections, index));
}

void SectionedListModel::setLoader(Loader loader, int pageSize) {
    m_loader = std::move(loader);
    // With a page of 0, an empty answer would count as a full page.
    m_pageSize = std::max(1, pageSize);
    m_limit = m_pageSize;
    m_offset = 0;
    load();
}

void SectionedListModel::reload() {
    m_limit = m_pageSize;
    m_offset = 0;
    load();
}

// With pages of 200, index 1000 loads items 900 to 1099; index 50 loads from 0.
void SectionedListModel::loadAround(int index) {
    m_offset = std::max(0, index - m_pageSize / 2);
    m_limit = m_pageSize;
    load();
}

bool SectionedListModel::canFetchBefore() const {
    return m_loader && m_loaded && m_offset > 0 && !m_loads.isLoading();
}

void SectionedListModel::fetchBefore() {
    if (!canFetchBefore())
        return;
    // The window's end stays put while its start moves back. At offset 150 with pages of 200 the
    // step is 150, which gives offset 0 and a limit 150 longer.
    const int step = std::min(m_pageSize, m_offset);
    m_offset -= step;
    m_limit += step;
    m_firstBefore = itemCount() > 0 ? std::optional(idAt(0)) : std::nullopt;
    load();
}

void SectionedListModel::refresh() {
    load();
}

void SectionedListModel::load() {
    if (!m_loader)
        return;
    // Copied because the members may have moved on by the time the answer arrives.
    const int limit = m_limit;
    const int offset = m_offset;
    // Taken out of the member, so a later refresh doesn't announce growth at the start again.
    const std::optional<QString> firstBefore = std::exchange(m_firstBefore, std::nullopt);
    m_loads.start(
        m_loader(offset, limit),
        [this, limit, offset, firstBefore](MadeItems items) {
            // The reload asks from offset 0, so an empty answer to it is shown and can't lead back
            // here.
            if (offset > 0 && items.count == 0) {
                // The window lies past the list's end now (runs went): from the start again.
                reload();
                return;
            }
            // A full page: the list may go on past it.
            items.more = nullptr;
            if (items.count >= limit) {
                // Asks for the whole window again, one page longer, and showMade appends what is
                // new. A list of exactly 200 with pages of 200 costs one more load: 400 are asked
                // for, 200 come, and more stays unset.
                items.more = [this] {
                    m_limit += m_pageSize;
                    load();
                };
            }
            if (items.fromStart)
                m_offset = 0;
            showMade(std::move(items));
            // Sent after the rows are in place, so a receiver can look the id up with rowOf.
            if (firstBefore)
                emit grewAtStart(*firstBefore);
        },
        [this](const std::exception_ptr &) {
            // Makes canFetchMore false, so a view resting at the end doesn't keep asking.
            m_made.more = nullptr;
            emit loadFailed();
        });
}

const ListItem *SectionedListModel::itemAt(int row) const {
    if (!isItem(row))
        return nullptr;
    return &item(m_rows[row].item);
}

bool SectionedListModel::isHeader(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows[row].kind == RowKind::Header;
}

bool SectionedListModel::isItem(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows[row].kind == RowKind::Item;
}

// Goes through the rows in order and compares ids only, so no item is made.
int SectionedListModel::rowOf(const QString &id) const {
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].kind == RowKind::Item && idAt(m_rows[row].item) == id)
            return row;
    }
    return -1;
}

void SectionedListModel::setHighlightTerms(const QStringList &terms) {
    if (terms == m_terms)
        return;
    m_terms = terms;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {TermsRole});
}

int SectionedListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SectionedListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    if (role == KindRole)
        return int(row.kind);
    if (role == TermsRole)
        return m_terms;
    // What a view reads of every row to lay the list out comes without making the item.
    if (role == SectionRole || row.kind == RowKind::Header) {
        // A heading's row holds its section's first item, so this works for both kinds of row.
        const Section &section = sectionOf(row.item);
        if (role == SectionRole)
            return section.id;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return section.title;
        case IdRole: return section.id;
        default: return {};
        }
    }
    if (role == IdRole)
        return idAt(row.item);
    // From here on the item is made and cached.
    const ListItem &shown = item(row.item);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return shown.title;
    case SubtitleRole: return shown.subtitle;
    case MetaRole: return shown.meta;
    case TrailingRole: return shown.trailing;
    case SymbolRole: return shown.symbol;
    case PlaceholderRole: return shown.placeholder;
    case PayloadRole: return shown.payload;
    default: return {};
    }
}

Qt::ItemFlags SectionedListModel::flags(const QModelIndex &index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // Headings take neither the selection nor the keyboard's current row.
    if (m_rows[index.row()].kind == RowKind::Header)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool SectionedListModel::canFetchMore(const QModelIndex &parent) const {
    return !parent.isValid() && m_made.more && !m_loads.isLoading();
}

void SectionedListModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent))
        return;
    // A copy: asking may give the model a longer list at once.
    const std::function<void()> more = m_made.more;
    more();
}

} // namespace velmora
