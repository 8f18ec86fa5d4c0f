#include "history/historyview.h"

#include "history/historyentrypage.h"
#include "history/historyfeed.h"
#include "history/historylist.h"
#include "library/libraryfixture.h"
#include "library/seededrun.h"
#include "ui/button.h"
#include "ui/removablechips.h"
#include "ui/searchfield.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"
#include "workspace/handofffakes.h"

#include "support/testsupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using velmora::test::HandoffFakes;
using velmora::test::LibraryTest;

namespace {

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

class HistoryViewTest : public LibraryTest, protected HandoffFakes {
protected:
    void SetUp() override { library = openReady(); }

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
        }));
    }

    HistoryView *open() {
        view = std::make_unique<HistoryView>(
            HistoryView::Services{&feed, &navigation, &handoff, [this](const QString &tool) -> Feature * {
                                      return tool == QLatin1String("translate") ? &feature : nullptr;
                                  }});
        settled = std::make_unique<QSignalSpy>(view.get(), &HistoryView::settled);
        seen = 0;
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
    std::unique_ptr<HistoryView> view;
    std::unique_ptr<QSignalSpy> settled;
    int seen = 0;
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

TEST_F(HistoryViewTest, ARunFarBackIsLoadedInOneGoAndAMissingOneSelectsTheNewest) {
    const QList<QUuid> runs = seed(450);
    feed.setLibrary(library);
    navigation.setHistorySelection(runs[449]);
    open();
    QList<int> shown;
    QObject::connect(view->model(), &SectionedListModel::loaded, view.get(),
                     [&] { shown.append(view->loadKey().limit); });
    settle();
    EXPECT_EQ(navigation.historySelection(), runs[449]);
    EXPECT_EQ(view->entries().size(), 450);
    EXPECT_EQ(shown, (QList{200, 600})) << "the first page, then straight to the run";

    // A run no longer in History: the newest is selected and no longer page is read.
    view.reset();
    navigation.setHistorySelection(QUuid::createUuid());
    open();
    settle();
    EXPECT_EQ(navigation.historySelection(), runs.first());
    EXPECT_EQ(view->loadKey().limit, 200);
}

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

    field->setText(QStringLiteral("  tokyo"));
    EXPECT_EQ(navigation.historySelection(), std::nullopt);
    settle();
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
        const qint64 revision = feed.revision();
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::DestructiveRole)
                button->click();
        EXPECT_EQ(navigation.historySelection(), c.then ? std::optional(runs[*c.then]) : std::nullopt) << c.name;
        ASSERT_TRUE(test::waitUntil([&] { return feed.revision() > revision; })) << c.name;
        settle();
        EXPECT_EQ(view->model()->rowOf(runs[c.remove].toString(QUuid::WithoutBraces)), -1) << c.name;
    }
    EXPECT_EQ(shownMessage(), "Your dictations and results will appear here.");
}

TEST_F(HistoryViewTest, TheEntryPageSavesItsRunAsANote) {
    const QList<QUuid> runs = seed(1);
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

    // Deleted while shown: the sections go, the header stays.
    navigation.setHistorySelection(runs.first());
    ASSERT_TRUE(test::waitUntil([&] { return page->isLoaded(); }));
    test::run(library->deleteContent(runs.first()));
    feed.historyWritten();
    ASSERT_TRUE(test::waitUntil([&] { return !page->isLoaded(); }));
    EXPECT_EQ(page->sections(), nullptr);
}

TEST(HistoryEntryPage, TheColumnWidensWithTheTextSize) {
    EXPECT_EQ(HistoryEntryPage::columnWidth(0), 672);
    EXPECT_EQ(HistoryEntryPage::columnWidth(1), 760);
    EXPECT_EQ(HistoryEntryPage::columnWidth(2), 852);
    EXPECT_EQ(HistoryEntryPage::columnWidth(3), 940);
}
