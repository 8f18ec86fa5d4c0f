/*
 * Checks the settings pane for transcript cleanup: the dictionary of terms, the description of the
 * speaker's work, the field of work and the switch that turns cleanup on. The tests drive the real
 * widgets with key and mouse events, then compare what the pane shows with what was stored in
 * Defaults. Changes also go the other way, through DictationContext, and the pane has to follow
 * them. The last tests measure painted widths and focus rings in a shown window.
 */
#include "settings/cleanupsettings.h"

#include "recording/dictationcontext.h"
#include "recording/recordingsettings.h"
#include "settings/dictationsettings.h"
#include "settings/settingsmenu.h"
#include "settings/settingsrow.h"
#include "settings/settingsswitch.h"
#include "settings/settingstextarea.h"
#include "settings/settingstextfield.h"
#include "settingsfixture.h"
#include "speech/speechsettings.h"
#include "text/characters.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/removablechips.h"

#include "support/testsupport.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The texts as the user reads them in English. The Japanese test compares with its own translated
// strings.
const QString kFull = QStringLiteral("Dictionary is full. Remove a word to add more.");
const QString kTooLong = QStringLiteral("Words and phrases can be up to 50 characters.");
const QString kNeedsModel = QStringLiteral("Needs the writing model. Download it in Models.");

// Gives term0 up to term(count - 1), all different even when case is ignored. That matters because
// terms that differ only in case count as one, and the tests need exactly 99 or 100.
QStringList numberedTerms(int count) {
    QStringList terms;
    for (int i = 0; i < count; ++i)
        terms.append(QStringLiteral("term%1").arg(i));
    return terms;
}

// A shown pane with the settings behind it. The order of the members matters: the fixture is built
// first and destroyed last, because context refers into it and the pane works on its services.
struct CleanupPane {
    SettingsFixture f;
    DictationContext &context = *f.context;
    std::unique_ptr<CleanupSettings> pane;

    CleanupPane() {
        pane = std::make_unique<CleanupSettings>(f.services());
        pane->resize(560, 800);
        // The pane has to be shown: the tests ask isVisible() of its parts, which is false while
        // the window is hidden.
        pane->show();
    }

    // Types as a keyboard does, one character at a time ("、" included).
    void type(const QString &draft) {
        // Clearing first makes each call replace the draft instead of adding to it. The loop sends
        // one QChar per event, which suits the letters and separators used here; a character
        // outside the basic plane would arrive in two halves.
        pane->draftEdit()->clear();
        for (const QChar c : draft)
            QTest::sendKeyEvent(QTest::Click, pane->draftEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Return starts an add even while the button is disabled, so it is the way to test a full
    // dictionary or a draft without terms.
    void pressReturn() { QTest::keyClick(pane->draftEdit(), Qt::Key_Return); }
    // Reads the saved value and not the pane's own state. Compared together with chips(), it shows
    // a term that was stored but not displayed, or the reverse.
    QStringList stored() const { return f.defaults.get(kDictationVocabulary); }
    QStringList chips() const {
        QStringList shown;
        for (const QVariant &item : pane->chips()->items())
            shown.append(item.toString());
        return shown;
    }
};

struct AddCase {
    const char *name;
    QStringList before;
    QString draft;
    bool byReturn;
    // What the add leaves.
    QStringList vocabulary;
    // Refused terms stay in the field for correction, joined with a comma and a space; accepted
    // ones and separators are gone.
    QString draftAfter;
    // The text under the dictionary row, or std::nullopt when there must be none.
    std::optional<QString> message;
    // True only when the draft still holds a term and the dictionary has room. A draft left over
    // because the dictionary is full keeps the button disabled.
    bool addEnabledAfter;
};

} // namespace

TEST(CleanupSettingsDictionary, AddsTermsAndKeepsTheRefusedOnesInTheField) {
    const QString fiftyOne(51, u'x');
    const QString fifty(50, u'y');
    const QStringList ninetyNine = numberedTerms(99);
    const QStringList hundred = numberedTerms(100);
    // New terms go to the front in the order typed, so "alpha, beta" before "old" gives alpha,
    // beta, old. At 99 terms "a, b" takes a as the 100th and hands b back. A new spelling needs no
    // room: TERM5 replaces term5, leaving 1 + 5 + 94 = 100 terms. A term that is too long does not
    // stop a later one from being added.
    const QList<AddCase> cases = {
        {"two words among separators and blanks",
         {"old"},
         "alpha, 、 ,beta",
         false,
         {"alpha", "beta", "old"},
         "",
         std::nullopt,
         false},
        {"separators only, by Return", {"old"}, " , 、 ,", true, {"old"}, "", std::nullopt, false},
        {"a duplicate within one add is added once, as first typed",
         {},
         "Kafka, kafka, KAFKA",
         false,
         {"Kafka"},
         "",
         std::nullopt,
         false},
        {"a stored term in another case takes the new spelling and moves to the front",
         {"one", "qt", "two"},
         "QT",
         false,
         {"QT", "one", "two"},
         "",
         std::nullopt,
         false},
        {"a 50-character term is taken", {}, fifty, false, {fifty}, "", std::nullopt, false},
        {"a 51-character term stays with the reason",
         {"old"},
         fiftyOne + ", short",
         false,
         {"short", "old"},
         fiftyOne,
         kTooLong,
         true},
        {"the 100th term fills the dictionary", ninetyNine, "last", false, QStringList{"last"} + ninetyNine, "", kFull,
         false},
        {"of two new terms at 99 the second is refused as full", ninetyNine, "a, b", false,
         QStringList{"a"} + ninetyNine, "b", kFull, false},
        {"the 101st term is refused by Return", hundred, "extra", true, hundred, "extra", kFull, false},
        {"a new spelling goes in by Return when full", hundred, "TERM5", true,
         QStringList{"TERM5"} + hundred.mid(0, 5) + hundred.mid(6), "", kFull, false},
        {"too long and full at once: full wins", ninetyNine, "a, b, " + fiftyOne, false, QStringList{"a"} + ninetyNine,
         "b, " + fiftyOne, kFull, false},
    };
    for (const AddCase &c : cases) {
        SCOPED_TRACE(c.name);
        CleanupPane p;
        // Set after the pane was built, so the chips, the message and the button must follow a
        // change that came from outside the pane.
        p.context.setVocabulary(c.before);
        p.type(c.draft);
        if (c.byReturn) {
            p.pressReturn();
        } else {
            // A click on a disabled button does nothing, so the case would fail later with a less
            // clear message.
            ASSERT_TRUE(p.pane->addButton()->isEnabled());
            QTest::mouseClick(p.pane->addButton(), Qt::LeftButton);
        }
        EXPECT_EQ(p.stored(), c.vocabulary);
        EXPECT_EQ(p.chips(), c.vocabulary);
        EXPECT_EQ(p.pane->draftEdit()->text(), c.draftAfter);
        EXPECT_EQ(p.pane->dictionaryRow()->detail(), c.message);
        EXPECT_EQ(p.pane->addButton()->isEnabled(), c.addEnabledAfter);
    }
}

TEST(CleanupSettingsDictionary, TheLengthReasonLastsUntilTheNextAddAndRemovingMakesRoom) {
    CleanupPane p;
    p.type(QString(51, u'x'));
    p.pressReturn();
    EXPECT_EQ(p.pane->dictionaryRow()->detail(), kTooLong);
    // Editing the field keeps the reason.
    QTest::keyClick(p.pane->draftEdit(), Qt::Key_Backspace);
    EXPECT_EQ(p.pane->dictionaryRow()->detail(), kTooLong);
    // Separators alone hold no term, so the button is off. Return still counts as an add: it
    // stores nothing but clears the reason from the one before.
    p.type(QStringLiteral(" , "));
    EXPECT_FALSE(p.pane->addButton()->isEnabled());
    p.pressReturn();
    EXPECT_EQ(p.pane->dictionaryRow()->detail(), std::nullopt);
    EXPECT_TRUE(p.stored().isEmpty());

    p.context.setVocabulary(numberedTerms(100));
    p.type(QStringLiteral("new"));
    // At 100 terms the button is off although the draft holds a term, and the message shows
    // without an add having been tried.
    EXPECT_FALSE(p.pane->addButton()->isEnabled());
    EXPECT_EQ(p.pane->dictionaryRow()->detail(), kFull);
    QTest::mouseClick(p.pane->chips()->removeButton(QStringLiteral("term7")), Qt::LeftButton);
    EXPECT_EQ(p.stored().size(), 99);
    EXPECT_FALSE(p.stored().contains(QStringLiteral("term7")));
    // Removing one term leaves 99, and "new" is still in the field, so it can be added at once.
    EXPECT_TRUE(p.pane->addButton()->isEnabled());
    EXPECT_EQ(p.pane->dictionaryRow()->detail(), std::nullopt);

    p.context.setVocabulary({QStringLiteral("only")});
    // Checked first, so that the hidden state at the end is known to come from removing the last
    // term.
    ASSERT_TRUE(p.pane->chips()->isVisible());
    QTest::mouseClick(p.pane->chips()->removeButton(QStringLiteral("only")), Qt::LeftButton);
    EXPECT_TRUE(p.stored().isEmpty());
    EXPECT_FALSE(p.pane->chips()->isVisible());
}

TEST(CleanupSettingsAbout, OnlyTheFirst300CharactersAreUsedCountedAsTheReaderSees) {
    // Three emoji joined by two zero-width joiners: 3 × 2 + 2 = 8 QChars that read as one
    // character. Three hundred of them are 2400 QChars and still within the limit.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
    struct Case {
        QString about;
        bool noted;
    };
    // A newline at the end counts like any other character: 299 letters and a newline make 300 and
    // pass, while 300 and a newline make 301 and bring the note.
    const QList<Case> cases = {
        {QString(), false},
        {QString(300, u'a'), false},
        {QString(301, u'a'), true},
        {QString(299, u'a') + "\n", false},
        {QString(300, u'a') + "\n", true},
        {family.repeated(300), false},
        {family.repeated(301), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.about.size());
        EXPECT_EQ(CleanupSettings::aboutMessage(c.about).has_value(), c.noted);
    }

    CleanupPane p;
    p.pane->aboutArea()->editor()->setPlainText(QString(300, u'b'));
    // Text set in the editor is saved without a separate step, and exactly 300 characters bring no
    // note.
    EXPECT_EQ(p.f.defaults.get(kDictationAbout), QString(300, u'b'));
    EXPECT_EQ(p.pane->aboutRow()->detail(), std::nullopt);
    QTest::keyClicks(p.pane->aboutArea()->editor(), QStringLiteral("c"));
    // The text is kept whole; only the cleanup request is cut.
    EXPECT_EQ(countCharacters(p.f.defaults.get(kDictationAbout)), 301);
    EXPECT_EQ(p.pane->aboutRow()->detail(), QStringLiteral("Only the first 300 characters are used."));
}

TEST(CleanupSettingsPane, FieldAndSwitchWriteThroughAndOffDimsTheContextRows) {
    CleanupPane p;
    EXPECT_EQ(p.pane->fieldMenu()->title(), QStringLiteral("Not specified"));
    EXPECT_FALSE(p.pane->fieldNameRow()->isVisible());
    QStringList titles;
    for (QAction *item : p.pane->fieldMenu()->items())
        titles.append(item->text());
    EXPECT_EQ(titles.first(), QStringLiteral("Not specified"));
    EXPECT_EQ(titles.last(), QStringLiteral("Other…"));
    // Nine named fields stand between "Not specified" and "Other…". The first of them, at index 1,
    // is used below.
    EXPECT_EQ(titles.size(), 11);

    p.pane->fieldMenu()->items().last()->trigger();
    // The stored value is a fixed key and not the title, so it does not depend on the interface
    // language.
    EXPECT_EQ(p.f.defaults.get(kDictationField), QStringLiteral("other"));
    // Polled, because the row need not appear within the same call that triggers the item.
    QTRY_VERIFY(p.pane->fieldNameRow()->isVisible());
    QTest::keyClicks(p.pane->fieldNameEdit(), QStringLiteral("Architecture"));
    EXPECT_EQ(p.f.defaults.get(kDictationFieldName), QStringLiteral("Architecture"));
    p.pane->fieldMenu()->items()[1]->trigger();
    EXPECT_EQ(p.f.defaults.get(kDictationField), QStringLiteral("software"));
    EXPECT_EQ(p.pane->fieldMenu()->title(), QStringLiteral("Software development"));
    QTRY_VERIFY(!p.pane->fieldNameRow()->isVisible());
    // The field is changed through the context this time, and the name typed earlier must come
    // back: choosing another field hides it but does not erase it.
    p.context.setField(DictationField::Other);
    EXPECT_EQ(p.pane->fieldNameEdit()->text(), QStringLiteral("Architecture"));

    // The model is missing in the fixture: the switch says so but still works.
    EXPECT_EQ(p.pane->enabledRow()->detail(), kNeedsModel);
    // The click below toggles, so it means "off" only if the switch starts on.
    ASSERT_TRUE(p.pane->enabledSwitch()->isChecked());
    QTest::mouseClick(p.pane->enabledSwitch(), Qt::LeftButton);
    EXPECT_FALSE(p.f.preferences->cleanupEnabled());
    EXPECT_FALSE(p.f.defaults.get(kSpeechCleanupEnabled));
    // A row without an effect, or with a disabled one, is painted at full strength and so counts
    // as 1.0.
    const auto opacity = [](QWidget *row) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
        return effect && effect->isEnabled() ? effect->opacity() : 1.0;
    };
    // The rows must be disabled at once, but their opacity may take time to reach 0.4, so only
    // that is waited for.
    for (SettingsRow *row : p.pane->contextRows()) {
        EXPECT_FALSE(row->isEnabled());
        EXPECT_TRUE(test::waitUntil([&] { return qFuzzyCompare(opacity(row), 0.4); }));
    }
    // The switch's own row must stay usable, or cleanup could not be turned on again.
    EXPECT_TRUE(p.pane->enabledRow()->isEnabled());
    EXPECT_EQ(opacity(p.pane->enabledRow()), 1.0);
    QTest::mouseClick(p.pane->enabledSwitch(), Qt::LeftButton);
    EXPECT_TRUE(p.f.preferences->cleanupEnabled());
    for (SettingsRow *row : p.pane->contextRows()) {
        EXPECT_TRUE(row->isEnabled());
        EXPECT_TRUE(test::waitUntil([&] { return opacity(row) == 1.0; }));
    }
}

TEST(CleanupSettingsPane, AnUnknownStoredFieldReadsNotSpecifiedAndTheDictationPaneHoldsTheSection) {
    // The stored key is "software" in lower case, so "Software" matches no field. It must read as
    // not specified and not as the nearest match.
    SettingsFixture f(32, true, [](Defaults &d) { d.set(kDictationField, QStringLiteral("Software")); });
    DictationSettings pane(f.services());
    ASSERT_NE(pane.cleanup(), nullptr);
    EXPECT_EQ(pane.cleanup()->fieldMenu()->title(), QStringLiteral("Not specified"));
}

TEST(CleanupSettingsPane, ReadsInJapanese) {
    // Installed before the pane is built, so that its texts are looked up in Japanese from the
    // start, and removed only after the pane is gone.
    JapaneseTranslators japanese;
    CleanupPane p;
    EXPECT_EQ(p.pane->fieldMenu()->title(), QStringLiteral("指定なし"));
    // The first argument is the number of terms, the second whether a term was too long. At 100
    // the full message is given; with 3 terms only the length can be the reason.
    EXPECT_EQ(CleanupSettings::dictionaryMessage(100, false),
              QStringLiteral("辞書がいっぱいです。追加するには語句を削除してください。"));
    EXPECT_EQ(CleanupSettings::dictionaryMessage(3, true), QStringLiteral("語句は 50 文字までです。"));
    EXPECT_EQ(p.pane->enabledRow()->detail(),
              QStringLiteral("文章作成モデルが必要です。「モデル」でダウンロードしてください。"));
}

// The field name, shown for Other, is drawn 180 wide at every text size.
TEST(CleanupSettingsPane, FieldNameKeepsItsWidthAtEveryTextSize) {
    CleanupPane p;
    // The name row is shown only for Other, and a hidden field would have nothing to measure.
    p.context.setField(DictationField::Other);
    QTRY_VERIFY(p.pane->fieldNameRow()->isVisible());
    for (const TextSize size : {TextSize::Standard, TextSize::Large, TextSize::Larger, TextSize::Largest}) {
        Environment::setTextSize(p.pane.get(), size);
        // Lets pending layout and paint events run, so that the width is measured after the new
        // text size has taken effect.
        QApplication::processEvents();
        EXPECT_EQ(paintedBounds(p.pane->fieldNameEdit()).width(), 180) << toString(size).toStdString();
    }
}

// The text boxes line up with the row's edges, as the labels and chips do; their focus ring,
// shown for a click too, lies just outside and nothing clips it.
TEST(CleanupSettingsPane, TextBoxesLineUpWithTheRowAndRingAnyFocus) {
    SettingsFixture f;
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    // The margins leave space around the pane, so a ring that reaches outside a text box still
    // lies within the page.
    column->setContentsMargins(40, 32, 40, 40);
    // The page owns the pane through its parent. The page is declared after the fixture and so
    // goes first, taking the pane with it while its services still exist.
    auto *pane = new CleanupSettings(f.services(), &page);
    column->addWidget(pane);
    page.resize(720, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QWidget *aboutRow = pane->aboutArea()->parentWidget();
    // Positions are mapped to the page because a widget's own coordinates start at its parent and
    // could not be compared across levels.
    const QRect rowBox(aboutRow->mapTo(&page, QPoint()), aboutRow->size());
    const QList<QWidget *> boxes{pane->aboutArea(), pane->draftEdit()};
    for (QWidget *box : boxes) {
        SCOPED_TRACE(box->metaObject()->className());
        const QRect drawn(box->mapTo(&page, QPoint()), box->size());
        EXPECT_EQ(drawn.left(), rowBox.left());
        // Aligned geometry is not enough: the box must also paint from its own left edge, or it
        // would look indented.
        EXPECT_EQ(paintedBounds(box).left(), 0);
        box->setFocus(Qt::MouseFocusReason);
        // A box may pass its focus on to an inner widget, and the ring then belongs to that one.
        FocusRing *ring = FocusRing::of(box->focusProxy() ? box->focusProxy() : box);
        ASSERT_NE(ring, nullptr);
        ASSERT_TRUE(ring->isShown());
        const QRect band(ring->ringWidget()->mapTo(&page, QPoint()), ring->ringWidget()->size());
        // The ring reaches three pixels beyond the box on every side.
        EXPECT_EQ(band, drawn.adjusted(-3, -3, 3, 3));
        // A child widget is clipped to each of its ancestors, so the band must fit inside all of
        // them up to the page.
        for (QWidget *w = ring->ringWidget()->parentWidget(); w != &page; w = w->parentWidget())
            EXPECT_TRUE(QRect(w->mapTo(&page, QPoint()), w->size()).contains(band));
    }
    // The draft field was the last box in the loop and still has the focus, so its ring is the one
    // that must go.
    pane->draftEdit()->clearFocus();
    EXPECT_FALSE(FocusRing::of(pane->draftEdit())->isShown());
}
