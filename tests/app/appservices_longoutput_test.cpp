// A long output kept in History (a whole document translated, or a flood cut at its bound), as
// the app wires History: each tool's entry page shows it laying out what is on screen, and the
// list reads only its start, while its menu still copies the whole.

#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/standinoptions.h"
#include "core/defaults.h"
#include "history/historyentrypage.h"
#include "history/historyfeed.h"
#include "history/historylist.h"
#include "history/historyview.h"
#include "library/seededrun.h"
#include "platform/fakeclipboard.h"
#include "support/testsupport.h"
#include "support/turnprobe.h"
#include "text/countlabel.h"
#include "text/textcount.h"
#include "ui/environment.h"
#include "ui/longtextview.h"
#include "ui/searchfield.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"
#include "ui/textsize.h"
#include "workspace/appnavigation.h"
#include "workspace/entrysection.h"
#include "workspace/pagefactory.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

QString words(qsizetype length) {
    const QString word = QStringLiteral("meeting ");
    QString text;
    text.reserve(length + word.size());
    while (text.size() < length)
        text += word;
    text.truncate(length);
    return text;
}

struct LongRun {
    const char *tool;
    qsizetype length;
};

// The program as the composition root builds it with one run of the tool in its History, and a
// window's History page on that run's entry.
class AppServicesLongOutputTest : public ::testing::TestWithParam<LongRun> {
protected:
    TempHome home;
    Defaults defaults{QString()};
    FakeClipboard *clipboard = nullptr;
    std::unique_ptr<AppServices> services;
    QWidget window;
    HistoryView *view = nullptr;
    HistoryEntryPage *page = nullptr;

    // Seeds the run and makes the page, not yet shown; the run's id.
    QUuid seedAndMakeHistory(const QString &input, const QString &output) {
        AppPlatform platform = fakeAppPlatform();
        clipboard = static_cast<FakeClipboard *>(platform.clipboard.get());
        services = std::make_unique<AppServices>(defaults, std::move(platform), standInOptions(home));
        run(services->libraryHandedOff());
        const QUuid id = seedRun(*services->library(), {.tool = QString::fromLatin1(GetParam().tool),
                                                        .at = QDateTime::currentDateTimeUtc(),
                                                        .input = input,
                                                        .output = output,
                                                        .outcome = ActivityEvent::Outcome::Completed});
        services->history().historyWritten();
        window.resize(1100, 800);
        view = qobject_cast<HistoryView *>(services->pages().createPage(WorkspacePage::history(), &window));
        if (view) {
            view->resize(window.size());
            page = view->entryPage();
        }
        return id;
    }
};

// The longest text a label of the widget holds.
qsizetype longestLabel(const QWidget *widget) {
    qsizetype longest = 0;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        longest = std::max(longest, label->text().size());
    return longest;
}

// Whether a label of the widget says the text, or has it among its facts ("English · 3 words").
bool labelSays(const QWidget *widget, const QString &text) {
    for (const StyledLabel *label : widget->findChildren<StyledLabel *>()) {
        const QString shown = QString(label->text()).replace(QChar(0x00A0), u' ');
        if (shown == text || shown.endsWith(QStringLiteral(" · ") + text) ||
            shown.contains(QStringLiteral(" · ") + text + QStringLiteral(" · ")) ||
            shown.startsWith(text + QStringLiteral(" · ")))
            return true;
    }
    return false;
}

// The texts of the widget's labels, for a failure's message.
std::string labels(const QWidget *widget) {
    QStringList texts;
    for (const StyledLabel *label : widget->findChildren<StyledLabel *>())
        texts.append(label->text().left(80));
    return texts.join(QStringLiteral(" | ")).toStdString();
}

// The one view of a page that shows the text.
LongTextView *viewOf(const QWidget *page, const QString &text) {
    LongTextView *found = nullptr;
    for (LongTextView *view : page->findChildren<LongTextView *>())
        if (view->text() == text)
            found = view;
    return found;
}

// What the entry's sections show in their labels, in order: titles, facts and short texts.
QStringList labelTexts(const QWidget *sections) {
    QStringList texts;
    for (const QLabel *label : sections->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

} // namespace

// Typing into History's search with a long run's entry shown marks the terms in place: the view
// that shows the output is never made again (nor its text cut or counted), it lays out what is on
// screen alone, and after every key its marks, like the labels' marks, are those of an entry
// built afresh with that query. A text size changed after the typing marks them again the same.
TEST_P(AppServicesLongOutputTest, TypingASearchMarksTheShownEntryInPlace) {
    const LongRun &c = GetParam();
    QString output;
    while (output.size() < 200'000)
        output += QStringLiteral("Meeting notes on the plan. ");
    const QUuid id = seedAndMakeHistory(QStringLiteral("Notes of the meeting."), output);
    ASSERT_TRUE(view);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return page->isLoaded() && viewOf(page, output); }));
    ASSERT_EQ(page->entry()->id, id);
    QPointer<LongTextView> text = viewOf(page, output);
    ASSERT_TRUE(waitUntil([&] { return text->isVisible() && text->laidOutCharacters() > 0; }));

    // The page as it would be built with the query now.
    QWidget fresh;
    const auto sameAsFresh = [&](const QString &step) {
        const QString at = QStringLiteral("%1 after \"%2\"").arg(QString::fromLatin1(c.tool), step);
        auto *built = new HistoryEntryPage({&services->history(),
                                            &services->handoff(),
                                            [&](const QString &tool) -> Feature * {
                                                for (const std::unique_ptr<Feature> &feature : services->features())
                                                    if (feature->tool() && toString(*feature->tool()) == tool)
                                                        return feature.get();
                                                return nullptr;
                                            },
                                            {},
                                            nullptr},
                                           &fresh);
        built->setSearchTerms(Library::searchTerms(services->navigation().historyQuery()).value_or(QStringList()));
        built->setEntry(*page->entry());
        built->resize(page->size());
        fresh.resize(page->size());
        fresh.show();
        ASSERT_TRUE(waitUntil([&] { return built->isLoaded() && viewOf(built, output); })) << qPrintable(at);
        LongTextView *expected = viewOf(built, output);
        ASSERT_TRUE(waitUntil([&] { return expected->isVisible() && expected->laidOutCharacters() > 0; }));
        ASSERT_EQ(expected->height(), text->height()) << qPrintable(at);
        expected->viewport()->repaint();
        text->viewport()->repaint();
        EXPECT_EQ(text->markedRanges(), expected->markedRanges()) << qPrintable(at);
        EXPECT_EQ(labelTexts(page->sections()), labelTexts(built->sections())) << qPrintable(at);
        delete built;
        fresh.hide();
    };
    sameAsFresh(QString());

    QSignalSpy settled(view, &HistoryView::settled);
    QLineEdit *search = view->list()->searchField()->lineEdit();
    search->setFocus();
    // Typed one key at a time, \b erasing: a term, one matching nothing, a second term, all gone.
    for (const QChar key : QStringLiteral("meetx\b n\b\b\b\b\b\b")) {
        const QString before = search->text().trimmed();
        const qsizetype loads = settled.count();
        if (key == u'\b')
            QTest::keyClick(search, Qt::Key_Backspace);
        else
            QTest::keyClick(search, char(key.unicode()));
        const QString query = search->text();
        if (query.trimmed() != before) {
            ASSERT_TRUE(waitUntil([&] { return settled.count() > loads; })) << qPrintable(query);
        }
        const bool matches = !query.contains(u'x');
        ASSERT_TRUE(waitUntil([&] { return page->isVisible() == matches; })) << qPrintable(query);
        // The same view: nothing cut, counted or laid out whole again.
        ASSERT_EQ(viewOf(page, output), text.data()) << qPrintable(query);
        EXPECT_LE(text->laidOutCharacters(), 16 * LongTextView::kBlockLength) << qPrintable(query);
        if (matches) {
            sameAsFresh(query);
        }
    }
    ASSERT_EQ(search->text(), QString());

    // A text size changed after the typing: the marks are made again for the terms typed.
    QTest::keyClicks(search, QStringLiteral("plan"));
    ASSERT_TRUE(waitUntil([&] { return !view->model()->isLoading() && page->isVisible(); }));
    Environment::setTextSize(&window, TextSize::Larger);
    Environment::setTextSize(&fresh, TextSize::Larger);
    ASSERT_TRUE(waitUntil([&] {
        text = viewOf(page, output);
        return text && text->isVisible() && text->laidOutCharacters() > 0;
    }));
    sameAsFresh(QStringLiteral("plan, larger"));
}

// The newest run's long output on the History page: no label is handed it, the one view that
// shows it lays out the blocks on screen alone and fits the panel; the list's row holds its
// start, and the row's Copy copies the whole.
TEST_P(AppServicesLongOutputTest, HistoryShowsALongOutputLayingOutWhatIsOnScreen) {
    const LongRun &c = GetParam();
    const QString output = words(c.length);
    const QUuid id = seedAndMakeHistory(QStringLiteral("A short input."), output);
    ASSERT_TRUE(view);
    // Measured as the sections are made, before anything lays them out: a label given the whole
    // output would hold the window for minutes, so the page is hidden at once when one is.
    qsizetype labelled = -1;
    QObject::connect(page, &HistoryEntryPage::detailLoaded, page, [&] {
        labelled = longestLabel(page);
        if (labelled >= kEntryLabelLength * 8)
            window.hide();
    });
    window.show();
    ASSERT_TRUE(waitUntil([&] { return page->isLoaded() && labelled >= 0; }, std::chrono::minutes(2)));
    ASSERT_EQ(page->entry()->id, id);
    EXPECT_LT(labelled, kEntryLabelLength * 8) << c.tool;
    ASSERT_TRUE(window.isVisible());

    QList<LongTextView *> texts;
    for (LongTextView *text : page->findChildren<LongTextView *>())
        if (text->text() == output)
            texts.append(text);
    ASSERT_EQ(texts.size(), 1) << c.tool;
    LongTextView *text = texts.first();
    ASSERT_TRUE(waitUntil([&] { return text->isVisible() && text->laidOutCharacters() > 0; }));
    text->viewport()->repaint();
    EXPECT_LE(text->laidOutCharacters(), 16 * LongTextView::kBlockLength) << c.tool;
    EXPECT_LE(text->longestLaidOutBlock(), LongTextView::kBlockLength) << c.tool;
    EXPECT_LE(text->height(), page->height()) << c.tool;
    EXPECT_GE(text->height(), 200) << c.tool;
    // Its scroll bar and the page's are the list's beside them, not the platform's.
    const QString listBar = view->list()->listView()->verticalScrollBar()->styleSheet();
    EXPECT_FALSE(listBar.isEmpty());
    EXPECT_EQ(text->verticalScrollBar()->styleSheet(), listBar) << c.tool;
    EXPECT_EQ(page->scrollArea()->verticalScrollBar()->styleSheet(), listBar) << c.tool;

    // The list read the output's start.
    ASSERT_TRUE(waitUntil([&] { return view->model()->itemCount() == 1; }));
    const int row = view->model()->rowOf(id.toString(QUuid::WithoutBraces));
    ASSERT_GE(row, 0);
    const HistoryEntry listed = view->model()->itemAt(row)->payload.value<HistoryEntry>();
    EXPECT_EQ(listed.text->size(), HistoryEntry::kExcerptLength);
    EXPECT_TRUE(listed.textCut);
    EXPECT_LE(view->model()->itemAt(row)->subtitle.size(), HistoryEntry::kExcerptLength);

    // The row's menu copies the whole output, read for it.
    SectionedListView *list = view->list()->listView();
    emit list->customContextMenuRequested(list->visualRect(view->model()->index(row, 0)).center());
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = view->list()->findChild<QMenu *>()) != nullptr; }));
    QAction *copy = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Copy"))
            copy = action;
    ASSERT_TRUE(copy);
    copy->trigger();
    menu->close();
    EXPECT_EQ(clipboard->paste(), output.toUtf8());
}

// A long output is counted off the main thread: the entry comes without its count, no turn
// measures more than a short text on the page, and the count, once it comes, is the one the entry
// of a short output states.
TEST_P(AppServicesLongOutputTest, ALongOutputIsCountedOffTheMainThread) {
    const LongRun &c = GetParam();
    const QString output = words(c.length);
    const QString count = countLabel(output, std::nullopt);
    ASSERT_EQ(count, QStringLiteral("%1 words").arg(c.length / 8));
    seedAndMakeHistory(QStringLiteral("A short input."), output);
    ASSERT_TRUE(view);
    const auto measuredHere = [this] {
        qint64 measured = 0;
        for (const TextCount *text : page->findChildren<TextCount *>())
            measured += text->measuredHere();
        return measured;
    };
    TurnProbe measuring(measuredHere);
    std::optional<bool> countedAtOnce;
    QObject::connect(page, &HistoryEntryPage::detailLoaded, page, [&] { countedAtOnce = labelSays(page, count); });
    window.show();
    ASSERT_TRUE(waitUntil([&] { return countedAtOnce.has_value(); }, std::chrono::minutes(2)));
    EXPECT_FALSE(*countedAtOnce) << c.tool;
    EXPECT_FALSE(page->findChildren<TextCount *>().isEmpty()) << c.tool;
    ASSERT_TRUE(waitUntil([&] { return labelSays(page, count); }, std::chrono::minutes(2))) << c.tool << labels(page);
    EXPECT_LE(measuring.mostInATurn(), TextCount::kCountedAtOnce) << c.tool;
}

INSTANTIATE_TEST_SUITE_P(EveryToolWithText, AppServicesLongOutputTest,
                         ::testing::Values(LongRun{"translate", 1'400'000}, LongRun{"summarize", 280'000},
                                           LongRun{"proofread", 280'000}, LongRun{"dictation", 280'000},
                                           LongRun{"voiceCompose", 280'000}),
                         [](const auto &info) { return std::string(info.param.tool); });
