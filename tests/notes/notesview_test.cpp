#include "notes/notesview.h"

#include "notes/columntextview.h"
#include "notes/noteactions.h"
#include "notes/notedeleteconfirmation.h"
#include "notes/notessettings.h"
#include "notes/notetextview.h"
#include "notespagefixture.h"
#include "ui/button.h"
#include "ui/environment.h"

#include "support/testsupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

class NotesViewTest : public test::NotesPageTest {
protected:
    void build(int width = 1000) {
        NotesView::Services services;
        services.store = store.get();
        services.navigation = navigation.get();
        services.handoff = &fakes.handoff;
        services.focus = &focus;
        services.defaults = &defaults;
        view = std::make_unique<NotesView>(services);
        view->resize(width, 700);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    std::unique_ptr<NotesView> view;
};

} // namespace

TEST_F(NotesViewTest, TheEditorAreaFollowsTheStoreState) {
    // Loading: nothing at all.
    store = std::make_unique<NotesStore>(defaults);
    navigation = std::make_unique<AppNavigation>(defaults, *store);
    build();
    EXPECT_EQ(view->area(), NotesView::Area::Nothing);
    EXPECT_TRUE(view->message().isEmpty());
    view.reset();
    store.reset();

    // Ready without notes: the empty state, whose button makes a note.
    load();
    build();
    EXPECT_EQ(view->area(), NotesView::Area::Empty);
    EXPECT_EQ(view->message(), QStringLiteral("Write in Markdown. Notes save as you type."));
    view->newNoteButton()->click();
    EXPECT_EQ(view->area(), NotesView::Area::Note);
    EXPECT_TRUE(test::waitUntil([&] { return focus.isFocused(); }));
    // Leaving the page drops the blank note that was never stored.
    view->hide();
    EXPECT_TRUE(store->notes().isEmpty());
}

TEST_F(NotesViewTest, AnUnavailableLibrarySaysWhyAndNothingElse) {
    test::writeFile(root + "/Library.sqlite", QByteArray(8192, 'x'));
    store = std::make_unique<NotesStore>(defaults);
    navigation = std::make_unique<AppNavigation>(defaults, *store);
    test::run(store->load(Library::open(root), std::chrono::seconds(10), test::FakeSleep::function(sleeper), [] {}));
    build();
    EXPECT_EQ(view->area(), NotesView::Area::Unavailable);
    EXPECT_EQ(view->message(), "Notes can't be opened: the Library in " + QDir::toNativeSeparators(root) +
                                   " is damaged. Keep a copy of that folder. To go back to a good copy of the Library, "
                                   "quit Velmora and put it in place of Library.sqlite; to start a new Library, quit "
                                   "Velmora and move Library.sqlite out of the folder.");
}

TEST_F(NotesViewTest, TheFirstNoteOrTheLaunchNoteIsSelectedAndEditsReachTheStore) {
    const LibraryNote older = note("Older", QDateTime::currentDateTime().addDays(-2));
    const LibraryNote newer = note("Newer\nbody", QDateTime::currentDateTime().addSecs(-60));
    struct Case {
        QString launch;
        std::optional<QUuid> selected;
    };
    const Case cases[] = {{QString(), newer.id},
                          {older.id.toString(QUuid::WithoutBraces), older.id},
                          {QUuid::createUuid().toString(), std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.launch.toStdString());
        if (store)
            test::run(store->flush());
        view.reset();
        defaults.set(kNoteID, c.launch);
        load({older, newer});
        build();
        if (c.selected) {
            EXPECT_EQ(store->selectedID(), c.selected);
            EXPECT_EQ(view->area(), NotesView::Area::Note);
        } else {
            // A launch id naming no note is used as given: nothing shows.
            EXPECT_TRUE(store->selectedID().has_value());
            EXPECT_EQ(view->area(), NotesView::Area::Nothing);
        }
    }
    defaults.set(kNoteID, QString());
    store->select(newer.id);
    QTextCursor end = view->editor()->editor()->textCursor();
    end.movePosition(QTextCursor::End);
    view->editor()->editor()->setTextCursor(end);
    QTest::keyClicks(view->editor()->editor(), "!");
    EXPECT_EQ(store->selectedNote()->text, QStringLiteral("Newer\nbody!"));
    EXPECT_EQ(store->notes().first().id, newer.id);
}

TEST_F(NotesViewTest, TheActionsTurnCompactBelowTheThresholdAtEachTextSize) {
    load({note("Note", QDateTime::currentDateTime())});
    navigation->setNoteListHidden(true);
    build();
    const std::pair<TextSize, int> thresholds[] = {
        {TextSize::Standard, 480}, {TextSize::Large, 552}, {TextSize::Larger, 628}, {TextSize::Largest, 700}};
    for (const auto &[size, threshold] : thresholds) {
        EXPECT_EQ(NotesView::compactThreshold(size), threshold);
        Environment::setTextSize(view.get(), size);
        for (const auto &[width, compact] : {std::pair{threshold - 1, true}, std::pair{threshold, false}}) {
            view->resize(width, 600);
            EXPECT_TRUE(test::waitUntil([&] { return view->actionsCompact() == compact; }))
                << int(size) << " at " << width;
        }
    }
}

TEST_F(NotesViewTest, DeletingAsksFirstAndOnlyDeleteRemovesTheNote) {
    const LibraryNote groceries = note("# Groceries\nmilk", QDateTime::currentDateTime().addSecs(-60));
    const LibraryNote other = note("Other", QDateTime::currentDateTime().addSecs(-120));
    load({groceries, other});
    build();
    ASSERT_EQ(store->selectedID(), groceries.id);
    for (const bool confirm : {false, true}) {
        emit view->actions()->deleteRequested();
        QMessageBox *dialog = view->confirmation()->dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->text(), QStringLiteral("Delete “Groceries”?"));
        EXPECT_EQ(dialog->informativeText(), QStringLiteral("This can't be undone."));
        QSignalSpy closed(view->confirmation(), &NoteDeleteConfirmation::closed);
        QAbstractButton *answer = nullptr;
        for (QAbstractButton *button : dialog->buttons())
            if ((dialog->buttonRole(button) == QMessageBox::DestructiveRole) == confirm)
                answer = button;
        ASSERT_NE(answer, nullptr);
        answer->click();
        ASSERT_TRUE(closed.size() == 1 || closed.wait(test::kPatienceMs));
        EXPECT_FALSE(view->confirmation()->pending().has_value());
        EXPECT_EQ(store->notes().size(), confirm ? 1 : 2);
    }
    EXPECT_EQ(store->selectedID(), other.id);
    EXPECT_EQ(NoteDeleteConfirmation::title(QStringLiteral(" \n")), QStringLiteral("Delete “New Note”?"));
}

TEST_F(NotesViewTest, EscapeInTheEditorGivesTheListFocusOnlyBesideIt) {
    load({note("Note\nbody", QDateTime::currentDateTime())});
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        navigation->setNoteListHidden(hidden);
        build();
        view->editor()->editor()->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return focus.isFocused(); }));
        QTest::keyClick(view->editor()->editor(), Qt::Key_Escape);
        EXPECT_FALSE(focus.isFocused());
        EXPECT_EQ(view->list()->listHasFocus(), !hidden);
        EXPECT_EQ(view->listColumnShown(), !hidden);
    }
}

// Hiding or showing the list fades the column out or in (at once with Reduce Motion); a window
// that becomes too narrow or wide enough has it or not at once.
TEST_F(NotesViewTest, TheListColumnFadesWhenTheListIsHiddenOrShown) {
    load({note("Note\nbody", QDateTime::currentDateTime())});
    build(1200);
    ASSERT_TRUE(view->listColumnShown());
    QWidget *column = view->list()->parentWidget();
    EXPECT_TRUE(column->isVisible());
    EXPECT_EQ(view->columnOpacity(), 1.0);

    navigation->setNoteListHidden(true);
    EXPECT_TRUE(view->isColumnFading());
    EXPECT_TRUE(column->isVisible()) << "it fades before it goes";
    ASSERT_TRUE(test::waitUntil([&] { return !view->isColumnFading(); }));
    EXPECT_FALSE(column->isVisible());
    EXPECT_EQ(view->columnOpacity(), 0.0);

    navigation->setNoteListHidden(false);
    EXPECT_TRUE(view->isColumnFading());
    EXPECT_TRUE(column->isVisible());
    EXPECT_LT(view->columnOpacity(), 1.0);
    ASSERT_TRUE(test::waitUntil([&] { return !view->isColumnFading(); }));
    EXPECT_EQ(view->columnOpacity(), 1.0);
    EXPECT_EQ(column->graphicsEffect(), nullptr) << "at rest it draws as without a fade";

    for (const double width : {600.0, 1500.0}) {
        navigation->setWindowWidth(width);
        navigation->updateLayout();
        EXPECT_FALSE(view->isColumnFading()) << width;
        EXPECT_EQ(column->isVisible(), navigation->listFits()) << width;
    }
    ASSERT_TRUE(column->isVisible());

    Environment::setReduceMotion(view.get(), true);
    navigation->setNoteListHidden(true);
    EXPECT_FALSE(view->isColumnFading());
    EXPECT_FALSE(column->isVisible());
}
