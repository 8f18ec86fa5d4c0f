/*
 * Checks the dictation settings pane: the lists of microphones and languages it offers, and how a
 * choice reaches the stored preferences. The first two tests call the list-building functions
 * directly with made-up devices and language codes. The last one triggers menu items on a real
 * pane with a fake capture source and reads the preferences back. It goes through one sequence on
 * shared preferences, so later checks build on earlier choices.
 */
#include "settings/dictationsettings.h"

#include "settings/settingsmenu.h"
#include "settings/settingsrow.h"
#include "settings/settingsswitch.h"
#include "settingsfixture.h"
#include "speech/fakecapturesource.h"
#include "speech/speechdevices.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {
using Choice = DictationSettings::Choice;
} // namespace

TEST(DictationSettingsChoices, SavedDeviceThatIsGoneKeepsAnEntry) {
    const std::vector<SpeechDevice> devices = {{"usb-1", "USB Mic"}, {"built-in", "Built-in"}};
    struct Case {
        std::optional<QString> saved;
        QList<Choice> expected;
    };
    // "System default" comes first and has no ID. A saved ID that matches a device adds nothing;
    // "unplugged" matches none and gets an entry at the end that keeps its ID, so the saved choice
    // is not lost.
    const QList<Case> cases = {
        {std::nullopt, {{std::nullopt, "System default"}, {"usb-1", "USB Mic"}, {"built-in", "Built-in"}}},
        {"usb-1", {{std::nullopt, "System default"}, {"usb-1", "USB Mic"}, {"built-in", "Built-in"}}},
        {"unplugged",
         {{std::nullopt, "System default"},
          {"usb-1", "USB Mic"},
          {"built-in", "Built-in"},
          {"unplugged", "Saved microphone (unavailable)"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DictationSettings::microphoneChoices(devices, c.saved), c.expected);
    EXPECT_EQ(DictationSettings::microphoneChoices({}, std::nullopt),
              (QList<Choice>{{std::nullopt, "System default"}}));
}

TEST(DictationSettingsChoices, LanguagesAreNamedAndOrderedInTheInterfaceLanguage) {
    const QStringList codes = {"en", "fr", "de", "ja", "zz"};
    QStringList english;
    for (const Choice &c : DictationSettings::languageChoices(codes, QLocale(QLocale::English)))
        english.append(c.title);
    // Sorted by name and not by code: French stands before German although "de" comes before "fr".
    // "zz" has no known name, so the code itself is shown.
    EXPECT_EQ(english, (QStringList{"English", "French", "German", "Japanese", "zz"}));
    QStringList japanese;
    for (const Choice &c : DictationSettings::languageChoices({"en", "ja"}, QLocale(QLocale::Japanese)))
        japanese.append(c.title);
    EXPECT_EQ(japanese.size(), 2);
    EXPECT_TRUE(japanese.contains(QStringLiteral("日本語")));
    EXPECT_TRUE(japanese.contains(QStringLiteral("英語")));
}

TEST(DictationSettingsPane, ChoicesAreWrittenAndAnUnpluggedDeviceIsKept) {
    SettingsFixture f;
    FakeCaptureSource source;
    source.setDevices({{"usb-1", "USB Mic"}}, "usb-1");
    // Declared before the panes that use it through a pointer, and so destroyed after them.
    SpeechDevices devices(source);
    SettingsServices services = f.services();
    services.devices = &devices;
    // Stored before the pane is built, with an ID that the source does not list, so the menu has
    // to open on the unavailable entry.
    f.preferences->setSelectedDeviceID(QStringLiteral("unplugged"));
    DictationSettings pane(services);
    EXPECT_EQ(pane.microphoneMenu()->title(), QStringLiteral("Saved microphone (unavailable)"));
    pane.microphoneMenu()->items()[1]->trigger();
    EXPECT_EQ(f.preferences->selectedDeviceID(), QStringLiteral("usb-1"));
    EXPECT_EQ(pane.microphoneMenu()->title(), QStringLiteral("USB Mic"));
    // The items are asked for again because the last choice refilled the menu. Index 0 is "System
    // default", stored as no device ID at all.
    pane.microphoneMenu()->items()[0]->trigger();
    EXPECT_FALSE(f.preferences->selectedDeviceID());
    EXPECT_EQ(pane.microphoneMenu()->title(), QStringLiteral("System default"));

    EXPECT_EQ(pane.languageMenu()->title(), QStringLiteral("English"));
    // Choosing fills the menu anew: the item is found first and triggered after.
    QAction *japanese = nullptr;
    for (QAction *item : pane.languageMenu()->items())
        if (item->data().toString() == QLatin1String("ja"))
            japanese = item;
    ASSERT_NE(japanese, nullptr);
    japanese->trigger();
    EXPECT_EQ(f.preferences->languageCode(), QStringLiteral("ja"));
    EXPECT_EQ(pane.languageMenu()->title(), QStringLiteral("Japanese"));

    // An engine that hears English only marks every other language, the chosen one too.
    services.heardLanguages = [] { return QStringList{QStringLiteral("en")}; };
    DictationSettings englishOnly(services);
    QStringList marked;
    for (QAction *item : englishOnly.languageMenu()->items()) {
        if (item->text().endsWith(QStringLiteral(" (not understood by this computer's speech engine)")))
            marked.append(item->data().toString());
    }
    // Every supported language except English is marked. Japanese is among them and still chosen
    // from the step above, so the menu's title carries the mark too.
    EXPECT_EQ(marked.size(), SpeechPreferences::supportedLanguages().size() - 1);
    EXPECT_FALSE(marked.contains(QStringLiteral("en")));
    EXPECT_EQ(englishOnly.languageMenu()->title(),
              QStringLiteral("Japanese (not understood by this computer's speech engine)"));
    // Under the menu: which languages the engine hears (nothing where it hears any).
    EXPECT_EQ(englishOnly.languageRow()->detail(),
              QStringLiteral("This computer's speech engine understands English only."));
    EXPECT_EQ(pane.languageRow()->detail(), std::nullopt);

    // Shown only now, for the mouse clicks; triggering menu items did not need a visible pane.
    pane.show();
    EXPECT_TRUE(pane.soundsSwitch()->isChecked());
    QTest::mouseClick(pane.soundsSwitch(), Qt::LeftButton);
    EXPECT_FALSE(f.preferences->soundsEnabled());
    // One click must leave muting off, so this switch starts on, like the one for sounds.
    QTest::mouseClick(pane.muteSwitch(), Qt::LeftButton);
    EXPECT_FALSE(f.preferences->muteOutputEnabled());
}
