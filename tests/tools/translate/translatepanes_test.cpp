#include "translatepagefixture.h"

#include "tools/texttool/texttoolrunbutton.h"
#include "tools/translate/swapbutton.h"
#include "tools/translate/translatepanes.h"
#include "ui/button.h"
#include "ui/copybutton.h"
#include "ui/environment.h"
#include "ui/languagemenu.h"
#include "ui/optionpills.h"
#include "ui/resulttextview.h"
#include "ui/styledlabel.h"
#include "ui/workspacepane.h"
#include "workspace/menutitles.h"
#include "workspace/sendtobutton.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kJapanese = QStringLiteral("今日は晴れています。");

} // namespace

// Tests use either the shared panes(), which have no window of their own, or new panes inside a
// local window when exposure, activation or focus matters.
class TranslatePanesTest : public TranslatePageTest {
protected:
    // Counts group their digits as the interface's language does: English here, whatever the
    // machine's own locale.
    void SetUp() override {
        // The base class sets up first. The default locale is global to the process, so TearDown()
        // has to put the old one back for the tests that follow.
        TranslatePageTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Built at the first call, which also builds the session and the readiness if they don't exist
    // yet. A preview state has to be set before that call to show in the panes.
    TranslatePanes &panes() {
        if (!m_panes)
            m_panes = std::make_unique<TranslatePanes>(session(), model(), handoff);
        return *m_panes;
    }
    // The panes go first because they refer to the session and the readiness, which the base class
    // takes down last.
    void TearDown() override {
        m_panes.reset();
        QLocale::setDefault(m_locale);
        TranslatePageTest::TearDown();
    }
    // Drops the panes before the session they refer to; the next panes() call makes both again.
    // The readiness isn't rebuilt and lasts for the whole test.
    void rebuild() {
        m_panes.reset();
        resetSession();
    }
    // New panes in an active window of their own; null when the window did not become active.
    TranslatePanes *showInActiveWindow(QWidget &window) {
        // The layout hands the panes to the window, so they are destroyed with the caller's window
        // at the end of the test body, before TearDown() takes the session away.
        auto *layout = new QVBoxLayout(&window);
        auto *shown = new TranslatePanes(session(), model(), handoff);
        layout->addWidget(shown);
        window.resize(900, 500);
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window) ? shown : nullptr;
    }

private:
    std::unique_ptr<TranslatePanes> m_panes;
    // Takes the default locale when the fixture is constructed, which is before SetUp() replaces
    // it.
    const QLocale m_locale;
};

TEST_F(TranslatePanesTest, EachStateOfThePageEnablesAndLabelsWhatItShould) {
    // The preview states show this same sample, so the word count is worked out from it and not
    // written down as a number.
    const QString english = TranslateFeature::previewSamples().result;
    // One row per state. Clear and swap are off during a run alone, while the main button then
    // reads "Stop" and stays enabled. That button is disabled for no text and for a text over the
    // limit. Copy and Send to have something to give in "done" and "edited", not while text is
    // still streaming.
    const struct {
        std::optional<QString> preview;
        std::optional<QString> sourceCount;
        bool clear;
        bool swap;
        std::optional<QString> emptyText; // none: the result view shows
        std::optional<QString> resultCount;
        QStringList resultNotes;
        bool acts; // Copy and Send to have the result
        QString button;
        bool buttonEnabled;
    } cases[] = {
        {std::nullopt,
         std::nullopt,
         false,
         true,
         "The translation appears here.",
         std::nullopt,
         {},
         false,
         "Translate",
         false},
        {"typing",
         "157 characters",
         true,
         true,
         "The translation appears here.",
         std::nullopt,
         {},
         false,
         "Translate",
         true},
        {"running", "157 characters", false, false, std::nullopt, "Translating…", {}, false, "Stop", true},
        {"done",
         "157 characters",
         true,
         true,
         std::nullopt,
         QString("%1 words").arg(countWords(english, "en")),
         {},
         true,
         "Translate",
         true},
        {"edited",
         "157 characters",
         true,
         true,
         std::nullopt,
         QString("%1 words").arg(countWords(english, "en")),
         {"Edited"},
         true,
         "Translate",
         true},
        {"failed",
         "157 characters",
         true,
         true,
         "The translation didn't finish. Try again.",
         std::nullopt,
         {},
         false,
         "Translate",
         true},
        {"over",
         "5,247 / 5,000 characters",
         true,
         true,
         "The translation appears here.",
         std::nullopt,
         {},
         false,
         "Translate",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preview.value_or("none").toStdString());
        // The order matters: the old panes and session go first, then the state is set, and
        // panes() builds a new session that takes it on.
        rebuild();
        previewState = c.preview;
        TranslatePanes &p = panes();
        EXPECT_EQ(p.editor()->toPlainText(), session().text());
        // isVisibleTo() asks whether the widget would show if its ancestor were shown, so the
        // panes need no window here.
        EXPECT_EQ(p.editor()->placeholder()->isVisibleTo(p.editor()), session().text().isEmpty());
        EXPECT_EQ(p.sourceCount(), c.sourceCount);
        EXPECT_EQ(p.clearButton()->isEnabled(), c.clear);
        EXPECT_EQ(p.swapButton()->isEnabled(), c.swap);
        // The empty text and the result view take turns: when one is visible the other must be
        // hidden.
        EXPECT_EQ(p.emptyResult()->isVisibleTo(&p), c.emptyText.has_value());
        EXPECT_EQ(p.resultView()->isVisibleTo(&p), !c.emptyText.has_value());
        if (c.emptyText)
            EXPECT_EQ(p.emptyResult()->text(), *c.emptyText);
        else
            EXPECT_EQ(p.resultView()->isStreaming(), session().isRunning());
        EXPECT_EQ(p.resultCount(), c.resultCount);
        EXPECT_EQ(p.resultNotes(), c.resultNotes);
        EXPECT_EQ(p.copyButton()->copyText().has_value(), c.acts);
        EXPECT_EQ(p.sendToButton()->content().has_value(), c.acts);
        if (c.acts) {
            EXPECT_EQ(*p.copyButton()->copyText(), english);
            // Send to passes on the source text along with the translation, and names the tool it
            // comes from.
            const SendableText &sent = *p.sendToButton()->content();
            EXPECT_EQ(sent.text, english);
            EXPECT_EQ(sent.original, session().text());
            EXPECT_EQ(sent.fileName, "Translation");
            EXPECT_EQ(sent.from, WorkspaceTool::Translate);
        }
        EXPECT_EQ(p.translateButton()->text(), c.button);
        EXPECT_EQ(p.translateButton()->isEnabled(), c.buttonEnabled);
        // The presence of a source count doubles as the sign that there is text. The sample is
        // Japanese, so with text the menu names the detected language, and without it there is
        // nothing to detect.
        EXPECT_EQ(p.sourceMenu()->title(),
                  c.sourceCount ? QString::fromUtf8("日本語 (detected)") : QStringLiteral("Detect language"));
        EXPECT_EQ(p.targetMenu()->title(), "English");
    }
}

TEST_F(TranslatePanesTest, TheSourceCountsCharactersAndWarnsNearTheLimit) {
    // The limit joins the label from 4,500 characters, which is 90% of 5,000. Exactly 5,000 may
    // still be translated and 5,001 may not. The row with 4,999 letters and a thumb is 5,003 code
    // units long but 5,000 characters, so counting units would wrongly refuse it.
    const struct {
        QString text;
        std::optional<QString> label;
        bool canTranslate;
    } cases[] = {
        {QString(), std::nullopt, false},
        {QString::fromUtf8("日本語"), "3 characters", true},
        // A thumb with a skin tone is one character; so is a letter with a combining mark.
        {QString::fromUtf8("\U0001F44D\U0001F3FD"), "1 characters", true},
        {QString::fromUtf8("e\u0301"), "1 characters", true},
        {QString(4499, u'a'), "4,499 characters", true},
        {QString(4500, u'a'), "4,500 / 5,000 characters", true},
        {QString(4999, u'a') + QString::fromUtf8("\U0001F44D\U0001F3FD"), "5,000 / 5,000 characters", true},
        {QString(5001, u'a'), "5,001 / 5,000 characters", false},
    };
    TranslatePanes &p = panes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        // The checks follow at once with no event loop in between, so the label and button have to
        // update within setText().
        session().setText(c.text);
        EXPECT_EQ(p.sourceCount(), c.label);
        EXPECT_EQ(session().canTranslate(), c.canTranslate);
        EXPECT_EQ(p.translateButton()->isEnabled(), c.canTranslate);
    }
}

TEST_F(TranslatePanesTest, ALongPasteIsCountedInTheInterfaceLocaleAndMarkedOverTheLimit) {
    const struct {
        const char *locale;
        qsizetype characters;
        QString label;
        bool over;
    } cases[] = {
        {"en_US", 4499, "4,499 characters", false},
        {"en_US", 5000, "5,000 / 5,000 characters", false},
        {"en_US", 5001, "5,001 / 5,000 characters", true},
        {"en_US", 100000, "100,000 / 5,000 characters", true},
        // Grouped the way the interface's language writes numbers, not with a fixed comma.
        {"de_DE", 100000, "100.000 / 5.000 characters", true},
        {"ja_JP", 100000, "100,000 / 5,000 characters", true},
    };
    TranslatePanes &p = panes();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.characters));
        // Set before the text, because the label is formatted when the count is made.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Three rows in a row use the same 100,000 letters under different locales. Emptying the
        // text in between makes each one a real change, so the label is written again.
        session().setText(QString());
        session().setText(QString(c.characters, u'a'));
        EXPECT_EQ(p.sourceCount(), c.label);
        EXPECT_EQ(p.sourcePane()->isCountOverLimit(), c.over);
        ASSERT_TRUE(p.sourcePane()->countLabel());
        EXPECT_EQ(p.sourcePane()->countLabel()->text(), c.label);
        // The attention colour belongs to a text over the limit. At 5,000 of 5,000 the label
        // already names the limit but keeps its usual colour.
        EXPECT_EQ(p.sourcePane()->countLabel()->color(), c.over ? std::optional(ColorName::Attention) : std::nullopt);
        EXPECT_EQ(p.translateButton()->isEnabled(), !c.over);
    }
}

// A scroll bar's isVisible() is true only in a window that is shown, so the panes get a real one
// here. The bar must be absent for the empty text and appear once 400 lines are put into a window
// 500 pixels high.
TEST_F(TranslatePanesTest, ASourceLongerThanItsPaneShowsAScrollBar) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *shown = new TranslatePanes(session(), model(), handoff);
    layout->addWidget(shown);
    window.resize(900, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(shown->editor()->verticalScrollBar()->isVisible());
    QString longText;
    for (int line = 0; line < 400; ++line)
        longText += QStringLiteral("Line %1 of a long pasted text.\n").arg(line);
    session().setText(longText);
    // Waits instead of checking once, since the editor may lay out the new text after setText()
    // returns.
    EXPECT_TRUE(waitUntil([&] { return shown->editor()->verticalScrollBar()->isVisible(); }));
}

TEST_F(TranslatePanesTest, TheEditorAndTheSessionShareOneText) {
    TranslatePanes &p = panes();
    // The keys go through the editor, so this covers the way from widget to session. English is
    // detected, and as the target was English too, it moves to Japanese.
    QTest::keyClicks(p.editor(), QStringLiteral("Hello"));
    EXPECT_EQ(session().text(), "Hello");
    EXPECT_EQ(p.sourceCount(), "5 characters");
    EXPECT_EQ(p.sourceMenu()->title(), "English (detected)");
    EXPECT_EQ(p.targetMenu()->title(), QString::fromUtf8("日本語"));
    EXPECT_TRUE(p.clearButton()->isEnabled());

    // Now the other way, from session to editor. Japanese is detected and the target returns to
    // English.
    session().setText(kJapanese);
    EXPECT_EQ(p.editor()->toPlainText(), kJapanese);
    EXPECT_EQ(p.sourceMenu()->title(), QString::fromUtf8("日本語 (detected)"));
    EXPECT_EQ(p.targetMenu()->title(), "English");
    // Clearing empties the editor and the session together. With no text the detected language
    // goes as well, and the button disables itself.
    p.clearButton()->click();
    EXPECT_EQ(session().text(), QString());
    EXPECT_EQ(p.editor()->toPlainText(), QString());
    EXPECT_FALSE(p.clearButton()->isEnabled());
    EXPECT_EQ(p.sourceMenu()->title(), "Detect language");
}

// Source and target must stay different. Picking the language that is already on the other side
// therefore moves that side to the other language instead of being refused.
TEST_F(TranslatePanesTest, PickingTheTargetAsSourceSwapsAndTheMenusFollowTheSession) {
    TranslatePanes &p = panes();
    session().setText(kJapanese);
    // createMenu() hands the menu to the caller, hence the unique_ptr. A new menu is made for each
    // pick, so its items match the session at that moment.
    std::unique_ptr<QMenu> source(p.sourceMenu()->createMenu());
    menuItemTitled(*source, "English")->trigger();
    EXPECT_EQ(session().chosenSource(), TranslateLanguage::English);
    EXPECT_EQ(session().target(), TranslateLanguage::Japanese);
    EXPECT_EQ(p.sourceMenu()->title(), "English");
    EXPECT_EQ(p.sourceMenu()->selection(), QStringLiteral("en"));
    EXPECT_EQ(p.targetMenu()->selection(), QStringLiteral("ja"));

    // Back to detection.
    std::unique_ptr<QMenu> again(p.sourceMenu()->createMenu());
    menuItemTitled(*again, "Detect language")->trigger();
    // Detection takes over again: the text is still Japanese, so the target goes back from
    // Japanese to English.
    EXPECT_EQ(session().chosenSource(), std::nullopt);
    EXPECT_EQ(p.sourceMenu()->title(), QString::fromUtf8("日本語 (detected)"));
    EXPECT_EQ(session().target(), TranslateLanguage::English);

    // The target menu: the other language; the chosen source then changes places.
    std::unique_ptr<QMenu> source2(p.sourceMenu()->createMenu());
    menuItemTitled(*source2, QString::fromUtf8("日本語"))->trigger();
    std::unique_ptr<QMenu> target(p.targetMenu()->createMenu());
    menuItemTitled(*target, QString::fromUtf8("日本語"))->trigger();
    // Japanese was the chosen source, so making it the target pushes the source to English.
    EXPECT_EQ(session().target(), TranslateLanguage::Japanese);
    EXPECT_EQ(session().chosenSource(), TranslateLanguage::English);
}

TEST_F(TranslatePanesTest, TonePillsSetTheToneOnlyWhenItChanges) {
    TranslatePanes &p = panes();
    QSignalSpy changed(&session(), &TranslateSession::toneChanged);
    // Depending on the room, the tone shows as pills or as a menu. The test sends the selected()
    // signal itself, so it works with either.
    ASSERT_TRUE(p.tonePills()->showsPills() || p.tonePills()->fallbackMenu());
    // Natural is the tone a session starts with, so picking it again must not report a change.
    emit p.tonePills()->selected(static_cast<int>(TranslateTone::Natural));
    EXPECT_EQ(changed.size(), 0);
    emit p.tonePills()->selected(static_cast<int>(TranslateTone::Casual));
    EXPECT_EQ(session().tone(), TranslateTone::Casual);
    EXPECT_EQ(p.tonePills()->selection().toInt(), static_cast<int>(TranslateTone::Casual));
    session().setTone(TranslateTone::Business);
    EXPECT_EQ(p.tonePills()->selection().toInt(), static_cast<int>(TranslateTone::Business));
    // Two changes in all: Casual from the pills and Business from the session. The first pick
    // added none.
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(TranslatePanesTest, ARunStreamsThenItsResultCanBeCopiedSentAndEdited) {
    // The delay of 200 ms between the four tokens keeps the run going long enough to look at the
    // panes before and during the stream.
    write({{"tokens", QJsonArray{"The ", "weather ", "is ", "fine."}}, {"tokenDelayMs", 200}});
    TranslatePanes &p = panes();
    session().setText(kJapanese);
    p.translateButton()->click();
    // Nothing has waited since the click, so these checks see the run before its first token: both
    // panes are locked, and the count's place says that it is translating.
    ASSERT_TRUE(session().isRunning());
    EXPECT_FALSE(p.swapButton()->isEnabled());
    EXPECT_FALSE(p.clearButton()->isEnabled());
    EXPECT_EQ(p.resultCount(), "Translating…");
    EXPECT_FALSE(p.copyButton()->copyText());
    EXPECT_FALSE(p.sendToButton()->content());
    EXPECT_TRUE(p.resultView()->isVisibleTo(&p));
    ASSERT_TRUE(waitUntil([&] { return !session().result().isEmpty(); }));
    // The view may show more than the text received so far, so its start is compared and not the
    // whole.
    EXPECT_TRUE(p.resultView()->shownText().startsWith(session().result()));
    EXPECT_TRUE(p.resultView()->isStreaming());
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(p.resultView()->resultText(), "The weather is fine.");
    EXPECT_FALSE(p.resultView()->isStreaming());
    EXPECT_EQ(p.resultCount(), "4 words");
    EXPECT_EQ(p.copyButton()->copyText(), "The weather is fine.");
    EXPECT_TRUE(p.swapButton()->isEnabled());
    EXPECT_TRUE(p.resultNotes().isEmpty());

    // The user's edit reaches the session; the count follows it.
    emit p.resultView()->edited(QStringLiteral("The weather is very fine."));
    // The signal above stands for typing in the result. The edit replaces the session's result, so
    // the word count goes from 4 to 5 and Send to offers the edited text.
    EXPECT_EQ(session().result(), "The weather is very fine.");
    EXPECT_TRUE(session().isEdited());
    EXPECT_EQ(p.resultNotes(), QStringList{"Edited"});
    EXPECT_EQ(p.resultCount(), "5 words");
    EXPECT_EQ(p.sendToButton()->content()->text, "The weather is very fine.");
}

TEST_F(TranslatePanesTest, TheSaveNoteShowsInTheSourcePane) {
    TranslatePanes &p = panes();
    EXPECT_TRUE(p.sourceNotes().isEmpty());
    // Attaching no library stands for a history that can't be opened. The note has to come up in
    // panes that already exist.
    run(session().attach(nullptr));
    EXPECT_EQ(p.sourceNotes(), QStringList{"History can't be opened, so translations aren't saved."});
}

TEST_F(TranslatePanesTest, ThePanesSplitTheWidthAndTheSwapButtonSitsBetweenTheirHeaders) {
    // A gap of 12 is taken off first: 601 leaves 589, split into 294 and 295, and 600 leaves 588,
    // two halves of 294. An odd pixel goes to the result pane.
    EXPECT_EQ(TranslatePanes::paneWidths(601), std::pair(294, 295));
    EXPECT_EQ(TranslatePanes::paneWidths(600), std::pair(294, 294));
    const struct {
        TextSize size;
        int offset;
    } cases[] = {{TextSize::Standard, 6}, {TextSize::Large, 6}, {TextSize::Larger, 8}, {TextSize::Largest, 8}};
    TranslatePanes &p = panes();
    p.show();
    const int band = WorkspacePane::kRingBand;
    for (const auto &c : cases) {
        Environment::setTextSize(&p, c.size);
        // The band for the focus ring lies outside the panes on both sides. Adding it twice leaves
        // exactly 601 for the panes and their gap.
        p.resize(601 + 2 * band, 400);
        EXPECT_EQ(p.swapOffset(), c.offset);
        const QRect source = p.sourcePane()->paneRect().translated(p.sourcePane()->pos());
        const QRect result = p.resultPane()->paneRect().translated(p.resultPane()->pos());
        EXPECT_EQ(source.width(), 294);
        EXPECT_EQ(result.width(), 295);
        // QRect::right() is the last pixel inside the rectangle, so one more is taken off to get
        // the width of the gap.
        EXPECT_EQ(result.left() - source.right() - 1, 12);
        const QRect swap = p.swapButton()->geometry();
        EXPECT_EQ(swap.top(), source.top() + c.offset);
        // Centred on the gap between the panes.
        EXPECT_LE(std::abs(swap.center().x() - (source.right() + result.left()) / 2), 1);
    }
}

// Short of room, the result header drops the Send to title, then the tone shrinks (pills, its
// menu, the menu's symbol) before the language's name is cut; nothing overlaps.
TEST_F(TranslatePanesTest, ANarrowResultHeaderGivesWayToneFirstAndNothingOverlaps) {
    const struct {
        const char *name;
        TextSize size;
        int width;
        bool wholeTone;
    } cases[] = {
        {"roomy", TextSize::Standard, 1100, true},
        // The panes of the narrowest window the app allows.
        {"narrowest window", TextSize::Standard, 620, true},
        {"narrowest window, largest text", TextSize::Largest, 620, false},
    };
    TranslatePanes &p = panes();
    p.show();
    const int band = WorkspacePane::kRingBand;
    for (const auto &c : cases) {
        Environment::setTextSize(&p, c.size);
        p.resize(c.width + 2 * band, 400);
        // A resize can leave layout requests in the queue. They are delivered here so that the
        // positions measured next are final.
        QCoreApplication::sendPostedEvents();
        // The controls may have different parents. Mapping them all to the header makes their
        // edges comparable.
        const auto inHeader = [&](QWidget *w) {
            return QRect(w->mapTo(p.resultPane()->header(), QPoint()), w->size());
        };
        OptionPills *tones = p.tonePills();
        OptionsMenu *menu = tones->fallbackMenu();
        const QRect language = inHeader(p.targetMenu());
        const QRect tone = inHeader(tones);
        const QRect copy = inHeader(p.copyButton());
        EXPECT_LE(language.right(), tone.left()) << c.name;
        EXPECT_LT(tone.right(), copy.left()) << c.name;
        // The tone counts as whole when its pills show, or when its menu still has room for the
        // full title. Of the three cases, only the largest text in the narrow width gives that up.
        EXPECT_EQ(tones->showsPills() || menu->showsWholeTitle(), c.wholeTone) << c.name;
        if (!tones->showsPills()) {
            // The menu keeps at least its compact form, inside the tone's room.
            EXPECT_GE(menu->width(), menu->minimumSizeHint().width()) << c.name;
            EXPECT_LE(menu->width(), tones->width()) << c.name;
        }
        // The language's name is cut only once the tone is down to its least.
        if (p.targetMenu()->width() < p.targetMenu()->sizeHint().width()) {
            // This is the order of giving way: a language menu below its preferred width is
            // allowed only if the tone has already shrunk to its minimum.
            EXPECT_EQ(tones->width(), tones->minimumSizeHint().width()) << c.name;
        }
        // A name or tone cut short is the tooltip.
        for (QAbstractButton *button :
             {static_cast<QAbstractButton *>(p.targetMenu()), static_cast<QAbstractButton *>(menu)}) {
            // With the pills showing, the fallback menu is hidden and has no tooltip to check.
            if (!button->isVisible())
                continue;
            // Sends the tooltip request directly, without moving the pointer or waiting for the
            // usual delay.
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(button, &help);
            // A button narrower than its size hint can't show its whole text, so the tooltip has
            // to give it. One with enough room must show none.
            const bool cut = button->width() < button->sizeHint().width();
            EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), cut ? button->text() : QString()) << c.name;
            // The tooltip is shared by the whole application, so one left open would be taken for
            // the next button's.
            QToolTip::hideText();
        }
    }
}

TEST_F(TranslatePanesTest, SendToShowsItsTitleOnlyInARoomyHeader) {
    TranslatePanes &p = panes();
    p.show();
    const int band = WorkspacePane::kRingBand;
    p.resize(1100 + 2 * band, 400);
    QCoreApplication::sendPostedEvents();
    // The two layout checks are preconditions: without a roomy header first and a compact one
    // after it, comparing the button's widths would mean nothing.
    ASSERT_NE(p.resultPane()->headerLayout(), WorkspacePane::HeaderLayout::Compact);
    const int titled = p.sendToButton()->sizeHint().width();
    Environment::setTextSize(&p, TextSize::Largest);
    p.resize(620 + 2 * band, 400);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(p.resultPane()->headerLayout(), WorkspacePane::HeaderLayout::Compact);
    const int compact = p.sendToButton()->sizeHint().width();
    Environment::setTextSize(&p, TextSize::Standard);
    p.resize(1100 + 2 * band, 400);
    QCoreApplication::sendPostedEvents();
    EXPECT_LT(compact, titled);
    // Back at the first size the button has its full width again, so the title comes back after
    // having been dropped.
    EXPECT_EQ(p.sendToButton()->sizeHint().width(), titled);
}

TEST_F(TranslatePanesTest, OpeningThePageLeavesNoCaretButAClickKeepsTheFocus) {
    QWidget window;
    TranslatePanes *p = showInActiveWindow(window);
    ASSERT_TRUE(p);
    // This is the reason Qt gives when a window becomes active and hands focus to a widget. The
    // editor has to let go of that first focus, which also uses up its first-focus state.
    p->editor()->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(p->editor()->hasFocus());
    EXPECT_FALSE(p->editor()->isFirstFocus());

    // After the first time the editor keeps the focus it is given, so code that sets it on purpose
    // still works.
    p->editor()->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(p->editor()->hasFocus());
}

TEST_F(TranslatePanesTest, AClickIsTheFirstFocusThatStays) {
    QWidget window;
    TranslatePanes *p = showInActiveWindow(window);
    ASSERT_TRUE(p);
    // The click goes to the viewport, the part of a scrolling editor that receives mouse events.
    // Nothing has focused the editor explicitly before, so this shows that the first focus is kept
    // when it comes from a click.
    QTest::mouseClick(p->editor()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(p->editor()->hasFocus());
    // Typing straight after the click proves that the focus is usable: the keys reach the editor
    // and, through it, the session.
    QTest::keyClicks(p->editor(), QStringLiteral("Hi"));
    EXPECT_EQ(session().text(), "Hi");
}
