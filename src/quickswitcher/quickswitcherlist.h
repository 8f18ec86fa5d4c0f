#pragma once

#include "quickswitcher/quickswitcheritem.h"
#include "quickswitcher/quickswitchersection.h"
#include "ui/sectionedlistmodel.h"
#include "ui/textsize.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

#include <unicode/calendar.h>

namespace velmora {

class QuickSwitcher;
class QuickSwitcherDates;
class SectionedListView;
class StyledLabel;

// The quick switcher's results: a heading per section and a row per result with its icon, the
// title and the part of the detail that holds the search words not in the title, both with the
// words marked, the tool of a History run and the short date in a column of one width. The
// selection follows the switcher and is scrolled into view by the least movement; a click
// selects the row and opens it. With no results once every search has answered, "No matches"
// with the query as typed; while one is still out, no rows and nothing said. The list never
// takes the focus from the field.
class QuickSwitcherList : public QWidget {
    Q_OBJECT
public:
    explicit QuickSwitcherList(QuickSwitcher &switcher, QWidget *parent = nullptr);

    SectionedListView *view() const { return m_view; }
    SectionedListModel *model() const { return m_model; }
    // The message shown instead of the rows when there is no result.
    StyledLabel *emptyState() const { return m_empty; }

    // The row of one result: the title cut around the first search word for a History run, the
    // detail around the words the title lacks, white space runs as one space.
    static ListItem rowOf(const QuickSwitcherItem &item, const QString &sectionId, const QString &sectionTitle,
                          const QStringList &terms, const QuickSwitcherDates &dates, const QDateTime &now,
                          const icu::Calendar &calendar);

    // Whether two results list the same rows: the same sections with the same items (by what
    // opening them does, which their ids follow) in the same order.
    static bool sameRows(const QList<QuickSwitcherSection> &before, const QList<QuickSwitcherSection> &after);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Rows are built only while shown; a change while hidden is built at the next showing.
    void rebuild();
    void showSelection();

    // The date formats of the formatting locale and the width of their column at a text size,
    // kept from one keystroke to the next: building them is the costly part of a rebuild.
    std::shared_ptr<const QuickSwitcherDates> m_dates;
    std::optional<std::pair<TextSize, int>> m_dateWidth;

    // The results the rows show now.
    QList<QuickSwitcherSection> m_shown;

    QuickSwitcher &m_switcher;
    SectionedListModel *m_model;
    SectionedListView *m_view;
    StyledLabel *m_empty;
    bool m_stale = false;
};

} // namespace velmora
