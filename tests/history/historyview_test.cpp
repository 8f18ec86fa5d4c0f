#include "history/historyview.h"

#include "core/uuid.h"
#include "history/historyentrypage.h"
#include "history/historyfeed.h"
#include "history/historylist.h"
#include "history/historylisttoggle.h"
#include "history/historytoolpicker.h"
#include "library/libraryfixture.h"
#include "library/seededrun.h"
#include "platform/audioplayback.h"
#include "platform/filereveal.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/recordingsection.h"
#include "ui/removablechips.h"
#include "ui/searchfield.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"
#include "workspace/entrysection.h"
#include "workspace/handofffakes.h"
#include "workspace/recordingentrysection.h"
#include "workspace/slideoverpanel.h"

#include "platform/fakeaudioplayback.h"
#include "platform/fakefilereveal.h"
#include "support/testsupport.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <mutex>

using namespace velmora;
using velmora::test::HandoffFakes;
using velmora::test::LibraryTest;

namespace {

// Writing a thousand runs or more takes a while on a machine loaded with other sanitised tests.
constexpr std::chrono::seconds kSeedTimeout{240};

QDateTime minutesAgo(int minutes) {
    return QDateTime::currentDateTimeUtc().addSecs(-60 * qint64(minutes));
}

// A feature whose runs show their output text as one label.
class LabelFeature : public Feature {
public:
    QString id() const override { return QStringLiteral("translate"); }
    const Logger &log() const override { return Log::app(); }
    QWidget *createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                 QWidget *parent) override {
        terms = context.searchTerms;
        ++built;
        QString text;
        for (const LibraryArtifact &artifact : detail.artifacts)
            if (artifact.role == LibraryArtifact::Role::Output && artifact.text)
                text = *artifact.text;
        auto *label = new QLabel(text, parent);
        label->setObjectName(QStringLiteral("sections"));
        return label;
    }
    std::optional<EntrySectionLabels> entrySectionLabels() const override {
        return EntrySectionLabels{QStringLiteral("Original"), QStringLiteral("Translation")};
    }
    QStringList terms;
    int built = 0;
};

// A recording tool's sections: the entry pages' shared Recording section alone.
class RecordingFeature : public Feature {
public:
    QString id() const override { return QStringLiteral("dictation"); }
    const Logger &log() const override { return Log::app(); }
    QWidget *createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                 QWidget *parent) override {
        const std::optional<QUrl> file = RecordingEntrySection::recordingOf(detail, context.audio);
        return file ? new RecordingEntrySection(*file, context.player, parent) : nullptr;
    }
};

class HistoryViewTest : public LibraryTest, protected HandoffFakes {
protected:
    void SetUp() override { library = openReady(); }
    // A load still in flight holds the Library in its coroutine: on a loaded machine its answer
    // can come after the queued calls are drained at the test's end, and the frame is never freed.
    void TearDown() override {
        if (view) {
            ASSERT_TRUE(test::waitUntil([&] { return !view->model()->isLoading(); }));
        }
    }

    // Runs of a tool, the first the newest, one minute apart from `start` minutes ago.
    QList<QUuid> seed(int count, const QString &tool = QStringLiteral("translate"), int start = 1,
                      const QString &text = QStringLiteral("output")) {
        return test::run(library->write([=](SQLite::Database &db) {
            QList<QUuid> ids;
            for (int i = 0; i < count; ++i)
                ids.append(test::SeededRun{
                    .tool = tool, .at = minutesAgo(start + i), .output = text + QLatin1Char(' ') + QString::number(i)}
                               .insert(db));
            return ids;
        }),
                         kSeedTimeout);
    }

    HistoryView *open() {
        view = std::make_unique<HistoryView>(
            HistoryView::Services{&feed, &navigation, &handoff,
                                  [this](const QString &tool) -> Feature * {
                                      if (tool == QLatin1String("dictation"))
                                          return &recorder;
                                      return tool == QLatin1String("translate") ? &feature : nullptr;
                                  },
                                  [this] {
                                      auto playback = std::make_unique<FakeAudioPlayback>();
                                      playback->duration = 80;
                                      playbacks.append(playback.get());
                                      return playback;
                                  },
                                  &reveal});
        // Heard from the start: the first load begins on the next turn of the event loop, and a
        // small Library may answer it inside the call that starts it.
        settled = std::make_unique<QSignalSpy>(view.get(), &HistoryView::settled);
        seen = 0;
        shownLimits.clear();
        QObject::connect(view->model(), &SectionedListModel::loaded, view.get(),
                         [this] { shownLimits.append(view->loadKey().limit); });
        view->resize(1000, 700);
        view->show();
        return view.get();
    }

    // Waits until the view has shown one more load and settled its selection.
    void settle() {
        ASSERT_TRUE(test::waitUntil([&] { return settled->count() > seen; }));
        seen = int(settled->count());
    }

    QString shownMessage() const {
        StyledLabel *message = view->list()->messageLabel();
        return message->isVisibleTo(view.get()) ? message->text() : QString();
    }

    std::shared_ptr<Library> library;
    HistoryFeed feed;
    LabelFeature feature;
    RecordingFeature recorder;
    FakeFileReveal reveal;
    // Every player made, in order; the last is the one shown.
    QList<QPointer<FakeAudioPlayback>> playbacks;
    std::unique_ptr<HistoryView> view;
    std::unique_ptr<QSignalSpy> settled;
    int seen = 0;
    // The page length of every load the list has shown since open().
    QList<int> shownLimits;
};

} // namespace

TEST_F(HistoryViewTest, NothingIsListedBeforeTheLibraryAndTheNewestRunIsSelectedAfter) {
    const QList<QUuid> runs = seed(3);
    open();
    test::spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(view->isLoaded());
    EXPECT_EQ(shownMessage(), QString()) << "not an empty History while it is unknown";

    feed.setLibrary(library);
    settle();
    EXPECT_EQ(view->entries().size(), 3);
    EXPECT_EQ(navigation.historySelection(), runs.first());
    EXPECT_EQ(view->list()->listView()->currentId(), runs.first().toString(QUuid::WithoutBraces));
    ASSERT_TRUE(test::waitUntil([&] { return view->entryPage()->isLoaded(); }));
    EXPECT_EQ(view->entryPage()->titleLabel()->text(), "Translate");
}

TEST_F(HistoryViewTest, EmptyAndUnavailableStatesSayWhy) {
    const struct {
        const char *name;
        QString query;
        QSet<WorkspaceTool> tools;
        QString expected;
        bool showAll;
    } cases[] = {
        {"nothing yet", "", {}, "Your dictations and results will appear here.", false},
        {"spaces are no search", "   ", {}, "Your dictations and results will appear here.", false},
        {"searched", "zebra", {}, "Nothing matches your search.", false},
        {"filtered", "", {WorkspaceTool::Dictation}, "No entries from the selected tools.", true},
        {"both", "zebra", {WorkspaceTool::Dictation}, "Nothing in the selected tools matches your search.", true},
    };
    feed.setLibrary(library);
    for (const auto &c : cases) {
        navigation.setHistoryQuery(c.query);
        navigation.setHistoryTools(c.tools);
        open();
        settle();
        EXPECT_EQ(shownMessage(), c.expected) << c.name;
        EXPECT_EQ(view->list()->showAllToolsButton()->isVisibleTo(view.get()), c.showAll) << c.name;
        EXPECT_EQ(view->list()->mapTo(view.get(), QPoint()).x(), 0) << c.name << ": the list keeps its column";
        view.reset();
    }

    const QString damaged = home.dataHome() + QStringLiteral("/damaged");
    test::writeFile(damaged + QStringLiteral("/Library.sqlite"), QByteArray(8192, 'x'));
    auto unavailable = Library::open(damaged);
    ASSERT_FALSE(unavailable->status().isReady());
    feed.setLibrary(unavailable);
    navigation.setHistoryQuery({});
    navigation.setHistoryTools({});
    open();
    settle();
    EXPECT_TRUE(shownMessage().startsWith("History can't be opened")) << shownMessage().toStdString();
}

TEST_F(HistoryViewTest, ARunFarBackOpensOnAWindowAroundItThatGrowsBothWaysAndAMissingOneSelectsTheNewest) {
    const QList<QUuid> runs = seed(1000);
    feed.setLibrary(library);
    navigation.setHistorySelection(runs[600]);
    open();
    settle();
    const auto idsShown = [&] {
        QList<QUuid> ids;
        for (const HistoryEntry &entry : view->entries())
            ids.append(entry.id);
        return ids;
    };
    // The first page, then a page around the run: its neighbours on both sides, not every run
    // before it.
    EXPECT_EQ(navigation.historySelection(), runs[600]);
    EXPECT_EQ(view->list()->listView()->currentId(), runs[600].toString(QUuid::WithoutBraces));
    EXPECT_EQ(shownLimits, (QList{200, 200}));
    EXPECT_EQ(idsShown(), runs.mid(500, 200));
    ASSERT_TRUE(test::waitUntil([&] { return view->entryPage()->isLoaded(); }));

    // Scrolled to the top the list grows at its start, the rows shown staying in place, until the
    // newest run; scrolled to the end it grows there until the oldest.
    SectionedListView *list = view->list()->listView();
    while (view->model()->offset() > 0) {
        const int offset = view->model()->offset();
        const QString first = view->model()->idAt(0);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->minimum());
        settle();
        ASSERT_LT(view->model()->offset(), offset);
        EXPECT_GT(list->verticalScrollBar()->value(), list->verticalScrollBar()->minimum());
        // The row that was first is still in view, near the top, not scrolled away.
        const QRect was = list->visualRect(view->model()->index(view->model()->rowOf(first)));
        EXPECT_GE(was.top(), 0);
        EXPECT_LT(was.bottom(), list->viewport()->height() / 2);
    }
    for (int pages = 0; view->model()->canFetchMore(QModelIndex()); ++pages) {
        ASSERT_LT(pages, 10);
        list->scrollToBottom();
        settle();
    }
    EXPECT_EQ(idsShown(), runs);
    EXPECT_EQ(navigation.historySelection(), runs[600]);

    // A run no longer in History: the newest is selected and no longer page is read.
    view.reset();
    navigation.setHistorySelection(QUuid::createUuid());
    open();
    settle();
    EXPECT_EQ(navigation.historySelection(), runs.first());
    EXPECT_EQ(shownLimits, QList{200}) << "no longer page is read";
    ASSERT_TRUE(test::waitUntil([&] { return view->entryPage()->isLoaded(); }));
}

// Opened far back (with or without a search, among runs of the same time, under a word found in
// most runs), the list shows the run selected with its neighbours on both sides, and scrolling up
// and down from there reaches every listed run once, in the list's order: newest first, runs of
// the same time by id.
// Each case is a test of its own: with thousands of runs, each takes a while under the sanitisers.
struct FarBackCase {
    const char *name;
    const char *query;
    int newer;     // runs a minute apart, newest first
    int sameTime;  // then runs all written at one time
    int older;     // then runs a minute apart again
    int missEvery; // every n-th run holds no match (0: none)
    int target;    // the run selected, by its place in the list
    // Every n-th run is not listed, still under way or with its content deleted in turn (0: none).
    int unlistedEvery = 0;
};

void PrintTo(const FarBackCase &c, std::ostream *os) {
    *os << c.name;
}

class HistoryViewFarBackTest : public HistoryViewTest, public ::testing::WithParamInterface<FarBackCase> {};

TEST_P(HistoryViewFarBackTest, ARunFarBackUnderASearchOpensAmongItsNeighboursAndScrollsToEveryMatch) {
    const FarBackCase &c = GetParam();
    const QString query = QString::fromLatin1(c.query);
    feed.setLibrary(library);
    // One clock reading for all, so that runs of one time share it to the millisecond.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    test::run(library->write([&](SQLite::Database &db) {
        const int count = c.newer + c.sameTime + c.older;
        for (int i = 0; i < count; ++i) {
            const int minutes = i < c.newer ? 1 + i : i < c.newer + c.sameTime ? 1 + c.newer : 1 + i - c.sameTime + 1;
            const bool miss = c.missEvery > 0 && i % c.missEvery == c.missEvery - 1;
            const QString text = miss ? QStringLiteral("notes") : QStringLiteral("meeting notes");
            test::SeededRun run{.tool = QStringLiteral("translate"),
                                .at = now.addSecs(-60 * qint64(minutes)),
                                .input = text,
                                .output = text + QLatin1Char(' ') + QString::number(i)};
            if (c.unlistedEvery > 0 && i % c.unlistedEvery == 0) {
                if ((i / c.unlistedEvery) % 2 == 0)
                    run.status = LibraryTask::Status::Active;
                else
                    run.deletedAt = now;
            }
            run.insert(db);
        }
    }),
              kSeedTimeout);
    feed.historyWritten();
    // The whole list in its order.
    QList<HistoryEntry> all = test::run(feed.entries(std::nullopt, query, std::nullopt));
    std::stable_sort(all.begin(), all.end(), [](const HistoryEntry &a, const HistoryEntry &b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : uuidString(a.id) > uuidString(b.id);
    });
    QList<QUuid> expected;
    for (const HistoryEntry &entry : std::as_const(all))
        expected.append(entry.id);
    const QUuid target = expected.at(c.target);

    navigation.setHistoryQuery(query);
    navigation.setHistorySelection(target);
    open();
    settle();
    EXPECT_EQ(navigation.historySelection(), target);
    EXPECT_EQ(view->list()->listView()->currentId(), target.toString(QUuid::WithoutBraces));
    const auto idsShown = [&] {
        QList<QUuid> ids;
        for (const HistoryEntry &entry : view->entries())
            ids.append(entry.id);
        return ids;
    };
    const QList<QUuid> window = idsShown();
    const qsizetype at = window.indexOf(target);
    EXPECT_GE(at, 50) << "neighbours before it";
    EXPECT_GE(window.size() - at, 50) << "neighbours after it";
    const qsizetype first = expected.indexOf(window.value(0));
    EXPECT_EQ(window, expected.mid(first, window.size()));

    SectionedListView *list = view->list()->listView();
    for (int pages = 0; view->model()->canFetchBefore(); ++pages) {
        ASSERT_LT(pages, 20);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->minimum());
        settle();
    }
    for (int pages = 0; view->model()->canFetchMore(QModelIndex()); ++pages) {
        ASSERT_LT(pages, 20);
        list->scrollToBottom();
        settle();
    }
    EXPECT_EQ(idsShown(), expected);
    EXPECT_EQ(navigation.historySelection(), target);
}

INSTANTIATE_TEST_SUITE_P(Lists, HistoryViewFarBackTest,
                         ::testing::Values(
                             // The last of the runs of one time: as far from the first of them as they go.
                             FarBackCase{"SameTime", "", 150, 300, 100, 0, 449},
                             FarBackCase{"SameTimeSearched", "meeting", 150, 300, 100, 0, 449},
                             // More hits than a search counts one by one: the runs are walked from the selected one.
                             FarBackCase{"AWordInMostRuns", "meeting", 2600, 0, 0, 5, 800},
                             // Among runs History doesn't list, which the place of a run under such a word counts too.
                             FarBackCase{"AWordInMostRunsAmongUnlistedOnes", "meeting", 2600, 0, 0, 5, 800, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HistoryViewTest, TypingSearchesAndWhiteSpaceAtTheEndsKeepsTheShownRun) {
    const QList<QUuid> plain = seed(3);
    const QList<QUuid> tokyo = seed(2, QStringLiteral("translate"), 10, QStringLiteral("tokyo trip"));
    feed.setLibrary(library);
    open();
    settle();
    navigation.setHistorySelection(plain[1]);
    ASSERT_TRUE(test::waitUntil([&] { return view->entryPage()->isLoaded(); }));

    QLineEdit *field = view->list()->searchField()->lineEdit();
    field->setText(QStringLiteral("  "));
    EXPECT_EQ(navigation.historySelection(), plain[1]) << "nothing reloads, the run stays";
    EXPECT_TRUE(view->entryPage()->isVisible());

    // Every selection from the edit on, heard before it: the reload it starts may be answered
    // before setText() returns.
    QList<std::optional<QUuid>> selections;
    {
        QObject listener;
        QObject::connect(&navigation, &AppNavigation::historySelectionChanged, &listener,
                         [&] { selections.append(navigation.historySelection()); });
        field->setText(QStringLiteral("  tokyo"));
        settle();
    }
    EXPECT_EQ(selections, (QList<std::optional<QUuid>>{std::nullopt, tokyo.first()}))
        << "the edit deselects, then the first match is selected";
    EXPECT_EQ(view->entries().size(), 2);
    EXPECT_EQ(navigation.historySelection(), tokyo.first());
    EXPECT_EQ(view->model()->highlightTerms(), QStringList{"tokyo"});
    ASSERT_TRUE(test::waitUntil([&] { return view->entryPage()->isLoaded(); }));
    EXPECT_EQ(feature.terms, QStringList{"tokyo"});

    field->setText(QStringLiteral("  tokyo "));
    EXPECT_EQ(navigation.historySelection(), tokyo.first());
    EXPECT_EQ(view->loadKey().query, "tokyo");

    // Escape clears the search, and every run is back.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(navigation.historyQuery(), QString());
    settle();
    EXPECT_EQ(view->entries().size(), 5);
    // The run selected on the reload is read before the view and the Library go.
    ASSERT_TRUE(test::waitUntil([&] { return view->entryPage()->isLoaded(); }));
}

TEST_F(HistoryViewTest, AFilterListsTheChosenToolsAndShowAllToolsClearsIt) {
    seed(2, QStringLiteral("translate"));
    const QList<QUuid> dictation = seed(1, QStringLiteral("dictation"), 30);
    feed.setLibrary(library);
    open();
    settle();
    ASSERT_TRUE(test::waitUntil([&] { return view->tools().size() == 2; }));
    EXPECT_EQ(view->tools(), (QList{WorkspaceTool::Dictation, WorkspaceTool::Translate}));

    view->list()->openFilter();
    ASSERT_NE(view->list()->filterPopup(), nullptr);
    // The title and every row show whole: none is cut to the width of a narrower one.
    for (QWidget *shown : view->list()->filterPopup()->findChildren<QWidget *>()) {
        if (qobject_cast<StyledLabel *>(shown) || qobject_cast<QAbstractButton *>(shown)) {
            EXPECT_GE(shown->width(), shown->sizeHint().width()) << shown->metaObject()->className();
        }
    }
    auto *row = view->list()->filterPopup()->findChild<QAbstractButton *>("dictation");
    ASSERT_NE(row, nullptr);
    row->click();
    EXPECT_EQ(navigation.historyTools(), QSet{WorkspaceTool::Dictation});
    settle();
    EXPECT_EQ(view->entries().size(), 1);
    EXPECT_EQ(navigation.historySelection(), dictation.first());
    EXPECT_TRUE(view->list()->chips()->isVisibleTo(view.get()));

    view->list()->filterPopup()->findChild<QAbstractButton *>("showAllTools")->click();
    EXPECT_TRUE(navigation.historyTools().isEmpty());
    settle();
    EXPECT_EQ(view->entries().size(), 3);
}

// A row shows a result as its tool's page draws it: the Summarize page draws a bullet for each
// "- " (its feature registers that with the feed), and so does the row; a dictation and an
// input that matched a search stay as written.
TEST_F(HistoryViewTest, ARowShowsAResultsListLinesWithTheBulletsItsPageDraws) {
    feed.addBulletedTool(QStringLiteral("summarize"));
    const auto runOf = [&](const QString &tool, int minutes, const QString &input, const QString &output) {
        return test::seedRun(*library, {.tool = tool, .at = minutesAgo(minutes), .input = input, .output = output});
    };
    const QUuid summary = runOf("summarize", 1, "- typed list", "- first point\n- second point");
    const QUuid dictation = runOf("dictation", 2, "audio", "- said aloud");
    feed.setLibrary(library);
    open();
    settle();
    const auto subtitleOf = [&](const QUuid &id) {
        for (int i = 0; i < view->model()->rowCount(); ++i) {
            const ListItem *item = view->model()->itemAt(i);
            if (item && item->payload.value<HistoryEntry>().id == id)
                return item->subtitle;
        }
        return QStringLiteral("(not listed)");
    };
    EXPECT_EQ(subtitleOf(summary), QStringLiteral("\u2022 first point\n\u2022 second point"));
    EXPECT_EQ(subtitleOf(dictation), QStringLiteral("- said aloud"));

    view->list()->searchField()->lineEdit()->setText(QStringLiteral("typed"));
    settle();
    EXPECT_EQ(subtitleOf(summary), QStringLiteral("- typed list")) << "the input as it was typed";
}

// The filter button is tinted while a filter is set. Its popover is 220 wide; each row is of a
// fixed height by text size, on a clear fill, with the tool's name in the body style and a check
// circle in the accent colour when chosen, the tertiary one when not.
TEST_F(HistoryViewTest, TheFilterButtonAndItsPopoverFollowTheChoice) {
    seed(1, QStringLiteral("translate"));
    seed(1, QStringLiteral("dictation"), 30);
    feed.setLibrary(library);
    open();
    settle();
    ASSERT_TRUE(test::waitUntil([&] { return view->tools().size() == 2; }));
    Button *button = view->list()->filterButton();
    const auto tinted = [&] { return button->look().text == Environment::color(button, ColorName::Accent); };
    EXPECT_FALSE(tinted());

    const struct {
        TextSize size;
        int rowHeight;
    } sizes[] = {{TextSize::Standard, 32}, {TextSize::Largest, 48}};
    for (const auto &c : sizes) {
        SCOPED_TRACE(int(c.size));
        Environment::setTextSize(view.get(), c.size);
        navigation.setHistoryTools({WorkspaceTool::Translate});
        EXPECT_TRUE(tinted());
        view->list()->openFilter();
        HistoryToolPicker *picker = view->list()->filterPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->width(), 220);
        const auto checkRows = [&](bool translateChosen) {
            const QList<HistoryToolPicker::ToolRow *> rows = picker->rows();
            ASSERT_EQ(rows.size(), 2);
            EXPECT_EQ(rows[0]->objectName(), "dictation");
            for (HistoryToolPicker::ToolRow *row : rows) {
                const bool chosen = row->objectName() == "translate" && translateChosen;
                EXPECT_EQ(row->height(), c.rowHeight);
                EXPECT_EQ(row->width(), 220 - 8);
                EXPECT_EQ(row->look().fill.alpha(), 0) << "clear until hovered";
                EXPECT_EQ(row->titleLabel()->typography(), Typography::Body);
                EXPECT_EQ(row->titleLabel()->color(), std::nullopt);
                EXPECT_EQ(row->isChecked(), chosen);
                EXPECT_EQ(row->symbolColor(), chosen ? ColorName::Accent : ColorName::TextTertiary);
                EXPECT_EQ(row->symbolName(), chosen ? "checkmark.circle.fill" : "circle");
            }
        };
        checkRows(true);
        // A row changes the filter and leaves the popover open.
        picker->rows()[1]->click();
        EXPECT_TRUE(navigation.historyTools().isEmpty());
        EXPECT_FALSE(tinted());
        ASSERT_TRUE(view->list()->filterPopup());
        checkRows(false);
        view->list()->filterPopup()->close();
        QTRY_VERIFY(!view->list()->filterPopup());
    }
}

TEST_F(HistoryViewTest, DeletingAsksThenSelectsTheNeighbour) {
    const QList<QUuid> runs = seed(3);
    feed.setLibrary(library);
    open();
    settle();
    const struct {
        const char *name;
        int remove;
        std::optional<int> then;
    } cases[] = {
        {"the middle one, its successor", 1, 2},
        {"the last one, the one before", 2, 0},
        {"the only one, nothing", 0, std::nullopt},
    };
    for (const auto &c : cases) {
        view->list()->listView()->setFocus();
        navigation.setHistorySelection(runs[c.remove]);
        QTest::keyClick(view->list()->listView(), Qt::Key_Backspace);
        QMessageBox *box = view->deleteConfirmation();
        ASSERT_NE(box, nullptr) << c.name;
        // Heard before the click: a small Library may delete, and the page reload, inside it.
        QSignalSpy written(&feed, &RecentHistorySource::revisionChanged);
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::DestructiveRole)
                button->click();
        EXPECT_EQ(navigation.historySelection(), c.then ? std::optional(runs[*c.then]) : std::nullopt) << c.name;
        ASSERT_TRUE(test::waitUntil([&] { return written.count() > 0; })) << c.name;
        settle();
        EXPECT_EQ(view->model()->rowOf(runs[c.remove].toString(QUuid::WithoutBraces)), -1) << c.name;
    }
    EXPECT_EQ(shownMessage(), "Your dictations and results will appear here.");
}

TEST_F(HistoryViewTest, TheEntryPageSavesItsRunAsANote) {
    seed(1);
    seed(1, QStringLiteral("someFutureTool"), 5);
    feed.setLibrary(library);
    open();
    settle();
    HistoryEntryPage *page = view->entryPage();
    ASSERT_TRUE(test::waitUntil([&] { return page->isLoaded(); }));
    ASSERT_NE(page->findChild<QLabel *>("sections"), nullptr);
    EXPECT_EQ(page->findChild<QLabel *>("sections")->text(), "output 0");
    ASSERT_TRUE(page->saveAsNoteAction()->isEnabled());
    page->saveAsNoteAction()->trigger();
    ASSERT_EQ(notes.created.size(), 1);
    EXPECT_TRUE(notes.created.first().startsWith("# Translate on "));
    EXPECT_TRUE(notes.created.first().endsWith("## Original\n\ninput\n\n## Translation\n\noutput 0"));

    // A run of a tool this build does not know: its stored name, no sections, nothing to save.
    const QUuid unknown = view->entries().at(1).id;
    navigation.setHistorySelection(unknown);
    ASSERT_TRUE(test::waitUntil([&] { return page->isLoaded(); }));
    EXPECT_EQ(page->titleLabel()->text(), "someFutureTool");
    EXPECT_EQ(page->sections(), nullptr);
    EXPECT_FALSE(page->saveAsNoteAction()->isEnabled());
}

// The entry page on its own: beside the list, the History page moves on to the neighbour as soon
// as the run leaves the list, so what the page shows in between is gone in a moment.
TEST_F(HistoryViewTest, ARunDeletedWhileShownKeepsOnlyItsHeader) {
    const QList<QUuid> runs = seed(1);
    feed.setLibrary(library);
    const QList<HistoryEntry> entries = test::run(feed.entries(std::nullopt, std::nullopt, 10));
    ASSERT_EQ(entries.size(), 1);
    HistoryEntryPage page({&feed, &handoff, [this](const QString &) -> Feature * { return &feature; }, {}, nullptr});
    page.resize(800, 600);
    page.show();
    page.setEntry(entries.first());
    ASSERT_TRUE(test::waitUntil([&] { return page.isLoaded(); }));
    ASSERT_NE(page.sections(), nullptr);

    test::run(library->deleteContent(runs.first()));
    feed.historyWritten();
    ASSERT_TRUE(test::waitUntil([&] { return !page.isLoaded(); }));
    EXPECT_EQ(page.sections(), nullptr);
    EXPECT_EQ(page.titleLabel()->text(), "Translate");
    EXPECT_FALSE(page.saveAsNoteAction()->isEnabled());
}

TEST_F(HistoryViewTest, AReadThatFailsKeepsTheRowsAndTheSelectedRunFarBack) {
    const QList<QUuid> runs = seed(400);
    feed.setLibrary(library);
    navigation.setHistorySelection(runs[300]);
    open();
    settle();
    ASSERT_GT(view->model()->offset(), 0);
    const QList<HistoryEntry> shown = view->entries();
    ASSERT_FALSE(shown.isEmpty());

    // A failure is no "past the end": the list reports it and keeps its window.
    test::run(library->write([](SQLite::Database &db) { db.exec("ALTER TABLE task RENAME TO taskAway"); }));
    QSignalSpy failed(view->model(), &SectionedListModel::loadFailed);
    feed.historyWritten();
    ASSERT_TRUE(failed.wait(test::kPatienceMs));
    EXPECT_EQ(view->entries(), shown);
    EXPECT_EQ(navigation.historySelection(), runs[300]);
    EXPECT_EQ(view->list()->listView()->currentId(), runs[300].toString(QUuid::WithoutBraces));
}

TEST(HistoryEntryPage, TheColumnWidensWithTheTextSize) {
    EXPECT_EQ(HistoryEntryPage::columnWidth(0), 672);
    EXPECT_EQ(HistoryEntryPage::columnWidth(1), 760);
    EXPECT_EQ(HistoryEntryPage::columnWidth(2), 852);
    EXPECT_EQ(HistoryEntryPage::columnWidth(3), 940);
}

// Every recording tool's entry page plays through the one player it is given; leaving the run
// stops the sound, and a run whose file has gone shows no Recording section.
TEST_F(HistoryViewTest, ARunsRecordingPlaysOnItsEntryPageUntilAnotherRunIsShown) {
    const auto dictation = [&](int minutes, const QString &file) {
        return test::seedRun(*library, test::SeededRun{.tool = QStringLiteral("dictation"),
                                                       .at = minutesAgo(minutes),
                                                       .output = QStringLiteral("words"),
                                                       .audio = file});
    };
    test::writeFile(library->root() + QStringLiteral("/Assets/kept/rec.m4a"), "audio");
    const QUuid kept = dictation(1, QStringLiteral("Assets/kept/rec.m4a"));
    const QUuid gone = dictation(2, QStringLiteral("Assets/gone/rec.m4a"));
    feed.setLibrary(library);
    open();
    settle();
    HistoryEntryPage *page = view->entryPage();
    ASSERT_EQ(navigation.historySelection(), kept);
    ASSERT_TRUE(test::waitUntil([&] { return page->isLoaded(); }));
    auto *section = page->sections() ? page->sections()->findChild<RecordingSection *>() : nullptr;
    ASSERT_NE(section, nullptr);
    ASSERT_FALSE(playbacks.isEmpty());
    FakeAudioPlayback *playback = playbacks.last();
    EXPECT_EQ(playback->opened, library->root() + QStringLiteral("/Assets/kept/rec.m4a"));
    EXPECT_EQ(section->totalLabel()->text(), "1:20");
    QSignalSpy playing(playback, &AudioPlayback::playingChanged);
    section->playButton()->click();
    EXPECT_TRUE(playback->isPlaying());
    section->revealButton()->click();
    EXPECT_EQ(reveal.revealed, QStringList{playback->opened});

    navigation.setHistorySelection(gone);
    ASSERT_TRUE(test::waitUntil([&] { return page->isLoaded(); }));
    ASSERT_EQ(playing.size(), 2);
    EXPECT_FALSE(playing.last().first().toBool()) << "another run stops the one playing";
    EXPECT_EQ(page->sections(), nullptr) << "no file, no Recording section";
}

// The Recording section is drawn in the frame of every entry section: its title and "Show in File
// Manager" in the header, no facts; the player row of its fixed height holds a round play button
// on the pressed surface, 8 apart from the times and the track, which stops at 360.
TEST_F(HistoryViewTest, TheRecordingSectionHasTheEntrySectionsFrameAndThePlayersSizes) {
    test::writeFile(library->root() + QStringLiteral("/Assets/kept/rec.m4a"), "audio");
    test::seedRun(*library, test::SeededRun{.tool = QStringLiteral("dictation"),
                                            .at = minutesAgo(1),
                                            .output = QStringLiteral("words"),
                                            .audio = QStringLiteral("Assets/kept/rec.m4a")});
    feed.setLibrary(library);
    open();
    view->resize(1400, 700);
    settle();
    HistoryEntryPage *page = view->entryPage();
    ASSERT_TRUE(test::waitUntil([&] { return page->isLoaded(); }));
    auto *frame = qobject_cast<EntrySection *>(page->sections());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->label(), "Recording");
    EXPECT_TRUE(frame->stats().isEmpty());
    auto *recording = frame->findChild<RecordingSection *>();
    ASSERT_NE(recording, nullptr);
    EXPECT_TRUE(frame->header()->isAncestorOf(recording->revealButton()));

    const struct {
        TextSize size;
        int row, circle, track;
    } sizes[] = {{TextSize::Standard, 32, 28, 14}, {TextSize::Largest, 48, 40, 20}};
    for (const auto &c : sizes) {
        SCOPED_TRACE(int(c.size));
        Environment::setTextSize(view.get(), c.size);
        QTRY_COMPARE(recording->playerRow()->height(), c.row);
        Button *play = recording->playButton();
        QTRY_COMPARE(play->size(), QSize(c.circle, c.circle));
        EXPECT_EQ(play->look().fill, Environment::color(play, ColorName::SurfacePressed));
        // Laid out again once the new sizes are in.
        QTRY_COMPARE(recording->elapsedLabel()->x() - play->geometry().right() - 1, 8);
        EXPECT_EQ(recording->track()->x() - recording->elapsedLabel()->geometry().right() - 1, 8);
        EXPECT_EQ(recording->track()->width(), 360) << "the track stops growing in a wide page";
        EXPECT_EQ(recording->track()->height(), c.track);
        EXPECT_EQ(recording->totalLabel()->x() - recording->track()->geometry().right() - 1, 8);
    }
}

// A window too narrow for the list beside the entry: the toggle slides the list over the page,
// choosing a run or Escape slides it away, and widening the window puts it back in its column.
TEST_F(HistoryViewTest, InANarrowWindowTheListSlidesOverThePage) {
    const QList<QUuid> runs = seed(3);
    feed.setLibrary(library);
    navigation.open(WorkspacePage::history());
    navigation.setWindowWidth(600);
    navigation.updateLayout();
    ASSERT_FALSE(navigation.listFits());
    open();
    settle();
    HistoryList *list = view->list();
    SlideOverPanel *panel = view->findChild<SlideOverPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(list->isVisibleTo(view.get())) << "no room beside the entry, and not slid over";
    EXPECT_TRUE(view->entryPage()->isVisibleTo(view.get()));

    HistoryListToggle toggle(navigation);
    EXPECT_EQ(toggle.toolTip(), "Show History List");
    toggle.click();
    EXPECT_EQ(navigation.slideOver(), SlidingPanel::List);
    EXPECT_TRUE(panel->isPresented());
    EXPECT_TRUE(panel->content()->isAncestorOf(list));
    EXPECT_TRUE(list->isVisibleTo(view.get()));
    EXPECT_EQ(panel->content()->width(), HistoryView::kListWidth);
    EXPECT_EQ(toggle.toolTip(), "Hide History List");

    // Choosing a run shows it and slides the list away.
    const QModelIndex row = view->model()->index(view->model()->rowOf(runs[2].toString(QUuid::WithoutBraces)), 0);
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, list->listView()->visualRect(row).center());
    EXPECT_EQ(navigation.historySelection(), runs[2]);
    EXPECT_EQ(navigation.slideOver(), std::nullopt);
    EXPECT_FALSE(panel->isPresented());
    // The run's page reads it from the Library: that read ends before the Library goes.
    ASSERT_TRUE(test::waitUntil([&] { return view->entryPage()->isLoaded(); }));

    toggle.click();
    ASSERT_TRUE(panel->isPresented());
    QTest::keyClick(list->listView(), Qt::Key_Escape);
    EXPECT_EQ(navigation.slideOver(), std::nullopt);

    toggle.click();
    ASSERT_TRUE(panel->isPresented());
    navigation.setWindowWidth(1400);
    navigation.updateLayout();
    EXPECT_EQ(navigation.slideOver(), std::nullopt) << "the column replaces the panel";
    EXPECT_FALSE(panel->content()->isAncestorOf(list));
    EXPECT_TRUE(list->isVisibleTo(view.get()));
    EXPECT_EQ(toggle.toolTip(), "Hide History List");
}

// Keystrokes faster than the Library answers: each new search gives up the one it overtakes
// before the Library runs it, and only the last one is shown.
TEST_F(HistoryViewTest, ASearchOvertakenByTheNextKeystrokeIsNeverRunNorShown) {
    seed(3);
    const QList<QUuid> tokyo = seed(2, QStringLiteral("translate"), 10, QStringLiteral("tokyo trip"));
    feed.setLibrary(library);
    open();
    settle();

    // Every statement the connection runs from now on, with its values.
    struct Statements {
        std::mutex mutex;
        QStringList sql;
    } statements;
    const auto trace = [](unsigned, void *context, void *statement, void *) -> int {
        char *expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
        auto *seen = static_cast<Statements *>(context);
        const std::lock_guard lock(seen->mutex);
        seen->sql.append(QString::fromUtf8(expanded ? expanded : ""));
        sqlite3_free(expanded);
        return 0;
    };
    // The connection is held busy while the keys are typed.
    QSemaphore release;
    std::atomic<bool> holding = false;
    auto held = library->write([&](SQLite::Database &db) {
        sqlite3_trace_v2(db.getHandle(), SQLITE_TRACE_STMT, trace, &statements);
        holding = true;
        release.acquire();
    });
    // Whatever the outcome, the connection is let go and stops tracing before the test ends.
    const auto untrace = qScopeGuard([&] {
        release.release();
        test::run(library->write([](SQLite::Database &db) { sqlite3_trace_v2(db.getHandle(), 0, nullptr, nullptr); }));
    });
    ASSERT_TRUE(test::waitUntil([&] { return holding.load(); }));
    QSignalSpy shown(view->model(), &SectionedListModel::loaded);
    QLineEdit *field = view->list()->searchField()->lineEdit();
    for (const char *query : {"alpha", "bravo", "tokyo"})
        field->setText(QString::fromLatin1(query));
    release.release();
    settle();
    test::run(std::move(held));

    EXPECT_EQ(shown.size(), 1) << "an overtaken search is never shown";
    EXPECT_EQ(view->loadKey().query, "tokyo");
    EXPECT_EQ(view->entries().size(), 2);
    EXPECT_EQ(navigation.historySelection(), tokyo.first());
    const std::lock_guard lock(statements.mutex);
    const auto ran = [&](const QString &term) {
        return std::count_if(statements.sql.cbegin(), statements.sql.cend(),
                             [&](const QString &sql) { return sql.contains(term); });
    };
    EXPECT_EQ(ran(QStringLiteral("alpha")), 0) << statements.sql.join('\n').toStdString();
    EXPECT_EQ(ran(QStringLiteral("bravo")), 0);
    EXPECT_GT(ran(QStringLiteral("tokyo")), 0);
}
