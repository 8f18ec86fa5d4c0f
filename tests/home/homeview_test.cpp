#include "home/homeview.h"

#include "notes/notedeleteconfirmation.h"

#include "history/historyfeed.h"
#include "home/homehistorycard.h"
#include "home/homelaunchpad.h"
#include "home/homenotecard.h"
#include "library/fakesleep.h"
#include "library/libraryfixture.h"
#include "library/texttaskhistory.h"
#include "notes/notesstore.h"
#include "notes/notesummary.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/reveal.h"
#include "ui/styledlabel.h"
#include "workspace/handofffakes.h"
#include "workspace/homeshelf.h"

#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <future>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

LibraryNote noteOf(const QString &text, int minutesAgo) {
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    return {QUuid::createUuid(), text, at, at};
}

TEST(HomeViewRules, TheNotesShelfTakesTheNewestTwelveWithText) {
    QList<LibraryNote> notes;
    for (int i = 1; i <= 20; ++i)
        notes.append(noteOf(i == 3 || i == 5 ? QStringLiteral(" \n\t\u2028") : QStringLiteral("note %1").arg(i), i));
    QStringList shown;
    for (const LibraryNote &note : HomeView::recentNotes(notes))
        shown.append(note.text);
    QStringList expected{QStringLiteral("note 1"), QStringLiteral("note 2"), QStringLiteral("note 4")};
    for (int i = 6; i <= 14; ++i)
        expected.append(QStringLiteral("note %1").arg(i));
    EXPECT_EQ(shown, expected);

    EXPECT_TRUE(HomeView::recentNotes({noteOf(QStringLiteral("  \n"), 1), noteOf(QString(), 2)}).isEmpty());
    EXPECT_EQ(HomeView::recentNotes({noteOf(QStringLiteral(" x "), 1)}).size(), 1);
}

TEST(HomeViewRules, BottomPaddingNeverMakesAFittingPageScroll) {
    const std::tuple<int, int, int> cases[] = {
        {500, 480, 20}, {500, 400, 40}, {500, 600, 40}, {500, 500, 0}, {500, 460, 40}};
    for (const auto &[visible, content, padding] : cases)
        EXPECT_EQ(HomeView::bottomPadding(visible, content), padding) << visible << " " << content;
}

// Calls back at each paint of the widget, before it paints.
class PaintSpy : public QObject {
public:
    PaintSpy(QWidget *widget, std::function<void()> painted) : m_painted(std::move(painted)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            m_painted();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
};

class HomeViewTest : public LibraryTest, protected HandoffFakes {
protected:
    void SetUp() override {
        library = openReady();
        feed.setLibrary(library);
    }
    void TearDown() override {
        if (store)
            test::run(store->flush());
        // A shelf's History load still running ends before the Library goes, or its coroutine
        // never resumes: the Library reads one at a time, and a load reads at most twice.
        for (int i = 0; i < 3; ++i)
            test::run(feed.recentTools(1));
    }

    void loadNotes(const QList<LibraryNote> &notes) {
        test::run(library->write([notes](SQLite::Database &db) {
            for (const LibraryNote &n : notes)
                n.upsert(db);
        }));
        store = std::make_unique<NotesStore>(defaults);
        test::run(store->load(library, 10s, FakeSleep::function(sleeper), [this] { feed.historyWritten(); }));
    }

    QUuid record(const QString &output) {
        TextTaskHistory::Run run;
        run.input = QStringLiteral("input");
        run.output = output;
        run.outcome = ActivityEvent::Outcome::Completed;
        const QUuid id = test::run(TextTaskHistory(library, QStringLiteral("translate")).record(run, std::nullopt));
        feed.historyWritten();
        return id;
    }

    HomeView *makeView() {
        HomeView::Services services;
        services.banner.defaults = &defaults;
        if (now)
            services.banner.now = now;
        services.notes = store.get();
        services.feed = &feed;
        services.navigation = &navigation;
        services.handoff = &handoff;
        auto *view = new HomeView(services, &window);
        window.resize(1000, 900);
        window.show();
        return view;
    }

    template <class Card>
    static QStringList cardTexts(HomeShelf *shelf) {
        QStringList texts;
        for (QWidget *card : shelf->cards())
            texts.append(static_cast<Card *>(card)->text());
        return texts;
    }

    std::shared_ptr<Library> library;
    HistoryFeed feed;
    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
    std::unique_ptr<NotesStore> store;
    // What the page takes for now, when set.
    std::function<QDateTime()> now;
    QWidget window;
};

TEST_F(HomeViewTest, ShowsOnlyTheShelvesThatHaveItems) {
    loadNotes({noteOf(QStringLiteral("   "), 1)});
    HomeView *view = makeView();
    ASSERT_TRUE(waitUntil([&] { return view->recentLoads() > 0; }));
    EXPECT_FALSE(view->notesShelf()->isVisible());
    EXPECT_FALSE(view->historyShelf()->isVisible());
    EXPECT_EQ(view->notesShelf()->title()->text(), QStringLiteral("Recent notes"));
    EXPECT_EQ(view->historyShelf()->title()->text(), QStringLiteral("Recent history"));
}

TEST_F(HomeViewTest, TheShelvesFollowTheNotesAndHistory) {
    loadNotes({noteOf(QStringLiteral("Older\nbody"), 10), noteOf(QStringLiteral("Newest"), 1)});
    record(QStringLiteral("Bonjour"));
    HomeView *view = makeView();
    ASSERT_TRUE(waitUntil([&] { return view->recentLoads() > 0; }));
    ASSERT_EQ(view->notesShelf()->cards().size(), 2);
    EXPECT_EQ(static_cast<HomeNoteCard *>(view->notesShelf()->cards()[0])->note().title, QStringLiteral("Newest"));
    EXPECT_EQ(static_cast<HomeNoteCard *>(view->notesShelf()->cards()[1])->note().excerpt, QStringLiteral("body"));
    ASSERT_EQ(view->historyShelf()->cards().size(), 1);
    EXPECT_TRUE(view->historyShelf()->isVisible());

    // A note written elsewhere comes to the front at once.
    store->create(QStringLiteral("From the box"));
    EXPECT_EQ(static_cast<HomeNoteCard *>(view->notesShelf()->cards()[0])->note().title,
              QStringLiteral("From the box"));
    // A new run reloads the History shelf. The note's save reloads it too: counting loads could
    // stop at that one, so wait for the load that holds the run.
    record(QStringLiteral("Hola"));
    ASSERT_TRUE(waitUntil([&] { return !view->recent().isEmpty() && view->recent().first().text == "Hola"; }));
    EXPECT_EQ(view->recent().size(), 2);
    EXPECT_EQ(view->historyShelf()->cards().size(), 2);
}

// Behind another page, edits to the notes (a key typed into a note on the Notes page, a note
// made or deleted) leave the shelf's cards alone; when Home shows again its shelf holds the notes
// as they are then, newest first, without moving in.
TEST_F(HomeViewTest, AHiddenHomeMakesItsNotesShelfAgainOnlyWhenItShows) {
    loadNotes({noteOf(QStringLiteral("Older\nbody"), 10), noteOf(QStringLiteral("Newest"), 1)});
    HomeView *view = makeView();
    ASSERT_TRUE(waitUntil([&] { return view->notesShelf()->cards().size() == 2; }));
    view->hide();
    const QPointer<QWidget> first = view->notesShelf()->cards().first();
    const QUuid older = store->notes().last().id;
    for (const char *typed : {"Older\nbody a", "Older\nbody ab", "Older\nbody abc"})
        store->update(older, QString::fromUtf8(typed));
    const std::optional<QUuid> made = store->create(QStringLiteral("From the box"));
    ASSERT_TRUE(made);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(view->notesShelf()->cards().first(), first.data());

    view->show();
    const QList<QWidget *> &cards = view->notesShelf()->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(static_cast<HomeNoteCard *>(cards[0])->note().title, QStringLiteral("From the box"));
    EXPECT_EQ(static_cast<HomeNoteCard *>(cards[1])->note().excerpt, QStringLiteral("body abc"));
    EXPECT_EQ(static_cast<HomeNoteCard *>(cards[2])->note().title, QStringLiteral("Newest"));
    EXPECT_NE(view->notesShelf()->motion()->state(), QAbstractAnimation::Running);
}

// The newest notes as the shelf must show them: the first twelve with text, newest first.
struct ShownNote {
    QUuid id;
    QString title;
    QString excerpt;
};

// Every change of the notes, in every order after every other: the shelf shows each note as it
// is now (its title, second line, date and spoken text), in the store's order, and a card whose
// note the change left alone is the same widget as before, never made again.
TEST_F(HomeViewTest, EachChangeOfTheNotesMakesOnlyTheCardsOfNotesThatChanged) {
    int made = 0;
    const auto textOf = [&made] {
        ++made;
        return QStringLiteral("Title %1\nbody %1").arg(made);
    };
    // Newest first, as the store lists them: some blank, as notes left empty are, and one of
    // 2 MB, which is never typed into (a heavy user's note beside the others).
    QList<std::pair<QUuid, QString>> model;
    QList<LibraryNote> notes;
    for (int i = 0; i < 40; ++i) {
        LibraryNote note = noteOf(i % 6 == 4 ? QStringLiteral(" \n") : textOf(), 10 + i);
        if (i == 7)
            note.text = QStringLiteral("Title big\n") + QString(2 * 1024 * 1024, u'x');
        notes.append(note);
        model.append({note.id, note.text});
    }
    const QUuid big = notes[7].id;
    loadNotes(notes);
    HomeView *view = makeView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto shown = [&] {
        QList<ShownNote> list;
        for (const auto &[id, text] : std::as_const(model)) {
            if (NoteSummary::isBlank(text))
                continue;
            const QStringList lines = text.split(u'\n');
            list.append({id, lines.first(), id == big ? lines.at(1).left(10) : lines.at(1)});
            if (list.size() == HomeView::kShelfItems)
                break;
        }
        return list;
    };
    const auto nth = [&](int index) {
        QList<ShownNote> list = shown();
        list.removeIf([&](const ShownNote &note) { return note.id == big; });
        return list.at(index).id;
    };
    const auto toFront = [&](const QUuid id, const QString &text) {
        store->update(id, text);
        model.removeIf([&](const auto &entry) { return entry.first == id; });
        model.prepend({id, text});
        return id;
    };
    const auto removed = [&](const QUuid id) {
        store->remove(id);
        model.removeIf([&](const auto &entry) { return entry.first == id; });
        return id;
    };
    const std::pair<const char *, std::function<std::optional<QUuid>()>> changes[] = {
        {"type into the newest note",
         [&] {
             const QUuid id = nth(0);
             return toFront(id, model.first().first == id ? model.first().second + QStringLiteral(" more") : textOf());
         }},
        {"type into an older note on the shelf", [&] { return toFront(nth(5), textOf()); }},
        {"delete a note on the shelf", [&] { return removed(nth(2)); }},
        {"delete the newest note", [&] { return removed(nth(0)); }},
        {"save a note from the box",
         [&]() -> std::optional<QUuid> {
             // The box takes the next note once the last one is written.
             if (!waitUntil([&] { return !store->isSavingQuickNote(); }))
                 return std::nullopt;
             const QString text = textOf();
             store->setQuickNote(text);
             view->launchpad()->saveNote();
             if (store->notes().isEmpty() || store->notes().first().text != text)
                 return std::nullopt;
             model.prepend({store->notes().first().id, text});
             return model.first().first;
         }},
        {"empty a note on the shelf", [&] { return toFront(nth(3), QStringLiteral(" \n")); }},
        {"write into an empty note",
         [&]() -> std::optional<QUuid> {
             for (const auto &[id, text] : std::as_const(model))
                 if (NoteSummary::isBlank(text))
                     return toFront(id, textOf());
             return std::nullopt;
         }},
    };

    for (const auto &first : changes) {
        for (const auto &second : changes) {
            for (const auto &[what, change] : {first, second}) {
                const std::string step = std::string(first.first) + ", then " + second.first + ": " + what;
                QHash<QUuid, QWidget *> before;
                for (QWidget *card : view->notesShelf()->cards())
                    before.insert(static_cast<HomeNoteCard *>(card)->note().id, card);
                const std::optional<QUuid> changed = change();
                ASSERT_TRUE(changed) << step;
                const QList<ShownNote> expected = shown();
                const QList<QWidget *> &cards = view->notesShelf()->cards();
                ASSERT_EQ(cards.size(), expected.size()) << step;
                for (qsizetype i = 0; i < cards.size(); ++i) {
                    const auto *card = static_cast<HomeNoteCard *>(cards[i]);
                    const ShownNote &note = expected[i];
                    ASSERT_EQ(card->note().id, note.id) << step << ", card " << i;
                    const auto stored = std::find_if(store->notes().cbegin(), store->notes().cend(),
                                                     [&](const LibraryNote &n) { return n.id == note.id; });
                    ASSERT_NE(stored, store->notes().cend()) << step;
                    const QString date =
                        HomeNote::dateLabel(stored->updatedAt, QDateTime::currentDateTime(), QLocale());
                    EXPECT_EQ(card->titleLabel()->text().toStdString(), note.title.toStdString())
                        << step << ", card " << i;
                    EXPECT_EQ(card->excerptLabel()->text().left(note.excerpt.size()).toStdString(),
                              note.excerpt.toStdString())
                        << step << ", card " << i;
                    EXPECT_EQ(card->dateLabel()->text().toStdString(), date.toStdString()) << step << ", card " << i;
                    EXPECT_TRUE(card->text().startsWith(note.title + QStringLiteral(", ") + note.excerpt))
                        << step << ", card " << i;
                    EXPECT_TRUE(card->text().endsWith(QStringLiteral(", ") + date)) << step << ", card " << i;
                    if (note.id != *changed && before.contains(note.id)) {
                        EXPECT_EQ(card, before.value(note.id))
                            << step << ": the card of an unchanged note was made again";
                    }
                }
            }
        }
    }
}

// A card's date is written for today and in the formatting language, and a note without a title
// line is titled in the interface language: after a change of the day, of the formatting
// language or of the interface language, the next change of the notes writes every card anew,
// also the cards of notes that did not change.
TEST_F(HomeViewTest, ANewDayOrLanguageWritesEveryCardAnewAtTheNextChange) {
    const QLocale locale;
    const QDateTime start = QDateTime::currentDateTime();
    const std::pair<const char *, std::function<std::function<void()>(QDateTime &)>> changes[] = {
        {"the next day",
         [](QDateTime &clock) -> std::function<void()> {
             clock = clock.addDays(1);
             return [] {};
         }},
        {"Japanese dates",
         [&locale](QDateTime &) -> std::function<void()> {
             QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
             return [locale] { QLocale::setDefault(locale); };
         }},
        {"a Japanese interface",
         [](QDateTime &) -> std::function<void()> {
             auto translators = std::make_shared<JapaneseTranslators>();
             return [translators]() mutable { translators.reset(); };
         }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        QDateTime clock = start;
        now = [&clock] { return clock; };
        // Shown with the window, as the page of each case is.
        window.hide();
        // Changed just now (its date a time of day), three days ago (a weekday), and a note of
        // nothing but a heading marker, which has no title of its own.
        const LibraryNote recent = noteOf(QStringLiteral("Recent\nbody"), 1);
        const LibraryNote older = {QUuid::createUuid(), QStringLiteral("Older\nbody"), start.addDays(-3),
                                   start.addDays(-3)};
        const LibraryNote untitled = noteOf(QStringLiteral("#"), 2);
        const LibraryNote typed = noteOf(QStringLiteral("Typed\nbody"), 5);
        loadNotes({recent, untitled, typed, older});
        HomeView *view = makeView();
        ASSERT_EQ(view->notesShelf()->cards().size(), 4);
        QHash<QUuid, QStringList> before;
        for (QWidget *card : view->notesShelf()->cards()) {
            const auto *noteCard = static_cast<HomeNoteCard *>(card);
            before.insert(noteCard->note().id, {noteCard->titleLabel()->text(), noteCard->dateLabel()->text()});
        }
        ASSERT_EQ(before.value(untitled.id).first(), QStringLiteral("New Note"));

        const std::function<void()> undo = change(clock);
        // A language switch reaches the windows through the event queue.
        QCoreApplication::sendPostedEvents();
        store->update(typed.id, QStringLiteral("Typed\nbody, more"));
        int rewritten = 0;
        for (QWidget *card : view->notesShelf()->cards()) {
            const auto *noteCard = static_cast<HomeNoteCard *>(card);
            const LibraryNote *note = nullptr;
            for (const LibraryNote &n : store->notes())
                if (n.id == noteCard->note().id)
                    note = &n;
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(noteCard->dateLabel()->text().toStdString(),
                      HomeNote::dateLabel(note->updatedAt, clock, QLocale()).toStdString());
            EXPECT_EQ(noteCard->titleLabel()->text().toStdString(), NoteSummary::title(note->text).toStdString());
            if (note->id != typed.id &&
                before.value(note->id) != QStringList{noteCard->titleLabel()->text(), noteCard->dateLabel()->text()})
                ++rewritten;
        }
        // The change reached cards whose notes stayed the same.
        EXPECT_GT(rewritten, 0);
        undo();
        QCoreApplication::sendPostedEvents();
        delete view;
        for (const LibraryNote &note : {recent, untitled, typed, older})
            store->remove(note.id);
        test::run(store->flush());
        store.reset();
    }
}

// Home's first frame never waits for the History shelf: runs read before the page is painted
// wait for the page's first frame, and come right after it; a page off screen takes them at once,
// one hidden while they wait takes them once it has gone, and one whose window goes for good
// while they wait goes with it.
TEST_F(HomeViewTest, TheHistoryShelfsCardsComeAfterThePagesFirstFrame) {
    loadNotes({noteOf(QStringLiteral("A note"), 1)});
    record(QStringLiteral("A run"));
    enum class Page { OnScreen, HiddenBeforeItsFrame, NeverShown, WindowGoneBeforeItsFrame };
    const std::pair<const char *, Page> cases[] = {
        {"on screen", Page::OnScreen},
        {"hidden before its first frame", Page::HiddenBeforeItsFrame},
        {"never shown", Page::NeverShown},
        {"its window gone before its first frame", Page::WindowGoneBeforeItsFrame},
    };
    for (const auto &[what, page] : cases) {
        SCOPED_TRACE(what);
        window.hide();
        HomeView *view = nullptr;
        auto ownWindow = std::make_unique<QWidget>();
        if (page == Page::NeverShown || page == Page::WindowGoneBeforeItsFrame) {
            HomeView::Services services;
            services.banner.defaults = &defaults;
            services.notes = store.get();
            services.feed = &feed;
            view = new HomeView(services, ownWindow.get());
            if (page == Page::WindowGoneBeforeItsFrame)
                ownWindow->show();
        } else {
            view = makeView();
        }
        // The Library reads one at a time: once this read runs, the shelf's read has ended and
        // its answer is queued, ahead of the page's first paint.
        std::promise<void> reached;
        auto fence = library->read([&reached](SQLite::Database &) {
            reached.set_value();
            return 0;
        });
        reached.get_future().wait();
        std::optional<qsizetype> cardsAtFirstFrame;
        PaintSpy paints(view->widget(), [&] {
            if (!cardsAtFirstFrame)
                cardsAtFirstFrame = view->historyShelf()->cards().size();
        });
        QCoreApplication::sendPostedEvents();
        if (page == Page::WindowGoneBeforeItsFrame) {
            const QPointer<HomeView> gone = view;
            ownWindow.reset();
            EXPECT_TRUE(gone.isNull());
            test::run(std::move(fence));
            continue;
        }
        if (page == Page::OnScreen) {
            ASSERT_TRUE(waitUntil([&] { return cardsAtFirstFrame.has_value(); }));
            EXPECT_EQ(*cardsAtFirstFrame, 0);
            ASSERT_TRUE(waitUntil([&] { return view->recentLoads() > 0; }));
        } else if (page == Page::HiddenBeforeItsFrame) {
            view->hide();
            ASSERT_TRUE(waitUntil([&] { return view->recentLoads() > 0; }));
            EXPECT_FALSE(cardsAtFirstFrame);
        }
        EXPECT_EQ(view->recentLoads(), 1);
        EXPECT_EQ(view->historyShelf()->cards().size(), 1);
        EXPECT_EQ(view->recent().size(), 1);
        test::run(std::move(fence));
        delete view;
    }
}

// A card kept across a change of the notes follows a new text size as a card made after it does:
// every card of the shelf takes the frame of that size.
TEST_F(HomeViewTest, KeptAndNewCardsTakeTheTextSizeAlike) {
    const LibraryNote typed = noteOf(QStringLiteral("Typed\nbody"), 5);
    loadNotes({noteOf(QStringLiteral("Kept\nbody"), 1), typed, noteOf(QStringLiteral("Also kept\nbody"), 9)});
    HomeView *view = makeView();
    for (const TextSize size : {TextSize::Largest, TextSize::Standard}) {
        const QList<QWidget *> before = view->notesShelf()->cards();
        Environment::setTextSize(&window, size);
        store->update(typed.id, QStringLiteral("Typed\nbody, size %1").arg(int(size)));
        const QList<QWidget *> &cards = view->notesShelf()->cards();
        ASSERT_EQ(cards.size(), 3);
        EXPECT_TRUE(before.contains(cards[1]) && before.contains(cards[2]));
        EXPECT_FALSE(before.contains(cards[0]));
        for (QWidget *card : cards)
            EXPECT_EQ(card->size(), QSize(HomeHistoryCard::kWidth, HomeHistoryCard::height(size)));
    }
}

TEST_F(HomeViewTest, DeletingTheOnlyRunTakesTheShelfAway) {
    loadNotes({});
    const QUuid id = record(QStringLiteral("Only run"));
    HomeView *view = makeView();
    ASSERT_TRUE(waitUntil([&] { return view->recentLoads() > 0; }));
    ASSERT_TRUE(view->historyShelf()->isVisible());
    const int loads = view->recentLoads();
    test::run(feed.deleteEntry(id));
    ASSERT_TRUE(waitUntil([&] { return view->recentLoads() > loads; }));
    EXPECT_FALSE(view->historyShelf()->isVisible());
}

// A Library that cannot be opened: the page still offers the banner and the box, with neither
// shelf; the box says why nothing is saved, and a Save Note says it failed and keeps the text.
TEST_F(HomeViewTest, AnUnavailableLibraryLeavesTheBannerAndTheBox) {
    const QString damaged = home.dataHome() + QStringLiteral("/damaged");
    test::writeFile(damaged + QStringLiteral("/Library.sqlite"), QByteArray(8192, 'x'));
    library = Library::open(damaged);
    ASSERT_FALSE(library->status().isReady());
    feed.setLibrary(library);
    store = std::make_unique<NotesStore>(defaults);
    test::run(store->load(library, 10s, FakeSleep::function(sleeper), [] {}));
    HomeView *view = makeView();
    ASSERT_TRUE(waitUntil([&] { return view->recentLoads() > 0; }));
    EXPECT_TRUE(view->banner()->isVisible());
    EXPECT_TRUE(view->launchpad()->isVisible());
    EXPECT_FALSE(view->notesShelf()->isVisible());
    EXPECT_FALSE(view->historyShelf()->isVisible());

    EXPECT_TRUE(view->launchpad()->notice()->isVisibleTo(view));
    const QString why = "Notes can't be opened: the Library in " + QDir::toNativeSeparators(damaged) +
                        " is damaged. Keep a copy of that folder. To go back to a good copy of the Library, quit "
                        "Velmora and put it in place of Library.sqlite; to start a new Library, quit Velmora and "
                        "move Library.sqlite out of the folder.";
    EXPECT_EQ(view->launchpad()->noticeText(), why);

    store->setQuickNote(QStringLiteral("Nothing lost"));
    view->launchpad()->saveNote();
    EXPECT_EQ(store->quickNote(), QStringLiteral("Nothing lost"));
    EXPECT_FALSE(view->launchpad()->saved());
    EXPECT_TRUE(store->notes().isEmpty());
    EXPECT_EQ(view->launchpad()->noticeText(), "Couldn't save the note. Your text stays in the box. " + why);
}

bool movesGently(const QVariantAnimation *animation) {
    return animation->state() == QAbstractAnimation::Running && animation->duration() == 220 &&
           animation->easingCurve() == QEasingCurve(QEasingCurve::OutCubic);
}

// When the store's newest note changes (one saved from the box, an older one edited) the shelf's
// cards move with the 0.22 s ease-out; an edit of the newest note moves nothing, and with Reduce
// Motion on the cards stand in their places at once.
TEST_F(HomeViewTest, ANewNewestNoteMovesTheShelfWithTheGentleEaseOut) {
    const LibraryNote newest = noteOf(QStringLiteral("Newest"), 1);
    const LibraryNote older = noteOf(QStringLiteral("Older"), 10);
    loadNotes({older, newest});
    HomeView *view = makeView();
    HomeShelf *shelf = view->notesShelf();
    QVariantAnimation *motion = shelf->motion();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_NE(motion->state(), QAbstractAnimation::Running);

    store->update(newest.id, QStringLiteral("Newest, edited"));
    EXPECT_NE(motion->state(), QAbstractAnimation::Running);

    store->setQuickNote(QStringLiteral("From the box"));
    view->launchpad()->saveNote();
    ASSERT_EQ(shelf->cards().size(), 3);
    EXPECT_TRUE(movesGently(motion));
    // The new card fades in at the front while the others slide over to make room.
    EXPECT_NE(shelf->cards()[0]->graphicsEffect(), nullptr);
    EXPECT_EQ(shelf->cards()[1]->graphicsEffect(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return motion->state() != QAbstractAnimation::Running; }));
    EXPECT_EQ(shelf->cards()[0]->graphicsEffect(), nullptr);
    EXPECT_LT(shelf->cards()[0]->x(), shelf->cards()[1]->x());

    store->update(older.id, QStringLiteral("Older, edited"));
    EXPECT_TRUE(movesGently(motion));
    ASSERT_TRUE(waitUntil([&] { return motion->state() != QAbstractAnimation::Running; }));

    Environment::setReduceMotion(&window, true);
    store->create(QStringLiteral("Another"));
    EXPECT_NE(motion->state(), QAbstractAnimation::Running);
    for (QWidget *card : shelf->cards())
        EXPECT_EQ(card->graphicsEffect(), nullptr);
    EXPECT_EQ(static_cast<HomeNoteCard *>(shelf->cards()[0])->note().title, QStringLiteral("Another"));
}

// The first note opens the shelf, and deleting the last closes it, with the same ease-out.
TEST_F(HomeViewTest, TheNotesShelfOpensAndClosesWithTheGentleEaseOut) {
    loadNotes({});
    HomeView *view = makeView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(view->notesShelf()->isVisible());
    const std::optional<QUuid> id = store->create(QStringLiteral("First"));
    ASSERT_TRUE(id);
    EXPECT_TRUE(movesGently(view->notesReveal()->animation()));
    ASSERT_TRUE(waitUntil([&] { return !view->notesReveal()->isRunning(); }));
    EXPECT_TRUE(view->notesShelf()->isVisible());
    store->remove(*id);
    EXPECT_TRUE(movesGently(view->notesReveal()->animation()));
    ASSERT_TRUE(waitUntil([&] { return !view->notesShelf()->isVisible(); }));
}

// The padding below the last block is measured again when a shelf loads: a page that still fits
// gets what is left below the shelf, so it never turns scrollable, not even for a moment; one
// that no longer fits gets its full 40 pt.
TEST_F(HomeViewTest, TheBottomPaddingIsMeasuredAgainWhenAShelfLoads) {
    loadNotes({});
    Environment::setReduceMotion(&window, true);
    HomeView *view = makeView();
    const auto content = [&] { return view->widget()->sizeHint().height() - view->bottomPaddingNow(); };
    const auto loadedAfter = [&](int loads) { return waitUntil([&] { return view->recentLoads() > loads; }); };
    ASSERT_TRUE(loadedAfter(0));
    const int without = content();
    const QUuid run = record(QStringLiteral("A run"));
    ASSERT_TRUE(loadedAfter(1));
    ASSERT_TRUE(view->historyShelf()->isVisible());
    const int with = content();
    ASSERT_GT(with - without, 40);
    test::run(feed.deleteEntry(run));
    ASSERT_TRUE(loadedAfter(2));
    ASSERT_FALSE(view->historyShelf()->isVisible());

    // The shelf will leave 20 pt below it.
    view->resize(view->width(), view->height() - view->viewport()->height() + with + 20);
    ASSERT_TRUE(waitUntil([&] { return view->bottomPaddingNow() == 40; })) << view->bottomPaddingNow();
    QScrollBar *bar = view->verticalScrollBar();
    QSignalSpy ranges(bar, &QScrollBar::rangeChanged);
    record(QStringLiteral("Another run"));
    ASSERT_TRUE(loadedAfter(3));
    ASSERT_TRUE(view->historyShelf()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return view->bottomPaddingNow() == 20; })) << view->bottomPaddingNow();
    for (const QList<QVariant> &range : std::as_const(ranges))
        EXPECT_EQ(range.at(1).toInt(), 0) << "the page scrolled for its padding";
    EXPECT_EQ(bar->maximum(), 0);

    // Too short for the shelf: the full 40 below it.
    view->resize(view->width(), view->height() - 60);
    test::run(feed.deleteEntry(run));
    ASSERT_TRUE(loadedAfter(4));
    EXPECT_TRUE(waitUntil([&] { return view->bottomPaddingNow() == 40; })) << view->bottomPaddingNow();
}

// Save Note's Ctrl+Return is the page's: it saves the box wherever the focus is on Home.
TEST_F(HomeViewTest, CtrlReturnSavesTheBoxFromAnywhereOnThePage) {
    loadNotes({noteOf(QStringLiteral("A note"), 1)});
    HomeView *view = makeView();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const std::pair<QWidget *, Qt::KeyboardModifiers> places[] = {
        {view->notesShelf()->seeAllButton(), Qt::ControlModifier},
        {view->launchpad()->saveButton(), Qt::ControlModifier},
        {view->notesShelf()->seeAllButton(), Qt::ControlModifier | Qt::KeypadModifier},
    };
    int notes = 1;
    for (const auto &[place, modifiers] : places) {
        store->setQuickNote(QStringLiteral("Saved from %1").arg(notes));
        place->setFocus();
        ASSERT_TRUE(waitUntil([&] { return place->hasFocus(); }));
        const Qt::Key key = modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return;
        QTest::keyClick(place, key, modifiers);
        ASSERT_EQ(store->notes().size(), ++notes) << place->metaObject()->className();
        EXPECT_EQ(store->notes().first().text, QStringLiteral("Saved from %1").arg(notes - 1));
        // The box lets the text go once the note is written.
        EXPECT_TRUE(waitUntil([&] { return store->quickNote().isEmpty(); }));
    }
}

TEST_F(HomeViewTest, SeeAllOpensTheFullList) {
    loadNotes({noteOf(QStringLiteral("A note"), 1)});
    record(QStringLiteral("A run"));
    HomeView *view = makeView();
    ASSERT_TRUE(waitUntil([&] { return view->recentLoads() > 0; }));
    view->notesShelf()->seeAllButton()->click();
    EXPECT_EQ(navigation.page(), WorkspacePage::notes());
    view->historyShelf()->seeAllButton()->click();
    EXPECT_EQ(navigation.page(), WorkspacePage::history());
    navigation.goBack();
    EXPECT_EQ(navigation.page(), WorkspacePage::notes());
}

TEST_F(HomeViewTest, ANoteCardOpensItsNoteAndDeletesAfterAsking) {
    const LibraryNote note = noteOf(QStringLiteral("Groceries\nmilk"), 1);
    loadNotes({note});
    HomeView *view = makeView();
    auto *card = static_cast<HomeNoteCard *>(view->notesShelf()->cards().first());
    card->click();
    EXPECT_EQ(navigation.page(), WorkspacePage::notes());

    card->askToDelete();
    ASSERT_TRUE(card->deleting());
    EXPECT_EQ(card->deleting()->id, note.id);
    ASSERT_NE(card->confirmation(), nullptr);
    // The question the Notes page asks, word for word.
    EXPECT_EQ(card->confirmation()->objectName(), "noteDeleteConfirmation");
    EXPECT_EQ(card->confirmation()->text(), NoteDeleteConfirmation::title(note.text));
    card->confirmation()->reject();
    EXPECT_FALSE(card->deleting());
    EXPECT_EQ(store->notes().size(), 1);

    card->askToDelete();
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *b : card->confirmation()->buttons())
        if (card->confirmation()->buttonRole(b) == QMessageBox::DestructiveRole)
            remove = b;
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_TRUE(store->notes().isEmpty());
    // The newest note went: the shelf closes with the page's ease-out.
    EXPECT_TRUE(waitUntil([&] { return !view->notesShelf()->isVisible(); }));
}

TEST_F(HomeViewTest, AQuestionLeftOpenWhenTheNotesStoreGoesDeletesNothing) {
    loadNotes({noteOf(QStringLiteral("Groceries\nmilk"), 1)});
    HomeView *view = makeView();
    auto *card = static_cast<HomeNoteCard *>(view->notesShelf()->cards().first());
    card->askToDelete();
    ASSERT_NE(card->confirmation(), nullptr);
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *b : card->confirmation()->buttons())
        if (card->confirmation()->buttonRole(b) == QMessageBox::DestructiveRole)
            remove = b;
    ASSERT_NE(remove, nullptr);
    test::run(store->flush());
    store.reset();
    remove->click();
    EXPECT_FALSE(card->deleting());
    EXPECT_EQ(card->confirmation(), nullptr);
}

} // namespace
