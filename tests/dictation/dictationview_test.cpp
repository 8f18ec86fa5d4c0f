// The Dictation page over the real shortcuts, permissions, model store and coordinator: its caps,
// rows, banners, links and notes for the settings it reads.

#include "dictationrunfixture.h"

#include "dictation/dictationview.h"
#include "models/localmodels.h"
#include "platform/microphoneaccess.h"
#include "platform/settingspanes.h"
#include "platform/sleepinhibitor.h"
#include "platform/virtualkeys.h"
#include "speech/speechpermissions.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/toolpageheader.h"
#include "ui/workspacepane.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/recentcardfactory.h"
#include "workspace/toolrecentsection.h"
#include "workspace/workspacefakes.h"

#include "platform/fakemicrophoneaccess.h"
#include "platform/fakesettingspanes.h"
#include "platform/fakesleepinhibitor.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QVariantAnimation>

using namespace velmora;
using namespace velmora::test;

namespace {

// Builds the page lazily. SetUp() leaves everything in a state that needs no banner, a test
// changes what it wants to, and the first view() call assembles the models, the permissions and
// the page from the result. Tests that change the microphone or trust fakes after that call
// permissions->refresh() so that the page sees it.
class DictationViewTest : public DictationRunTest {
protected:
    void SetUp() override {
        DictationRunTest::SetUp();
        const QByteArray bytes("speech model");
        // The manifest below takes its size and SHA-256 from these same bytes, so the store finds
        // the speech model complete at this path. A test makes the model missing by removing the
        // file before the first view() call.
        speechFile = home.dataHome() + QStringLiteral("/Models/Speech/speech.bin");
        writeFile(speechFile, bytes);
        setup.speechManifests = {
            ModelManifest{QUrl("http://127.0.0.1:9/speech.bin"), "speech.bin", bytes.size(),
                          QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}};
        setup.speechFolder = home.dataHome() + QStringLiteral("/Models/Speech");
        // No file is written for the text model, and the page still shows no banner by default: of
        // the two models it asks only for the speech one.
        setup.textManifests = {ModelManifest{QUrl("http://127.0.0.1:9/text.bin"), "text.bin", 10, QString(64, u'0')}};
        setup.textFolder = home.dataHome() + QStringLiteral("/Models/Text");
        setup.spaceFolder = home.dataHome();
        // 32 GiB in bytes, 34,359,738,368. The cast comes before the shift because that value does
        // not fit in a 32-bit int.
        setup.machineMemory = [] { return quint64(32) << 30; };
        microphone.current = MicrophoneAccess::Status::Authorized;
        trust.trusted = true;
    }

    DictationView &view() {
        if (!m_view) {
            // A test that needs the store in a special state builds models itself before the first
            // view() call, and that instance is kept.
            if (!models) {
                models = std::make_unique<LocalModels>(defaults, sleep, setup);
                // Waits for the store's operation to end, so that its state is settled before the
                // page reads it.
                run(models->speech().operationEnded());
            }
            permissions = std::make_unique<SpeechPermissions>(defaults, microphone, trust, panes);
            permissions->refresh();
            DictationView::Services services;
            services.dictation = &dictation();
            services.permissions = permissions.get();
            services.models = models.get();
            services.shortcuts = &shortcuts;
            services.registry = &registry;
            // Reads the member at each call instead of capturing its value, so a test can flip
            // tray after the page is built.
            services.trayAvailable = [this] { return tray; };
            services.workspace.navigation = &navigation;
            services.workspace.pins = &pins;
            services.workspace.recent = &recent;
            services.workspace.cards = &cards;
            m_view = std::make_unique<DictationView>(services);
            m_view->resize(800, 900);
        }
        return *m_view;
    }
    QStringList capLabels() {
        QStringList labels;
        for (KeyCap *cap : view().caps())
            labels.append(cap->legend().label);
        return labels;
    }

    void TearDown() override {
        // The page holds plain pointers to the coordinator, the shortcuts and this fixture's
        // members. Left to the destructor, it would outlive the base TearDown(), which runs
        // earlier.
        m_view.reset();
        DictationRunTest::TearDown();
    }

    struct Cards : RecentCardFactory {
        QWidget *createCard(const HistoryEntry &, WorkspaceTool, QWidget *parent) override {
            return new QWidget(parent);
        }
    };

    QString speechFile;
    bool tray = false;
    LocalModels::Setup setup;
    FakeMicrophoneAccess microphone;
    FakeSettingsPanes panes;
    FakeSleepInhibitor sleep;
    // Declared after the fakes they are given, so models and permissions are destroyed before
    // those. The page, declared last, goes before all of them.
    std::unique_ptr<LocalModels> models;
    std::unique_ptr<SpeechPermissions> permissions;
    FakeNotes notes;
    AppNavigation navigation{defaults, notes};
    PinnedTools pins{defaults};
    FakeHistorySource recent;
    Cards cards;

private:
    std::unique_ptr<DictationView> m_view;
};

TEST_F(DictationViewTest, TheDefaultKeysShowTwoCapsOfOneWidth) {
    EXPECT_EQ(capLabels(), (QStringList{QStringLiteral("Right Ctrl"), QStringLiteral("esc")}));
    const QList<KeyCap *> caps = view().caps();
    ASSERT_EQ(caps.size(), 2);
    // The caps are sized together: the short esc legend takes the width that Right Ctrl needs,
    // which is why its cap comes out wider than tall.
    EXPECT_EQ(caps[0]->sizeHint(), caps[1]->sizeHint());
    EXPECT_GT(caps[1]->sizeHint().width(), caps[1]->sizeHint().height());
    EXPECT_EQ(view().shortcutButton()->text(), QStringLiteral("Change Shortcut\u2026"));
    EXPECT_EQ(view().rowTexts(), (QStringList{QStringLiteral("Press to start. Press again to stop and paste the text."),
                                              QStringLiteral("Press to cancel without pasting.")}));
    EXPECT_EQ(view().noShortcutLabel(), nullptr);
    // The page is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the child would appear if the page did.
    EXPECT_FALSE(view().setupBanner()->isVisibleTo(&view()));
    EXPECT_FALSE(view().historyNote()->isVisibleTo(&view()));
    EXPECT_EQ(view().header()->descriptionLabel()->text(), QStringLiteral("Type with your voice in any app."));
    EXPECT_NE(view().recentSection(), nullptr);
}

TEST_F(DictationViewTest, TheCapsAndRowsFollowTheShortcutSettings) {
    const KeyChord start = KeyChord{VirtualKeys::kSpace, KeyChord::kCommand | KeyChord::kOption};
    struct Case {
        const char *name;
        bool globe;
        std::optional<KeyChord> toggle;
        bool escape;
        QStringList caps;
        QString firstRow;
        QString button;
    };
    const QString press = QStringLiteral("Press to start. Press again to stop and paste the text.");
    const QString set = QStringLiteral("Set a shortcut to start dictating.");
    const QList<Case> cases{
        {"no start key", false, std::nullopt, true, {QStringLiteral("esc")}, set, QStringLiteral("Set Shortcut\u2026")},
        {"a chord",
         false,
         start,
         true,
         {registry.displayText(start), QStringLiteral("esc")},
         press,
         QStringLiteral("Change Shortcut\u2026")},
        {"no cancel key",
         true,
         std::nullopt,
         false,
         {QStringLiteral("Right Ctrl")},
         press,
         QStringLiteral("Change Shortcut\u2026")},
    };
    // Built before the first case, so that the cases test a live page following its settings and
    // not a page constructed with them.
    view();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shortcuts.setToggleUsesGlobe(c.globe);
        shortcuts.setToggleChord(c.toggle);
        shortcuts.setCancelUsesEscape(c.escape);
        EXPECT_EQ(capLabels(), c.caps);
        EXPECT_EQ(view().rowTexts().value(0), c.firstRow);
        EXPECT_EQ(view().rowTexts().size(), c.escape ? 2 : 1);
        EXPECT_EQ(view().shortcutButton()->text(), c.button);
        // The label exists only while neither the globe setting nor a chord gives a way to start;
        // otherwise the accessor returns null. The cancel key plays no part in it.
        EXPECT_EQ(view().noShortcutLabel() != nullptr, !c.globe && !c.toggle);
        if (view().noShortcutLabel()) {
            EXPECT_EQ(view().noShortcutLabel()->text(), QStringLiteral("No shortcut"));
            EXPECT_EQ(view().noShortcutLabel()->color(), ColorName::TextSecondary);
        }
        // Even when the start key comes from the globe setting, its cap carries the text Right
        // Ctrl and not the globe form of a legend.
        for (KeyCap *cap : view().caps())
            EXPECT_FALSE(cap->legend().globe);
    }
    // Alone, a cap is sized for its own legend.
    KeyCap alone(KeyLegend{QStringLiteral("esc"), false}, {KeyLegend{QStringLiteral("esc"), false}});
    // The last case leaves Right Ctrl as the page's only cap, so this compares its width with that
    // of an esc cap that has no wider legend to match.
    EXPECT_EQ(view().caps().value(0)->sizeHint().width() > alone.sizeHint().width(), true);
}

TEST_F(DictationViewTest, CapsGrowWithTheTextSize) {
    shortcuts.setToggleUsesGlobe(false);
    const KeyChord cancel = KeyChord{VirtualKeys::kV, KeyChord::kCommand | KeyChord::kShift};
    // With Escape and the globe key both off, the cancel chord is the one cap left to measure.
    shortcuts.setCancelUsesEscape(false);
    shortcuts.setCancelChord(cancel);
    view();
    // Cap heights in pixels, indexed by position(size): the size at position 2 must give 36. The
    // array needs one entry for each text size that allTextSizes() returns.
    const int expected[] = {28, 32, 36, 40};
    for (TextSize size : allTextSizes()) {
        Environment::setTextSize(&view(), size);
        ASSERT_EQ(view().caps().size(), 1);
        const QSize hint = view().caps().first()->sizeHint();
        EXPECT_EQ(hint.height(), expected[position(size)]) << position(size);
        EXPECT_GE(hint.width(), hint.height());
    }
}

TEST_F(DictationViewTest, OneBannerAtATimeAndItsLinkOpensItsPane) {
    // Removed before the first view() call, because the store looks for the file when it is built
    // there.
    QFile::remove(speechFile);
    microphone.current = MicrophoneAccess::Status::Denied;
    view();
    ASSERT_EQ(models->speech().state(), ModelStore::State::Kind::Unavailable);
    // Both the microphone grant and the model are missing here, and permissions win. The message
    // names both permissions although only the microphone is denied.
    EXPECT_EQ(view().banner(), DictationView::Banner::Permissions);
    EXPECT_TRUE(view().setupBanner()->isVisibleTo(&view()));
    EXPECT_EQ(view().setupBanner()->messageLabel()->text(),
              QStringLiteral("Dictation needs microphone and Accessibility access."));
    emit view().setupBanner()->linkActivated();
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Permissions);

    microphone.current = MicrophoneAccess::Status::Authorized;
    permissions->refresh();
    EXPECT_EQ(view().banner(), DictationView::Banner::Model);
    EXPECT_EQ(view().setupBanner()->messageLabel()->text(),
              QStringLiteral("Dictation needs the speech recognition model."));
    emit view().setupBanner()->linkActivated();
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Models);

    // The model is still missing and its banner is up; losing the other permission alone is enough
    // to replace it.
    trust.trusted = false;
    permissions->refresh();
    EXPECT_EQ(view().banner(), DictationView::Banner::Permissions);
}

// A speech model that can't be downloaded (a system package's, or a folder named at launch):
// the banner's link says what Settings › Models shows instead of a download, the command that
// installs or reinstalls the package, or the folder to check; one that can't be loaded says so.
struct ModelBannerCase {
    const char *name;
    bool system;
    bool named;
    bool damaged;
    const char *message;
    const char *link;
};

void PrintTo(const ModelBannerCase &c, std::ostream *os) {
    *os << c.name;
}

class DictationViewModelBannerTest : public DictationViewTest, public ::testing::WithParamInterface<ModelBannerCase> {};

TEST_P(DictationViewModelBannerTest, TheLinkSaysWhatCanBeDoneWhereTheModelComesFrom) {
    const ModelBannerCase &c = GetParam();
    QFile::remove(speechFile);
    const QString folder = home.path() + QStringLiteral("/pocketsphinx/en-us");
    // mdef is the one file the system model below lists, so writing it makes the package count as
    // present. A damaged model is one that is there but fails to load, which differs from a
    // missing one.
    if (c.damaged)
        writeFile(folder + QStringLiteral("/mdef"), "x");
    if (c.system)
        setup.speechSystemModel =
            SystemModel{folder, {QStringLiteral("mdef")}, QStringLiteral("pocketsphinx-en-us"), false, c.named};
    // Built here and not by view(), because setup has just changed and a load failure has to be
    // reported before the page is first created.
    models = std::make_unique<LocalModels>(defaults, sleep, setup);
    run(models->speech().operationEnded());
    if (c.damaged)
        models->speech().reportLoadFailure();
    ASSERT_EQ(view().banner(), DictationView::Banner::Model);
    EXPECT_EQ(view().setupBanner()->messageLabel()->text(), QString::fromUtf8(c.message));
    EXPECT_EQ(view().setupBanner()->linkButton()->text(), QString::fromUtf8(c.link));
    emit view().setupBanner()->linkActivated();
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Models);
}

// The message depends only on damaged, the link on all three flags. PackageDamaged has a system
// model that fails to load and offers How to Reinstall; setting named as well keeps the message
// but turns the link into Check in Settings. The names become test names as they are, so they must
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    WhereTheModelComesFrom, DictationViewModelBannerTest,
    ::testing::Values(ModelBannerCase{"Download", false, false, false, "Dictation needs the speech recognition model.",
                                      "Download in Settings"},
                      ModelBannerCase{"PackageMissing", true, false, false,
                                      "Dictation needs the speech recognition model.", "How to Install"},
                      ModelBannerCase{"PackageDamaged", true, false, true,
                                      "Dictation can't load the speech recognition model.", "How to Reinstall"},
                      ModelBannerCase{"NamedFolderMissing", true, true, false,
                                      "Dictation needs the speech recognition model.", "Check in Settings"},
                      ModelBannerCase{"NamedFolderDamaged", true, true, true,
                                      "Dictation can't load the speech recognition model.", "Check in Settings"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DictationViewTest, AReadyModelAndGrantsShowNoBannerAndAFailedDownloadBringsItBack) {
    view();
    EXPECT_EQ(view().banner(), DictationView::Banner::None);
    EXPECT_FALSE(view().needsSetup());
    // Puts the store in its failed state directly, with no download run. The page must react to
    // the change by itself, as nothing is refreshed here.
    models->speech().setFailedForSpace();
    EXPECT_EQ(view().banner(), DictationView::Banner::Model);
    EXPECT_TRUE(view().setupBanner()->isVisibleTo(&view()));
    EXPECT_TRUE(view().needsSetup());
}

// The banner grows in as setup becomes needed and shrinks away once it is done, the page below
// sliding with it; Reduce Motion shows and hides it at once, and one banner taking the other's
// place only changes the texts.
TEST_F(DictationViewTest, TheBannerGrowsInAndShrinksAwayAsSetupBecomesNeededOrDone) {
    // Needs a real, exposed window: the checks below read isVisible(), laid-out heights and
    // positions.
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    SetupBanner *banner = view().setupBanner();
    const auto whatTop = [&] { return view().whatText()->mapTo(&view(), QPoint()).y(); };
    ASSERT_FALSE(banner->isVisible());
    const int bare = whatTop();
    // Waits until the animation has stopped and the layout has caught up. With the text at 120
    // when bare and a banner 90 high, shown means the text is at 210 and hidden means it is back
    // at 120.
    const auto settled = [&](bool shown) {
        return waitUntil([&] {
            // Its last step laid out too: the page below moved by all of it.
            const int height = shown ? banner->heightForWidth(banner->width()) : 0;
            return banner->revealAnimation()->state() != QAbstractAnimation::Running && banner->isVisible() == shown &&
                   (!shown || banner->height() == height) && whatTop() == bare + height;
        });
    };
    // Each round starts from the end state of the one before: needed always finds the banner
    // hidden, done always finds it shown.
    for (bool reduceMotion : {false, true}) {
        Environment::setReduceMotion(&view(), reduceMotion);
        for (bool needed : {true, false}) {
            SCOPED_TRACE(std::string(reduceMotion ? "reduced " : "") + (needed ? "needed" : "done"));
            microphone.current = needed ? MicrophoneAccess::Status::Denied : MicrophoneAccess::Status::Authorized;
            permissions->refresh();
            EXPECT_EQ(banner->isShown(), needed);
            // Checked before the event loop runs again, so the animation has not advanced.
            // Animated, revealed is 0 when needed and 1 when done, the old state; with Reduce
            // Motion it is 1 when needed and 0 when done, the new state.
            EXPECT_EQ(banner->revealAnimation()->state() == QAbstractAnimation::Running, !reduceMotion);
            // Animated, it starts from where it was; reduced, it is already where it goes.
            EXPECT_DOUBLE_EQ(banner->revealed(), reduceMotion == needed ? 1.0 : 0.0);
            ASSERT_TRUE(settled(needed));
            EXPECT_DOUBLE_EQ(banner->revealed(), needed ? 1.0 : 0.0);
            // For a banner 100 pixels high, the link must end at 68 or above.
            if (needed) {
                // The sections' spacing comes with it.
                EXPECT_LE(banner->linkButton()->geometry().bottom(), banner->height() - 32);
            }
        }
    }
    // Motion is back on, so the still animation checked below is due to the banner staying up and
    // not to Reduce Motion.
    Environment::setReduceMotion(&view(), false);
    models->speech().setFailedForSpace();
    ASSERT_EQ(view().banner(), DictationView::Banner::Model);
    ASSERT_TRUE(settled(true));
    microphone.current = MicrophoneAccess::Status::Denied;
    permissions->refresh();
    EXPECT_EQ(view().banner(), DictationView::Banner::Permissions);
    EXPECT_NE(banner->revealAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_DOUBLE_EQ(banner->revealed(), 1.0);
    EXPECT_EQ(banner->messageLabel()->text(), QStringLiteral("Dictation needs microphone and Accessibility access."));
}

TEST_F(DictationViewTest, LinksOpenTheirSettingsPanes) {
    view().shortcutButton()->click();
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Shortcuts);
    QAction *settings = nullptr;
    for (QAction *action : view().header()->moreMenu()->actions())
        if (action->text() == QStringLiteral("Dictation Settings\u2026"))
            settings = action;
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Dictation);
}

TEST_F(DictationViewTest, TheHistoryNoteSaysWhyDictationsAreNotSaved) {
    view();
    EXPECT_FALSE(view().historyNote()->isVisibleTo(&view()));
    coordinator->historySaveDidFail();
    EXPECT_TRUE(view().historyNote()->isVisibleTo(&view()));
    EXPECT_EQ(view().historyNote()->text(), QStringLiteral("Couldn't save this dictation to History."));
    // An unavailable Library outranks the single failed save: its text replaces the one shown just
    // before.
    coordinator->attach(nullptr, Library::Status::unavailable(Library::UnavailableReason::Damaged));
    EXPECT_EQ(view().historyNote()->text(),
              "Dictations aren't being saved: the Library in " + QDir::toNativeSeparators(Library::defaultRoot()) +
                  " is damaged. To go back to a good copy of the Library, quit Velmora and put it in place of "
                  "Library.sqlite; to start a new Library, quit Velmora and move Library.sqlite out of the folder.");
}

// A text that was not pasted is in the Edit menu on every desktop, and in the tray's menu only
// where the desktop shows a tray; the hint says so in either language.
TEST_F(DictationViewTest, ThePasteHintNamesTheEditMenuAndTheTrayOnlyWhereThereIsOne) {
    const struct {
        bool tray;
        QString english;
        QString japanese;
    } cases[] = {
        {false, QStringLiteral("If the text isn't pasted, choose Copy Last Transcript from the Edit menu."),
         QStringLiteral("テキストがペーストされなかった場合は、「編集」メニューから「最後の文字起こしをコピー」を選んで"
                        "ください。")},
        {true,
         QStringLiteral(
             "If the text isn't pasted, choose Copy Last Transcript from the Velmora icon in the system tray "
             "or from the Edit menu."),
         QStringLiteral(
             "テキストがペーストされなかった場合は、システムトレイの Velmora アイコンか「編集」メニューから「最"
             "後の文字起こしをコピー」を選んでください。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tray);
        // Flipping the flag tells the page nothing. The language change that follows makes it
        // compose the hint again, and that is when it asks for the tray.
        tray = c.tray;
        // Held in an optional so that reset() can remove the translators in mid-loop. Qt posts the
        // language change to the widgets, so the queue has to run before a text is read.
        std::optional<test::JapaneseTranslators> japanese(std::in_place);
        QCoreApplication::processEvents();
        EXPECT_EQ(view().pasteHint()->text(), c.japanese);
        japanese.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(view().pasteHint()->text(), c.english);
    }
}

TEST_F(DictationViewTest, TheTextsFollowTheApplicationLanguage) {
    view();
    std::optional<test::JapaneseTranslators> translators(std::in_place);
    QCoreApplication::processEvents();
    // Copied while the translators are installed, since the labels return to English once they are
    // reset.
    const QStringList japanese{view().whatText()->text(), view().pasteHint()->text(), view().shortcutButton()->text(),
                               view().header()->descriptionLabel()->text(), capLabels().value(0)};
    const QStringList rows = view().rowTexts();
    translators.reset();
    QCoreApplication::processEvents();
    for (const QString &text : japanese + rows) {
        // An English text would fail the check after this one: Latin letters and even the
        // ellipsis, U+2026, lie below 0x3000, where the CJK punctuation, kana and kanji blocks
        // begin.
        EXPECT_FALSE(text.isEmpty());
        // Every text carries Japanese script.
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; }))
            << text.toStdString();
    }
    EXPECT_EQ(view().shortcutButton()->text(), QStringLiteral("Change Shortcut\u2026"));
}

} // namespace
