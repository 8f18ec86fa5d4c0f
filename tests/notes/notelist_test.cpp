#include "notes/notelist.h"

#include "notespagefixture.h"
#include "support/testsupport.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/searchfield.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A Wednesday at 3 PM. The expected sections and dates are worked out from this moment, so
// changing it changes them too.
const QDateTime kNow(QDate(2026, 6, 17), QTime(15, 0));

// Holds the list under test and what it asked of the editor. As a member of the derived class,
// list is destroyed before the members of NotesPageTest, so it does not outlive the store and
// navigation it points to through them.
class NoteListTest : public test::NotesPageTest {
protected:
    void build() {
        NoteList::Services services;
        services.store = store.get();
        services.navigation = navigation.get();
        services.handoff = &fakes.handoff;
        services.formattingLocale = [] { return QLocale(QLocale::English, QLocale::UnitedStates); };
        // Records the request and answers as the test chose: false plays the case in which no
        // editor can take the focus.
        services.focusEditor = [this](const QUuid &id) {
            asked.append(id);
            return editorAnswers;
        };
        services.now = [] { return kNow; };
        list = std::make_unique<NoteList>(services);
        list->resize(320, 700);
        list->show();
        // The window must be active for its widgets to hold keyboard focus, which the key and
        // focus checks rely on.
        list->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(list.get()));
    }
    // What the rows show: headings as "# title", notes as their title.
    QStringList shown() const {
        QStringList out;
        const SectionedListModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            out.append(model->isHeader(row) ? "# " + index.data().toString() : index.data().toString());
        }
        return out;
    }
    // Finds the first row with this title, skipping rows for which itemAt gives null. The result
    // is null when nothing matches and belongs to the model, so the tests look it up again after
    // each change instead of keeping it.
    const ListItem *item(const QString &title) const {
        const SectionedListModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (const ListItem *i = model->itemAt(row); i && i->title == title)
                return i;
        return nullptr;
    }

    std::unique_ptr<NoteList> list;
    QList<QUuid> asked;
    bool editorAnswers = true;
};

} // namespace

TEST_F(NoteListTest, NotesStandInDateSectionsWithTheirDates) {
    // One note per kind of section. An hour before 3 PM gives "2:00 PM", three days back is a
    // Sunday, and forty days back is 8 May, hence "# May". The section of a past year also carries
    // the year. The note with only white space still gets a row, titled "New Note".
    load({note("# Groceries\nmilk", kNow.addSecs(-3600)), note("Call mum", kNow.addDays(-1)),
          note("Trip plans\nKyoto in spring", kNow.addDays(-3)),
          note("Old idea", QDateTime(QDate(2026, 3, 5), QTime(9, 0))),
          note("Older idea", QDateTime(QDate(2025, 11, 2), QTime(9, 0))), note("   \n", kNow.addDays(-40))});
    build();
    EXPECT_EQ(shown(),
              (QStringList{"# Today", "Groceries", "# Yesterday", "Call mum", "# Previous 7 Days", "Trip plans",
                           "# May", "New Note", "# March", "Old idea", "# November 2025", "Older idea"}));
    // ICU's English times put a narrow no-break space before the marker.
    EXPECT_EQ(QString(item("Groceries")->trailing).replace(QChar(0x202F), u' '), QStringLiteral("2:00 PM"));
    EXPECT_EQ(item("Trip plans")->trailing, QStringLiteral("Sun"));
    EXPECT_EQ(item("Old idea")->trailing, QStringLiteral("Mar 5"));
    // Outside a search there is no second line, even though this note has one ("milk").
    EXPECT_TRUE(item("Groceries")->subtitle.isEmpty());
    EXPECT_FALSE(list->emptyLabel()->isVisible());
    EXPECT_TRUE(list->searchField()->isEnabled());
}

TEST_F(NoteListTest, SearchingShowsSnippetsHighlightsAndTheEmptyMessage) {
    load({note("Trip plans\nFirst we take the early train, then we walk up to the shrine in Kyoto at dawn.",
               kNow.addSecs(-60)),
          note("Kyoto list\nnothing here", kNow.addSecs(-120)), note("Other", kNow.addSecs(-180))});
    build();
    struct Case {
        QString search;
        QStringList titles;
        QStringList terms;
        bool empty;
    };
    // The cases run in order on the same list, so each also tests the change from the search
    // before it. Spaces alone filter nothing and highlight nothing, yet the store keeps them as
    // typed.
    const Case cases[] = {
        {"kyoto", {"# Today", "Trip plans", "Kyoto list"}, {"kyoto"}, false},
        {"   ", {"# Today", "Trip plans", "Kyoto list", "Other"}, {}, false},
        {"zebra", {}, {"zebra"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        list->searchField()->lineEdit()->setText(c.search);
        EXPECT_EQ(store->searchText(), c.search);
        EXPECT_EQ(shown(), c.titles);
        EXPECT_EQ(list->model()->highlightTerms(), c.terms);
        EXPECT_EQ(list->emptyLabel()->isVisible(), c.empty);
    }
    // The last case left the list empty, so a search with matches is needed again before the
    // snippets can be read.
    list->searchField()->lineEdit()->setText("kyoto");
    // The snippet starts on a word near the match; a title-only match shows the second line.
    EXPECT_EQ(item("Trip plans")->subtitle, QStringLiteral("…to the shrine in Kyoto at dawn."));
    EXPECT_EQ(item("Kyoto list")->subtitle, QStringLiteral("nothing here"));
    // The row style reserves the snippet line only while a search is on; after Escape it is back
    // to 0.
    EXPECT_EQ(list->view()->rowDelegate()->style().subtitleLines, 1);
    // Escape clears the search and keeps the focus in the field.
    list->searchField()->lineEdit()->setFocus();
    QTest::keyClick(list->searchField()->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(store->searchText(), QString());
    EXPECT_TRUE(list->searchField()->lineEdit()->hasFocus());
    EXPECT_EQ(list->view()->rowDelegate()->style().subtitleLines, 0);
}

TEST_F(NoteListTest, KeysSelectOpenAndAskToDelete) {
    const LibraryNote a = note("A", kNow.addSecs(-60));
    const LibraryNote b = note("B", kNow.addSecs(-120));
    const LibraryNote c = note("C", kNow.addSecs(-180));
    load({a, b, c});
    build();
    // Starts on the last note, so that landing on A shows Down taking the first row and not the
    // one next to the selection.
    store->select(c.id);
    // Down in the search field selects the first note, whatever was selected, and moves focus.
    list->searchField()->lineEdit()->setFocus();
    QTest::keyClick(list->searchField()->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(store->selectedID(), a.id);
    EXPECT_TRUE(list->listHasFocus());
    // Arrows move without a back step and stop at the ends.
    QTest::keyClick(list->view(), Qt::Key_Up);
    // A is already the top row, so Up leaves the selection where it is.
    EXPECT_EQ(store->selectedID(), a.id);
    QTest::keyClick(list->view(), Qt::Key_Down);
    EXPECT_EQ(store->selectedID(), b.id);
    EXPECT_TRUE(navigation->history().backSteps().isEmpty());
    // Return asks the editor for focus; without an editor the selection stays.
    editorAnswers = false;
    QTest::keyClick(list->view(), Qt::Key_Return);
    // Exactly one request: the arrow keys before it changed the selection without asking the
    // editor for focus.
    EXPECT_EQ(asked, QList<QUuid>{b.id});
    EXPECT_EQ(store->selectedID(), b.id);
    // Ctrl+Backspace asks to delete the selected note; Backspace alone does not.
    QSignalSpy deleting(list.get(), &NoteList::deleteRequested);
    QTest::keyClick(list->view(), Qt::Key_Backspace);
    EXPECT_TRUE(deleting.isEmpty());
    QTest::keyClick(list->view(), Qt::Key_Backspace, Qt::ControlModifier);
    // An ASSERT, because first() below needs an entry to read.
    ASSERT_EQ(deleting.size(), 1);
    EXPECT_EQ(deleting.first().at(0).toUuid(), b.id);
    // Return in the search field opens the first match when the selected note does not match.
    editorAnswers = true;
    // B is still selected and does not contain "C", so Return has to pick the first match. Unlike
    // the arrow keys, opening this way leaves a back step.
    list->searchField()->lineEdit()->setText("C");
    list->searchField()->lineEdit()->setFocus();
    QTest::keyClick(list->searchField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(asked.last(), c.id);
    EXPECT_EQ(store->selectedID(), c.id);
    EXPECT_FALSE(navigation->history().backSteps().isEmpty());
}

// The first showing centres the selected note at once; a later selection slides into view over
// the panel animation, or jumps there with Reduce Motion on.
TEST_F(NoteListTest, TheSelectedNoteIsCentredThenScrolledIntoView) {
    // Each note is a minute older than the one before, so row order follows the index. The last is
    // 80 minutes old, 1:40 PM, which keeps all of them under one heading.
    QList<LibraryNote> notes;
    for (int i = 0; i < 80; ++i)
        notes.append(note(QStringLiteral("Note %1").arg(i), kNow.addSecs(-60 * (i + 1))));
    load(notes);
    // Selected before the list exists, so the first showing has to find and centre it.
    store->select(notes.at(40).id);
    build();
    SectionedListView *view = list->view();
    const auto rectOf = [&](const LibraryNote &n) {
        return view->visualRect(list->model()->index(list->model()->rowOf(n.id.toString(QUuid::WithoutBraces))));
    };
    const int middle = view->viewport()->height() / 2;
    // Allows one row height of difference, so the check does not depend on exact pixel positions.
    EXPECT_LE(std::abs(rectOf(notes.at(40)).center().y() - middle), rectOf(notes.at(40)).height());

    QScrollBar *bar = view->verticalScrollBar();
    const int before = bar->value();
    store->select(notes.at(0).id);
    // The bar has not moved yet, but scrollTarget() already gives the place the slide will end.
    // That place lies above the old position, since the first note is at the top.
    EXPECT_EQ(bar->value(), before) << "the rows slide there, they do not jump";
    EXPECT_LT(view->scrollTarget(), before);
    ASSERT_TRUE(test::waitUntil([&] { return bar->value() == view->scrollTarget(); }));
    EXPECT_TRUE(view->viewport()->rect().contains(rectOf(notes.at(0))));

    // Set before the selection changes. The check that follows does not wait, so the last note
    // must be in view as soon as select() returns.
    Environment::setReduceMotion(list.get(), true);
    store->select(notes.at(79).id);
    EXPECT_TRUE(view->viewport()->rect().contains(rectOf(notes.at(79)))) << "no animation with Reduce Motion";
}

// The rows move to their new places when a search starts or ends and when a note comes or goes;
// typing on in a search or editing a note changes them at once, as does everything with Reduce
// Motion on.
TEST_F(NoteListTest, RowsMoveWhenASearchStartsOrEndsAndWhenANoteComesOrGoes) {
    const LibraryNote trip = note("Trip plans\nKyoto in spring", kNow.addSecs(-60));
    const LibraryNote shopping = note("Groceries\nmilk", kNow.addSecs(-120));
    load({trip, shopping});
    build();
    SectionedListView *view = list->view();
    using Kind = SectionedListView::MovingRow::Kind;
    // Finds a row of the running transition by its key, "item:" and the note's id without braces.
    // Gives nullopt when the note takes no part, so the tests check the result before reading it.
    const auto movingOf = [&](const QUuid &id) -> std::optional<SectionedListView::MovingRow> {
        for (const auto &row : view->movingRows())
            if (row.key == "item:" + id.toString(QUuid::WithoutBraces))
                return row;
        return std::nullopt;
    };
    const auto settled = [&] { return test::waitUntil([&] { return !view->isInTransition(); }); };

    // Only the trip note contains "kyoto": it stays and the groceries note leaves. Each transition
    // is waited out before the next step, or its rows could be mistaken for the new ones.
    store->setSearchText("kyoto");
    ASSERT_TRUE(view->isInTransition());
    ASSERT_TRUE(movingOf(trip.id) && movingOf(shopping.id));
    EXPECT_EQ(movingOf(trip.id)->kind, Kind::Stays);
    EXPECT_LT(movingOf(trip.id)->from.height(), movingOf(trip.id)->to.height()) << "it grows a snippet line";
    EXPECT_EQ(movingOf(shopping.id)->kind, Kind::Leaves);
    ASSERT_TRUE(settled());

    // Shorter than before but still a search, so neither a start nor an end.
    store->setSearchText("kyot");
    EXPECT_FALSE(view->isInTransition()) << "typing on in a search";

    store->setSearchText(QString());
    ASSERT_TRUE(view->isInTransition());
    ASSERT_TRUE(movingOf(shopping.id));
    EXPECT_EQ(movingOf(shopping.id)->kind, Kind::Enters);
    ASSERT_TRUE(settled());

    store->update(shopping.id, "Groceries\nmilk and eggs");
    EXPECT_FALSE(view->isInTransition()) << "an edited note goes to the top at once";
    EXPECT_EQ(shown(), (QStringList{"# Today", "Groceries", "Trip plans"}));

    store->newNote();
    ASSERT_TRUE(view->isInTransition());
    ASSERT_TRUE(store->selectedID().has_value());
    const auto made = movingOf(*store->selectedID());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind, Kind::Enters);
    // At progress 0 a new row stands at its final place shifted vertically by kRise, and moves
    // from there.
    EXPECT_EQ(SectionedListView::frameAt(*made, 0), QRectF(made->to).translated(0, SectionedListView::kRise));
    EXPECT_EQ(movingOf(shopping.id)->kind, Kind::Stays);
    // The new note comes in above, so the rows already there move down.
    EXPECT_GT(movingOf(shopping.id)->to.top(), movingOf(shopping.id)->from.top());
    ASSERT_TRUE(settled());

    Environment::setReduceMotion(list.get(), true);
    store->setSearchText("kyoto");
    EXPECT_FALSE(view->isInTransition());
    EXPECT_EQ(shown(), (QStringList{"# Today", "Trip plans"}));
}

// The message belongs to a search without matches, not to an empty store. The button must work
// from this state: it makes the first note and opens the notes page.
TEST_F(NoteListTest, NoNotesShowNoMessage) {
    load();
    build();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(list->emptyLabel()->isVisible());
    EXPECT_TRUE(list->newNoteButton()->isEnabled());
    list->newNoteButton()->click();
    EXPECT_EQ(store->notes().size(), 1);
    EXPECT_EQ(navigation->page(), WorkspacePage::notes());
}

namespace {

// Every row as the list shows it: headings with their section, notes with their id, texts and
// date, and which note is current.
QStringList rowsOf(const NoteList &list) {
    QStringList out;
    const SectionedListModel *model = list.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        if (model->isHeader(row)) {
            out.append("# " + index.data().toString() + " | " + index.data(SectionedListModel::SectionRole).toString());
            continue;
        }
        const ListItem *item = model->itemAt(row);
        out.append(QStringList{item->id, item->section, item->title, item->subtitle, item->trailing}.join(" | "));
    }
    // These last two lines are added even without rows, so a result of exactly two lines means
    // that the list is empty.
    out.append("terms: " + model->highlightTerms().join(", "));
    // isHidden() and not isVisible(): the list built for comparison is not shown on screen, so
    // isVisible() would be false for its label whatever the list decided.
    out.append("empty message: " + QString(list.emptyLabel()->isHidden() ? "hidden" : "shown"));
    return out;
}

} // namespace

// Typing a search on and back, to no match and clear, with a note edited on the way: after each
// keystroke the list shows what a list built afresh shows, and the selected note stays selected
// whenever it matches.
TEST_F(NoteListTest, EachKeystrokeShowsWhatAListBuiltAfreshShows) {
    QList<LibraryNote> notes;
    const QStringList places = {"Kyoto", "Tokyo", "Osaka", "Nara"};
    // Places repeat every four notes and old or new every three, so searches cut the set in
    // different ways. Steps of seven hours spread 60 notes over about 17 days and thus over
    // several date sections.
    for (int i = 0; i < 60; ++i) {
        const QString place = places.at(i % places.size());
        notes.append(note(QStringLiteral("Trip %1\nWe go to %2 by train, then walk on to the %3 market.\n- tickets")
                              .arg(i)
                              .arg(place, i % 3 ? QStringLiteral("old") : QStringLiteral("new")),
                          kNow.addSecs(-3600 * 7 * i)));
    }
    // 28 divides by 4, giving the first place, and leaves 1 when divided by 3, giving "old".
    const LibraryNote &selected = notes.at(28); // Kyoto, the old market
    load(notes);
    store->select(selected.id);
    build();

    // The steps build on each other: an edit stays in force for all later ones. After the first
    // edit the selected note no longer contains "old market", so that search hides it; the second
    // edit brings the words back and the same search shows it.
    struct Step {
        QString search;
        bool selectedShown;
        bool matches = true; // any note
        QString edit = {};   // the selected note's new text, when the step edits it
    };
    const Step steps[] = {
        {"k", true},
        {"ky", true},
        {"kyo", true},
        {"kyoto", true},
        {"kyoto b", true},
        {"kyoto x", false, false},
        {"kyoto", true},
        {"kyoto", true, true, "Trip 28\nKyoto first, by the night bus."},
        {"kyot", true},
        {"tokyo", false},
        {"old market", false},
        {"old", false},
        {"  ", true},
        {"kyoto", true, true, "Trip 28\nThen by the night bus to Kyoto, and on to the old market."},
        {"old market", true},
        {"", true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(("\"" + step.search + "\"" + (step.edit.isEmpty() ? "" : " after an edit")).toStdString());
        // The edit comes before the search text is set. In the first edit step the field already
        // holds "kyoto", so setText() changes nothing and the list must have followed the store's
        // update by itself.
        if (!step.edit.isEmpty())
            store->update(selected.id, step.edit);
        list->searchField()->lineEdit()->setText(step.search);
        ASSERT_EQ(store->searchText(), step.search);

        // The comparison list gets neither handoff nor editor, as it receives no input. It shares
        // the clock and locale, or its dates and sections could differ.
        NoteList::Services services;
        services.store = store.get();
        services.navigation = navigation.get();
        services.formattingLocale = [] { return QLocale(QLocale::English, QLocale::UnitedStates); };
        services.now = [] { return kNow; };
        const NoteList afresh(services);
        const QStringList rows = rowsOf(*list);
        EXPECT_EQ(rows, rowsOf(afresh));
        // The two closing lines of rowsOf() are there in any case, so only more than two means
        // that some note matched.
        EXPECT_EQ(rows.size() > 2, step.matches) << "rows besides the terms and the message";

        EXPECT_EQ(store->selectedID(), selected.id) << "a search leaves the selection be";
        // When the search hides the selected note, the view has no current row while the store
        // keeps the selection. That is how the note can be current again once it matches.
        EXPECT_EQ(list->view()->currentId(),
                  step.selectedShown ? selected.id.toString(QUuid::WithoutBraces) : QString());
        if (step.selectedShown) {
            // The current row and the selected rows are separate states in a Qt view, so both are
            // checked.
            const QModelIndex current = list->view()->currentIndex();
            EXPECT_TRUE(list->view()->selectionModel()->isSelected(current));
        }
    }
}
