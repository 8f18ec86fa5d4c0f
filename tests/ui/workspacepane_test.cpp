#include "ui/workspacepane.h"

#include "support/testsupport.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/optionpills.h"
#include "ui/styledlabel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

WorkspacePane *makePane(QWidget *parent, QList<QWidget *> controls, QWidget *body = nullptr) {
    auto *pane = new WorkspacePane(new StyledLabel(QStringLiteral("Translation"), Typography::Body),
                                   body ? body : new QWidget, controls, parent);
    return pane;
}

} // namespace

TEST(WorkspacePane, HeaderInsetsFollowButtonsAndTheSwapEdge) {
    QWidget root;
    auto *bare = makePane(&root, {});
    auto *withButtons =
        makePane(&root, {new Button(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), PaneButtonStyle{})});
    EXPECT_EQ(bare->headerLeadingInset(), 16);
    EXPECT_EQ(bare->headerTrailingInset(), 16);
    EXPECT_EQ(withButtons->headerTrailingInset(), 4);
    withButtons->setSwapEdge(Qt::LeftEdge);
    EXPECT_EQ(withButtons->headerLeadingInset(), 32);
    withButtons->setSwapEdge(Qt::RightEdge);
    EXPECT_EQ(withButtons->headerTrailingInset(), 32);
    Environment::setTextSize(&root, TextSize::Largest);
    EXPECT_EQ(withButtons->headerTrailingInset(), 48);
    // Header and footer heights, and the 300 px least height.
    bare->resize(500, 100);
    EXPECT_EQ(bare->header()->height(), 52);
    EXPECT_EQ(bare->footer()->height(), 52);
    EXPECT_GE(bare->minimumSizeHint().height(), 300);
    EXPECT_GE(bare->sizeHint().height(), 300 + 2 * WorkspacePane::kRingBand);
}

TEST(WorkspacePane, NarrowingDropsTitlesThenKeyHints) {
    QWidget root;
    auto *copy = new Button(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), PaneButtonStyle{});
    auto *send = new Button(QStringLiteral("Send to"), QStringLiteral("arrowshape.turn.up.right"), PaneButtonStyle{});
    auto *primary =
        new Button(QStringLiteral("Summarize"), QString(), PrimaryButtonStyle{false, QStringLiteral("Ctrl+\u21A9")});
    auto *options = new OptionsMenu(QStringLiteral("Key points in English"));
    auto *pane = makePane(&root, {copy, send, options, primary});
    root.show();
    pane->resize(1200, 400);
    EXPECT_EQ(pane->headerLayout(), WorkspacePane::HeaderLayout::Full);
    EXPECT_FALSE(std::get<PaneButtonStyle>(copy->buttonStyle()).iconOnly);
    const int full = primary->sizeHint().width();

    int width = 1200;
    while (width > 100 && pane->headerLayout() == WorkspacePane::HeaderLayout::Full)
        pane->resize(width -= 10, 400);
    EXPECT_EQ(pane->headerLayout(), WorkspacePane::HeaderLayout::IconOnly);
    EXPECT_TRUE(std::get<PaneButtonStyle>(copy->buttonStyle()).iconOnly);
    EXPECT_EQ(primary->sizeHint().width(), full);

    while (width > 100 && pane->headerLayout() == WorkspacePane::HeaderLayout::IconOnly)
        pane->resize(width -= 10, 400);
    EXPECT_EQ(pane->headerLayout(), WorkspacePane::HeaderLayout::Compact);
    EXPECT_LT(primary->sizeHint().width(), full); // the key hint is gone
    EXPECT_TRUE(Environment::compressesHeaderOptions(options));
    EXPECT_LT(options->width(), options->sizeHint().width() + 1);

    pane->resize(1200, 400);
    EXPECT_EQ(pane->headerLayout(), WorkspacePane::HeaderLayout::Full);
    EXPECT_FALSE(Environment::compressesHeaderOptions(options));
}

// A button or title that grows while the pane is on screen (a run button going from "Stop" back
// to its title, a language menu naming the detected language) gets its ideal width again
// without the pane being resized; the header does not settle into a loop of layouts meanwhile.
TEST(WorkspacePane, AGrowingTitleOrButtonIsPlacedAgainAtItsIdealWidth) {
    QWidget root;
    auto *title = new StyledLabel(QStringLiteral("Text"), Typography::Body);
    auto *clear = new Button(QStringLiteral("Clear"), QStringLiteral("xmark"), PaneButtonStyle{});
    auto *run = new Button(QStringLiteral("Stop"), QStringLiteral("stop.fill"),
                           PrimaryButtonStyle{false, QStringLiteral("Ctrl+\u21A9")});
    auto *pane = new WorkspacePane(title, new QWidget, {clear, run}, &root);
    root.resize(700, 400);
    pane->resize(700, 400);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    ASSERT_EQ(run->width(), run->sizeHint().width());

    run->setSymbol(QString());
    run->setText(QStringLiteral("Summarize"));
    title->setText(QStringLiteral("Japanese (detected)"));
    ASSERT_TRUE(test::waitUntil([&] { return run->width() == run->sizeHint().width(); }));
    EXPECT_EQ(title->width(), title->sizeHint().width());
    // Nothing left to place: a layout request, once handled, does not come back.
    int placed = 0;
    auto *box = run->parentWidget();
    struct Counter : QObject {
        int *count;
        explicit Counter(int *count) : count(count) {}
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::LayoutRequest)
                ++*count;
            return false;
        }
    } filter(&placed);
    box->installEventFilter(&filter);
    QCoreApplication::postEvent(box, new QEvent(QEvent::LayoutRequest));
    // Layout requests are posted: each round delivers those the one before posted.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(placed, 1) << "the request posted here is seen, and no other follows it";
    box->removeEventFilter(&filter);
}

// In the most compact header, pills as the title fold into their menu after the buttons before
// the option menu have given way, and before that menu cuts its title short.
TEST(WorkspacePane, AYieldingTitleFoldsBeforeAnOptionMenuIsCutShort) {
    QWidget root;
    const QStringList formats{"Clean text", "Email", "Bullet points", "Japanese business email"};
    auto *pills =
        new OptionPills({0, 1, 2, 3}, 1, [&formats](const QVariant &option) { return formats[option.toInt()]; });
    auto *send = new OptionsMenu(QStringLiteral("Send to somewhere"));
    auto *language = new OptionsMenu(QStringLiteral("English"));
    auto *record = new Button(QStringLiteral("Record"), QStringLiteral("mic.fill"),
                              PrimaryButtonStyle{false, QStringLiteral("Space")});
    auto *pane = new WorkspacePane(pills, new QWidget, {send, language, record}, &root);
    pane->setTitleYieldsBefore(language);
    root.show();
    pane->resize(1400, 400);
    EXPECT_EQ(pane->headerLayout(), WorkspacePane::HeaderLayout::Full);
    EXPECT_TRUE(pills->showsPills());

    // The first control gives way while the pills stay.
    int width = 1400;
    while (width > 100 && send->showsWholeTitle())
        pane->resize(width -= 10, 400);
    EXPECT_EQ(pane->headerLayout(), WorkspacePane::HeaderLayout::Compact);
    EXPECT_TRUE(pills->showsPills());

    // Then the pills fold, the language still whole.
    while (width > 100 && pills->showsPills())
        pane->resize(width -= 10, 400);
    EXPECT_FALSE(pills->showsPills());
    EXPECT_TRUE(language->showsWholeTitle());

    // Only once the folded pills are at their least does the language give way.
    while (width > 100 && language->showsWholeTitle())
        pane->resize(width -= 10, 400);
    EXPECT_FALSE(language->showsWholeTitle());
    EXPECT_EQ(pills->width(), pills->minimumSizeHint().width());

    pane->resize(1400, 400);
    EXPECT_TRUE(pills->showsPills());
    EXPECT_TRUE(language->showsWholeTitle());
}

TEST(WorkspacePane, LevelIsClampedAndAbsentMeansNoBar) {
    QWidget root;
    auto *pane = makePane(&root, {});
    pane->resize(406, 306);
    const int width = pane->paneRect().width();
    EXPECT_EQ(pane->levelFillWidth(), 0);
    pane->setLevel(1.4);
    EXPECT_EQ(pane->levelFillWidth(), width);
    Environment::setReduceMotion(&root, true);
    pane->setLevel(-0.2);
    EXPECT_EQ(pane->levelFillWidth(), 0);
    pane->setLevel(0.5);
    EXPECT_EQ(pane->levelFillWidth(), width * 0.5);
    pane->setLevel(std::nullopt);
    EXPECT_EQ(pane->levelFillWidth(), 0);
}

TEST(WorkspacePane, LiveRingFadesInAndABodyScrollsOnlyWhenAsked) {
    QWidget root;
    auto *tall = new QWidget;
    tall->setMinimumHeight(900);
    auto *pane = makePane(&root, {}, tall);
    pane->resize(400, 400);
    root.show();
    pane->setLive(true);
    EXPECT_TRUE(test::waitUntil([&] { return pane->ringOpacity() == 1.0; }));
    EXPECT_EQ(pane->findChild<QScrollArea *>(), nullptr);
    pane->setScrollsBody(true);
    auto *scroll = pane->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget(), tall);
    pane->setScrollsBody(false);
    EXPECT_EQ(pane->findChild<QScrollArea *>(), nullptr);
    EXPECT_EQ(tall->parentWidget(), pane);
}

TEST(SetupBanner, LongMessagesWrapAndTheLinkKeepsItsPlace) {
    QWidget root;
    SetupBanner banner(QString(QStringLiteral("Velmora needs permission to use the microphone. ")).repeated(4),
                       QStringLiteral("Allow Access…"), &root);
    QSignalSpy link(&banner, &SetupBanner::linkActivated);
    banner.resize(500, banner.heightForWidth(500));
    root.show();
    EXPECT_GT(banner.messageLabel()->height(), 2 * banner.messageLabel()->lineHeight());
    EXPECT_EQ(banner.linkButton()->geometry().right(), 500 - 12 - 1);
    EXPECT_EQ(banner.linkButton()->width(), banner.linkButton()->sizeHint().width());
    EXPECT_LE(banner.messageLabel()->geometry().right(), banner.linkButton()->x() - 28);
    banner.linkButton()->click();
    EXPECT_EQ(link.size(), 1);
    const std::array<int, 4> symbols{15, 17, 20, 22};
    for (TextSize size : allTextSizes()) {
        Environment::setTextSize(&root, size);
        EXPECT_EQ(banner.symbolPointSize(), symbols[position(size)]);
    }
}

// The footer: the count first, then the notes; a count that only changes its text keeps its
// label (a source pane's count changes on every keystroke).
TEST(WorkspacePane, FooterShowsTheCountThenTheNotesAndRelabelsACountInPlace) {
    WorkspacePane pane(new StyledLabel(QStringLiteral("Text"), Typography::BodyEmphasis), new QWidget);
    const auto texts = [&] {
        QStringList shown;
        for (StyledLabel *label : pane.footer()->findChildren<StyledLabel *>(Qt::FindDirectChildrenOnly))
            shown.append(label->text());
        return shown;
    };
    pane.setNotes({QStringLiteral("Edited")});
    EXPECT_EQ(texts(), QStringList{"Edited"});
    pane.setCount(QStringLiteral("12 characters"));
    EXPECT_EQ(texts(), (QStringList{"12 characters", "Edited"}));
    StyledLabel *count = pane.footer()->findChildren<StyledLabel *>(Qt::FindDirectChildrenOnly).first();
    pane.setCount(QStringLiteral("13 characters"));
    EXPECT_EQ(texts(), (QStringList{"13 characters", "Edited"}));
    EXPECT_EQ(pane.footer()->findChildren<StyledLabel *>(Qt::FindDirectChildrenOnly).first(), count);
    pane.setCount(std::nullopt);
    EXPECT_EQ(texts(), QStringList{"Edited"});

    // What the pane shows already is not drawn again: the labels stay.
    const QPointer<StyledLabel> note = pane.footer()->findChild<StyledLabel *>(QString(), Qt::FindDirectChildrenOnly);
    pane.setNotes({QStringLiteral("Edited")});
    pane.setCount(std::nullopt);
    EXPECT_NE(note, nullptr);
    EXPECT_EQ(pane.notes(), QStringList{"Edited"});
    EXPECT_EQ(pane.count(), std::nullopt);
    pane.setCount(QStringLiteral("2 words"));
    pane.setNotes({QStringLiteral("Edited")});
    EXPECT_EQ(pane.count(), QStringLiteral("2 words"));
    EXPECT_EQ(texts(), (QStringList{"2 words", "Edited"}));

    // Sentences that follow each other are one paragraph; a name between them keeps them apart.
    const QString saving = QStringLiteral("This result isn't kept in History yet: the disk is full.");
    const QString recording = QStringLiteral("The recording of this result wasn't kept.");
    pane.setNotes({QStringLiteral("English"), recording, saving});
    EXPECT_EQ(texts(), (QStringList{"2 words", "English", recording + u' ' + saving}));
    pane.setNotes({recording, QStringLiteral("Edited"), saving});
    EXPECT_EQ(texts(), (QStringList{"2 words", recording, "Edited", saving}));
    const QString savingJa = QStringLiteral("ディスクがいっぱいのため、この結果はまだ履歴に保存されていません。");
    const QString recordingJa = QStringLiteral("この結果の録音は残せませんでした。");
    pane.setNotes({recordingJa, savingJa});
    EXPECT_EQ(texts(), (QStringList{"2 words", recordingJa + savingJa}));

    pane.setNotes({});
    pane.setCount(std::nullopt);
    EXPECT_TRUE(texts().isEmpty());
}

// A footer note is never broken inside a word to make room for a longer one beside it: Voice
// Compose's result language beside the sentence that says the result isn't kept, at every width
// the page can take, in English and Japanese, at the standard and the largest text size.
TEST(WorkspacePane, AFooterNoteIsNeverBrokenInsideAWord) {
    struct Language {
        const char *name;
        QString count;
        QString language;
        QString edited;
        QString notKept;
    };
    const QString folder = QStringLiteral("/home/ann/.local/share/com.velmora.app");
    const Language languages[] = {
        {"en", QStringLiteral("42 words"), QStringLiteral("English"), QStringLiteral("Edited"),
         QStringLiteral("This result isn't kept in History: the disk holding %1 is full. Free up space to keep the "
                        "next one.")
             .arg(folder)},
        {"ja", QStringLiteral("42 語"), QStringLiteral("英語"), QStringLiteral("編集済み"),
         QStringLiteral(
             "%1 のディスクがいっぱいのため、この結果は履歴に保存されません。次の結果を保存するには空き容量を"
             "増やしてください。")
             .arg(folder)},
    };
    for (const Language &language : languages) {
        for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
            SCOPED_TRACE(std::string(language.name) + (size == TextSize::Largest ? " largest" : " standard"));
            QWidget window;
            Environment::setTextSize(&window, size);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            WorkspacePane *pane = makePane(&window, {});
            layout->addWidget(pane);
            pane->setCount(language.count);
            pane->setNotes({language.language, language.edited, language.notKept});
            window.resize(900, 500);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const QList<StyledLabel *> labels = pane->footer()->findChildren<StyledLabel *>(Qt::FindDirectChildrenOnly);
            ASSERT_EQ(labels.size(), 4);
            // The short notes are names, each on one line whatever the width.
            const QList<StyledLabel *> names{labels.at(1), labels.at(2)};
            ASSERT_EQ(names.at(0)->text(), language.language);
            ASSERT_EQ(names.at(1)->text(), language.edited);
            StyledLabel *sentence = labels.at(3);
            // The widest word of the sentence, which may not break either.
            qreal widestWord = 0;
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, language.notKept);
            for (qsizetype from = 0, to = breaks.toNextBoundary(); to > from; from = to, to = breaks.toNextBoundary())
                widestWord =
                    std::max(widestWord, QFontMetricsF(sentence->textFont())
                                             .horizontalAdvance(language.notKept.mid(from, to - from).trimmed()));
            const int narrowest = window.minimumSizeHint().width();
            EXPECT_LT(narrowest, 500);
            for (int width = narrowest; width <= 900; width += 7) {
                window.resize(width, 500);
                QApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                for (StyledLabel *name : names) {
                    ASSERT_GE(name->width(), std::ceil(name->idealTextWidth())) << "at " << width;
                    ASSERT_EQ(name->heightForWidth(name->width()), name->sizeHint().height()) << "at " << width;
                }
                ASSERT_GE(sentence->width(), std::floor(widestWord)) << "at " << width;
                ASSERT_LE(sentence->geometry().right(), pane->footer()->width()) << "at " << width;
            }
        }
    }
}

// Typing in a pane changes its count and lays it out again, but its frame stays where it was:
// only what changed is painted, not the frame and with it everything in the pane. A new size or
// new colours paint the frame again.
TEST(WorkspacePane, ALayoutThatLeavesTheFrameInPlaceDoesNotPaintTheFrame) {
    // Whether a paint of the pane reached the middle of its frame's leading edge, where no child lies.
    struct FramePainted : QObject {
        QPoint edge;
        bool painted = false;
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint) {
                ++paints;
                painted = painted || static_cast<QPaintEvent *>(event)->region().contains(edge);
            }
            return false;
        }
    };
    QWidget root;
    auto *layout = new QVBoxLayout(&root);
    auto *editor = new QPlainTextEdit(QStringLiteral("Hello"));
    auto *pane = new WorkspacePane(new StyledLabel(QStringLiteral("Text"), Typography::BodyEmphasis), editor);
    layout->addWidget(pane);
    pane->setCount(QStringLiteral("5 characters"));
    root.resize(600, 400);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    QApplication::processEvents();
    FramePainted frame;
    pane->installEventFilter(&frame);
    const auto watch = [&] {
        QApplication::processEvents();
        frame.edge = QPoint(pane->paneRect().left(), pane->paneRect().center().y());
        frame.painted = false;
        frame.paints = 0;
    };

    watch();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("!"));
    pane->setCount(QStringLiteral("6 characters"));
    // The new count is painted, over the pane.
    ASSERT_TRUE(test::waitUntil([&] { return frame.paints > 0; }));
    QApplication::processEvents();
    EXPECT_FALSE(frame.painted);

    watch();
    root.resize(640, 420);
    EXPECT_TRUE(test::waitUntil([&] { return frame.painted; }));

    watch();
    Environment::setColorScheme(&root, Environment::colorScheme(&root) == ColorScheme::Dark ? ColorScheme::Light
                                                                                            : ColorScheme::Dark);
    EXPECT_TRUE(test::waitUntil([&] { return frame.painted; }));
}

// A banner comes and goes by growing and shrinking, the room below it with it, so what lies
// under it slides; off screen or under Reduce Motion it jumps. Its strip is laid out at its full
// height throughout, cut off rather than squeezed.
TEST(SetupBanner, ComesAndGoesByGrowingAndShrinkingWithTheRoomBelowIt) {
    struct Case {
        bool onScreen;
        bool reduceMotion;
        bool animates;
    };
    for (const Case &c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(std::string(c.onScreen ? "on screen" : "off screen") + (c.reduceMotion ? ", reduced" : ""));
        QWidget page;
        Environment::setReduceMotion(&page, c.reduceMotion);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *banner = new SetupBanner(QStringLiteral("Velmora needs the writing model."), QStringLiteral("Download"));
        banner->setGapBelow(16);
        auto *below = new QWidget;
        below->setFixedHeight(40);
        layout->addWidget(banner);
        layout->addWidget(below);
        layout->addStretch(1);
        page.resize(600, 400);
        const int full = banner->heightForWidth(600);
        ASSERT_GT(full, 16);
        if (c.onScreen) {
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        }
        for (bool shown : {false, true}) {
            SCOPED_TRACE(shown ? "showing" : "hiding");
            banner->setShown(shown);
            EXPECT_EQ(banner->isShown(), shown);
            EXPECT_EQ(banner->revealAnimation()->state() == QAbstractAnimation::Running, c.animates);
            layout->activate();
            // Animated, the first step leaves it where it was; otherwise it is already there.
            EXPECT_EQ(below->y(), c.animates == shown ? 0 : full);
            ASSERT_TRUE(test::waitUntil([&] {
                layout->activate();
                return banner->revealAnimation()->state() != QAbstractAnimation::Running &&
                       below->y() == (shown ? full : 0);
            }));
            EXPECT_EQ(banner->isVisibleTo(&page), shown);
            if (shown) {
                EXPECT_EQ(banner->height(), full);
                EXPECT_LE(banner->linkButton()->geometry().bottom(), full - 16);
            }
        }
    }
}
