/*
 * Checks how SpeechPreferences loads its settings from Defaults, works out a start language and
 * writes the user's choices back. The tests fill a store, build the preferences over it and
 * compare both the values reported and what the store holds afterwards, because loading may fall
 * back to another value without writing it. A further launch is played by building a second
 * SpeechPreferences over the same Defaults, so only stored state carries over. The start language
 * comes from a stored choice, else from the app language or the first preferred language, limited
 * by the languages the engine hears.
 */
#include "core/defaults.h"
#include "speech/speechpreferences.h"
#include "support/testsupport.h"

#include <QSignalSpy>

using namespace velmora;
using U = SpeechUnloadInterval;

namespace {

struct LanguageCase {
    const char *name;
    // Without a value the key is not written at all, which differs from storing an empty text.
    std::optional<QString> stored;
    std::optional<QString> appLanguage;
    QStringList preferred;
    QString expected;
};
void PrintTo(const LanguageCase &c, std::ostream *os) {
    *os << c.name;
}

class SpeechPreferencesLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

// The language computed at start is not stored: only the user's choice is.
TEST_P(SpeechPreferencesLanguageTest, ChoosesTheStartLanguageAndStoresNone) {
    const LanguageCase &c = GetParam();
    Defaults defaults(QString{});
    // The mark makes the value count as the user's choice. Without it, loading may drop the value
    // or add the mark, which the stored language suite below covers.
    if (c.stored) {
        defaults.setString(QStringLiteral("speechLanguage"), *c.stored);
        defaults.setBool(QStringLiteral("speechLanguageChosen"), true);
    }
    if (c.appLanguage)
        defaults.setString(QStringLiteral("appLanguage"), *c.appLanguage);
    // No list of heard languages is given, so a computed language such as "ja" stands as it is.
    SpeechPreferences preferences(defaults, c.preferred);
    EXPECT_EQ(preferences.languageCode(), c.expected);
    // The stored text stays even when it can't be used: "sv" remains in the store while "ko" is
    // the language in use. With nothing stored, an invalid QVariant shows that the key is still
    // absent.
    EXPECT_EQ(defaults.value(QStringLiteral("speechLanguage")), c.stored ? QVariant(*c.stored) : QVariant());
}

// Tags are cut at the first hyphen or underscore, so "zh-Hans-CN" gives "zh" and "pt_BR" gives
// "pt". "system" as the app language leaves the decision to the preferred list. Only the first
// entry of that list is tried: "sv-SE" is not supported, so the result is "en" although "fr-FR"
// follows. An app language of "ja" goes before a preferred "de-DE", and a supported stored choice
// goes before both.
INSTANTIATE_TEST_SUITE_P(
    StartUp, SpeechPreferencesLanguageTest,
    ::testing::Values(
        LanguageCase{"FirstPreferredRegional", {}, QStringLiteral("system"), {QStringLiteral("de-AT")}, "de"},
        LanguageCase{"ScriptAndRegion", {}, {}, {QStringLiteral("zh-Hans-CN")}, "zh"},
        LanguageCase{"UnderscoreForm", {}, {}, {QStringLiteral("pt_BR")}, "pt"},
        LanguageCase{"OnlyFirstPreferredCounts", {}, {}, {QStringLiteral("sv-SE"), QStringLiteral("fr-FR")}, "en"},
        LanguageCase{"AppLanguageJapanese", {}, QStringLiteral("ja"), {QStringLiteral("de-DE")}, "ja"},
        LanguageCase{"StoredWinsOverAppLanguage", QStringLiteral("fr"), QStringLiteral("ja"), {}, "fr"},
        LanguageCase{"UnsupportedStoredFallsBack", QStringLiteral("sv"), {}, {QStringLiteral("ko-KR")}, "ko"},
        LanguageCase{"NothingKnown", {}, {}, {}, "en"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SpeechPreferencesTest, MistypedStoredLanguageIsIgnored) {
    Defaults defaults(QString{});
    // An integer where text is expected counts as no stored language, so "it-IT" decides. Loading
    // leaves the integer in place, and only a choice by the user replaces it with text.
    defaults.setInteger(QStringLiteral("speechLanguage"), 3);
    SpeechPreferences preferences(defaults, {QStringLiteral("it-IT")});
    EXPECT_EQ(preferences.languageCode(), QStringLiteral("it"));
    EXPECT_EQ(defaults.storedType(QStringLiteral("speechLanguage")), Defaults::Type::Integer);
    preferences.setLanguageCode(QStringLiteral("de"));
    EXPECT_EQ(defaults.storedType(QStringLiteral("speechLanguage")), Defaults::Type::String);
}

// Earlier versions stored the language they computed at every launch, without the mark a choice
// now carries. Such a value that is what this launch computes is taken as computed: dropped, so
// that a language the engine doesn't hear gives way to one it hears. Any other unmarked value is
// taken as the user's choice and marked so. A marked value is always the user's.
struct StoredLanguageCase {
    const char *name;
    QString stored;
    bool marked;
    std::optional<QString> appLanguage;
    QStringList preferred;
    // The languages the engine can hear. An empty list sets no limit: with an app language of "ja"
    // it gives "ja", where kEnglishOnly gives "en".
    QStringList heard;
    // The language in use at the first of the two launches; the second is checked only where a
    // value is kept.
    QString expected;
    // What "speechLanguage" holds afterwards (none: nothing).
    std::optional<QString> kept;
};
void PrintTo(const StoredLanguageCase &c, std::ostream *os) {
    *os << c.name;
}

class SpeechPreferencesStoredLanguageTest : public ::testing::TestWithParam<StoredLanguageCase> {};

TEST_P(SpeechPreferencesStoredLanguageTest, TellsAnEarlierComputedValueFromAChoice) {
    const StoredLanguageCase &c = GetParam();
    Defaults defaults(QString{});
    defaults.setString(QStringLiteral("speechLanguage"), c.stored);
    if (c.marked)
        defaults.setBool(QStringLiteral("speechLanguageChosen"), true);
    if (c.appLanguage)
        defaults.setString(QStringLiteral("appLanguage"), *c.appLanguage);
    {
        // The block ends the first launch before the second begins, so what the second one reads
        // can only come from the store.
        SpeechPreferences preferences(defaults, c.preferred, c.heard);
        EXPECT_EQ(preferences.languageCode(), c.expected);
        EXPECT_EQ(defaults.value(QStringLiteral("speechLanguage")), c.kept ? QVariant(*c.kept) : QVariant());
        // Value and mark go together: a kept value has the mark afterwards, and a dropped one
        // leaves no mark behind.
        EXPECT_EQ(defaults.boolValue(QStringLiteral("speechLanguageChosen")), c.kept.has_value());
    }
    // Settled once: the next launch, in another interface language, reads the same.
    defaults.setString(QStringLiteral("appLanguage"),
                       c.appLanguage == QStringLiteral("ja") ? QStringLiteral("en") : QStringLiteral("ja"));
    SpeechPreferences again(defaults, c.preferred, c.heard);
    // A kept value must win over the changed app language. With nothing kept, the language is
    // computed anew and may differ, so only the store is compared.
    if (c.kept) {
        EXPECT_EQ(again.languageCode(), *c.kept);
    }
    EXPECT_EQ(defaults.value(QStringLiteral("speechLanguage")), c.kept ? QVariant(*c.kept) : QVariant());
}

// With this list a computed language other than English gives way to "en", while a language taken
// as the user's choice stays.
const QStringList kEnglishOnly{QStringLiteral("en")};

// The stored value is compared with the computed language before the heard list is applied. An app
// language of "ja" computes "ja", so an unmarked "ja" is dropped, and then "en" is used because
// the engine hears only English. An unmarked "fr" differs from that "ja", so it is kept and
// marked. With an English interface the computed language is "en", so there an unmarked "ja" is a
// choice. The last case has the values of the first but carries the mark, so "ja" stays.
INSTANTIATE_TEST_SUITE_P(
    Stored, SpeechPreferencesStoredLanguageTest,
    ::testing::Values(
        StoredLanguageCase{
            "ComputedFromAJapaneseInterface", "ja", false, QStringLiteral("ja"), {}, kEnglishOnly, "en", std::nullopt},
        StoredLanguageCase{"ComputedFromThePreferredLanguage",
                           "de",
                           false,
                           {},
                           {QStringLiteral("de-DE")},
                           kEnglishOnly,
                           "en",
                           std::nullopt},
        StoredLanguageCase{"ComputedAndHeard", "ja", false, QStringLiteral("ja"), {}, {}, "ja", std::nullopt},
        StoredLanguageCase{
            "ComputedEnglish", "en", false, {}, {QStringLiteral("en-US")}, kEnglishOnly, "en", std::nullopt},
        StoredLanguageCase{"UnmarkedOtherThanComputed",
                           "fr",
                           false,
                           QStringLiteral("ja"),
                           {},
                           kEnglishOnly,
                           "fr",
                           QStringLiteral("fr")},
        StoredLanguageCase{"UnmarkedJapaneseWithAnEnglishInterface",
                           "ja",
                           false,
                           QStringLiteral("en"),
                           {},
                           kEnglishOnly,
                           "ja",
                           QStringLiteral("ja")},
        StoredLanguageCase{
            "ChosenAsComputed", "ja", true, QStringLiteral("ja"), {}, kEnglishOnly, "ja", QStringLiteral("ja")}),
    [](const auto &info) { return std::string(info.param.name); });

// A choice is stored and marked; choosing again what the start computed stores it too.
TEST(SpeechPreferencesTest, AChoiceIsStoredAndKeptAtTheNextLaunch) {
    Defaults defaults(QString{});
    defaults.setString(QStringLiteral("appLanguage"), QStringLiteral("ja"));
    {
        SpeechPreferences preferences(defaults, {}, kEnglishOnly);
        EXPECT_EQ(preferences.languageCode(), QStringLiteral("en"));
        EXPECT_FALSE(defaults.contains(QStringLiteral("speechLanguage")));
        // A choice is not held to the heard list: "ja" is stored although this engine hears only
        // English.
        preferences.setLanguageCode(QStringLiteral("ja"));
        EXPECT_EQ(defaults.string(QStringLiteral("speechLanguage")), QStringLiteral("ja"));
        EXPECT_TRUE(defaults.boolValue(QStringLiteral("speechLanguageChosen")));
    }
    // Here the mark decides. The stored "ja" equals what this launch computes from the app
    // language, so without the mark it would be dropped and "en" used.
    SpeechPreferences again(defaults, {}, kEnglishOnly);
    EXPECT_EQ(again.languageCode(), QStringLiteral("ja"));
}

// A launch argument stands over the stored value for that launch and settles nothing.
TEST(SpeechPreferencesTest, ALaunchArgumentLeavesTheStoredValueAlone) {
    Defaults defaults(QString{});
    defaults.setString(QStringLiteral("appLanguage"), QStringLiteral("ja"));
    // Unmarked and equal to the computed language, so a launch without the argument would drop it.
    defaults.setString(QStringLiteral("speechLanguage"), QStringLiteral("ja"));
    // Laid out like a command line: the program's name first, then the key with a leading hyphen,
    // then its value.
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-speechLanguage"), QStringLiteral("fr")});
    SpeechPreferences preferences(defaults, {}, kEnglishOnly);
    EXPECT_EQ(preferences.languageCode(), QStringLiteral("fr"));
    // Were the argument settled like a stored value, "fr" would differ from the computed "ja" and
    // be marked as a choice the user never made.
    EXPECT_FALSE(defaults.contains(QStringLiteral("speechLanguageChosen")));
    defaults.setArguments({});
    // Without the argument the stored "ja" is settled as usual: dropped as computed, and replaced
    // by "en" since Japanese is not heard.
    SpeechPreferences later(defaults, {}, kEnglishOnly);
    EXPECT_EQ(later.languageCode(), QStringLiteral("en"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("speechLanguage")));
}

struct IntervalCase {
    const char *name;
    // A function and not a value, so that a case can store an integer, a text or nothing at all.
    std::function<void(Defaults &)> store;
    SpeechUnloadInterval expected;
};
void PrintTo(const IntervalCase &c, std::ostream *os) {
    *os << c.name;
}

class SpeechPreferencesIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

// Stored intervals map onto the three choices and stay as stored until the user picks one.
TEST_P(SpeechPreferencesIntervalTest, LoadsStoredInterval) {
    Defaults defaults(QString{});
    GetParam().store(defaults);
    // Read before the preferences are built, so a write during loading shows up as a difference.
    // For the missing key this is an invalid QVariant, and loading must not create the key.
    const QVariant before = defaults.value(QStringLiteral("speechUnloadInterval"));
    SpeechPreferences preferences(defaults, {});
    EXPECT_EQ(preferences.unloadInterval(), GetParam().expected);
    EXPECT_EQ(defaults.value(QStringLiteral("speechUnloadInterval")), before);
}

// Captures the number by value because the returned function runs long after this call has ended.
auto storeInt(qint64 v) {
    return [v](Defaults &d) { d.setInteger(QStringLiteral("speechUnloadInterval"), v); };
}

// Loading is lenient with integers: 0 and 60 become five minutes, 900 becomes thirty, and an
// unknown 7200 falls back to five. Text is not converted: "1800" gives five minutes, where the
// integer 1800 gives thirty.
INSTANTIATE_TEST_SUITE_P(Stored, SpeechPreferencesIntervalTest,
                         ::testing::Values(IntervalCase{"Missing", [](Defaults &) {}, U::FiveMinutes},
                                           IntervalCase{"Zero", storeInt(0), U::FiveMinutes},
                                           IntervalCase{"Sixty", storeInt(60), U::FiveMinutes},
                                           IntervalCase{"ThreeHundred", storeInt(300), U::FiveMinutes},
                                           IntervalCase{"NineHundred", storeInt(900), U::ThirtyMinutes},
                                           IntervalCase{"EighteenHundred", storeInt(1800), U::ThirtyMinutes},
                                           IntervalCase{"Never", storeInt(-1), U::Never},
                                           IntervalCase{"Unknown", storeInt(7200), U::FiveMinutes},
                                           IntervalCase{"Text",
                                                        [](Defaults &d) {
                                                            d.setString(QStringLiteral("speechUnloadInterval"), "1800");
                                                        },
                                                        U::FiveMinutes}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SpeechPreferencesTest, IntervalRawValuesAndDelays) {
    EXPECT_EQ(speechUnloadIntervalFromRaw(300), U::FiveMinutes);
    EXPECT_EQ(speechUnloadIntervalFromRaw(1800), U::ThirtyMinutes);
    EXPECT_EQ(speechUnloadIntervalFromRaw(-1), U::Never);
    // The raw conversion is strict, unlike loading: 900 is read from a store as thirty minutes but
    // is no raw value itself, so the result is empty.
    for (qint64 other : {0, 60, 900, 7200, -2})
        EXPECT_FALSE(speechUnloadIntervalFromRaw(other)) << other;
    EXPECT_EQ(unloadSeconds(U::FiveMinutes), 300.0);
    EXPECT_EQ(unloadSeconds(U::ThirtyMinutes), 1800.0);
    // Never has no delay at all; its raw value of -1 must not come out as a number of seconds.
    EXPECT_FALSE(unloadSeconds(U::Never));
}

TEST(SpeechPreferencesTest, FreshStoreReadsDefaultsAndWritesNothing) {
    Defaults defaults(QString{});
    SpeechPreferences preferences(defaults, {});
    EXPECT_TRUE(preferences.soundsEnabled());
    EXPECT_TRUE(preferences.muteOutputEnabled());
    EXPECT_TRUE(preferences.cleanupEnabled());
    EXPECT_FALSE(preferences.selectedDeviceID());
    EXPECT_EQ(preferences.unloadInterval(), U::FiveMinutes);
    // Neither the constructor nor the getters may write a default, or an untouched setting would
    // look like one the user has set.
    for (const char *key : {"speechLanguage", "speechLanguageChosen", "speechDevice", "speechUnloadInterval",
                            "speechSoundsEnabled", "speechMuteOutputEnabled", "speechCleanupEnabled"})
        EXPECT_FALSE(defaults.contains(QString::fromLatin1(key))) << key;
}

TEST(SpeechPreferencesTest, StoredFormsAreReadBackByANewInstance) {
    Defaults defaults(QString{});
    {
        SpeechPreferences preferences(defaults, {});
        preferences.setLanguageCode(QStringLiteral("ja"));
        preferences.setSelectedDeviceID(QStringLiteral("usb-mic-1"));
        preferences.setUnloadInterval(U::Never);
        preferences.setSoundsEnabled(false);
        preferences.setMuteOutputEnabled(false);
        preferences.setCleanupEnabled(false);
    }
    EXPECT_EQ(defaults.storedType(QStringLiteral("speechDevice")), Defaults::Type::String);
    EXPECT_EQ(defaults.storedType(QStringLiteral("speechUnloadInterval")), Defaults::Type::Integer);
    EXPECT_EQ(defaults.integer(QStringLiteral("speechUnloadInterval")), -1);
    for (const char *key : {"speechSoundsEnabled", "speechMuteOutputEnabled", "speechCleanupEnabled"}) {
        EXPECT_EQ(defaults.storedType(QString::fromLatin1(key)), Defaults::Type::Bool) << key;
        // The fallback passed here is true, so a missing key would fail the check; only a stored
        // false passes.
        EXPECT_FALSE(defaults.boolValue(QString::fromLatin1(key), true)) << key;
    }
    // The preferred "de" differs from the stored "ja", so a lost choice would show in the
    // snapshot.
    SpeechPreferences again(defaults, {QStringLiteral("de")});
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(again.snapshot(), (SpeechPreferenceSnapshot{QStringLiteral("ja"), QStringLiteral("usb-mic-1")}));
    EXPECT_EQ(again.unloadInterval(), U::Never);
    EXPECT_FALSE(again.soundsEnabled());
    EXPECT_FALSE(again.muteOutputEnabled());
    EXPECT_FALSE(again.cleanupEnabled());
}

TEST(SpeechPreferencesTest, SwitchStoredAsOtherTypeReadsAsOn) {
    Defaults defaults(QString{});
    // Converted to a switch, the text "false" and the integer 0 would both mean off. A value of
    // another type is ignored instead, and the default, on, applies.
    defaults.setString(QStringLiteral("speechSoundsEnabled"), QStringLiteral("false"));
    defaults.setInteger(QStringLiteral("speechCleanupEnabled"), 0);
    SpeechPreferences preferences(defaults, {});
    EXPECT_TRUE(preferences.soundsEnabled());
    EXPECT_TRUE(preferences.cleanupEnabled());
}

TEST(SpeechPreferencesTest, UnsupportedLanguageBecomesEnglish) {
    Defaults defaults(QString{});
    // The start language is "fr", so the "en" below shows that an unsupported choice neither keeps
    // the current language nor goes back to the computed one.
    SpeechPreferences preferences(defaults, {QStringLiteral("fr")});
    preferences.setLanguageCode(QStringLiteral("sv"));
    EXPECT_EQ(preferences.languageCode(), QStringLiteral("en"));
    // The replacement is what gets stored, not the unsupported code that was asked for.
    EXPECT_EQ(defaults.string(QStringLiteral("speechLanguage")), QStringLiteral("en"));
}

TEST(SpeechPreferencesTest, NoDeviceRemovesTheKey) {
    Defaults defaults(QString{});
    SpeechPreferences preferences(defaults, {});
    preferences.setSelectedDeviceID(QStringLiteral("built-in"));
    ASSERT_TRUE(defaults.contains(QStringLiteral("speechDevice")));
    // Having no device is stored as an absent key, the same state as in a fresh store.
    preferences.setSelectedDeviceID(std::nullopt);
    EXPECT_FALSE(defaults.contains(QStringLiteral("speechDevice")));
    EXPECT_FALSE(preferences.selectedDeviceID());
}

// Every set writes its key and, for the interval, calls onUnloadChange; the change signal
// fires only when the value really changed.
TEST(SpeechPreferencesTest, SetsWriteEveryTimeButSignalOnlyChanges) {
    Defaults defaults(QString{});
    SpeechPreferences preferences(defaults, {});
    QSignalSpy keys(&defaults, &Defaults::changed);
    QSignalSpy interval(&preferences, &SpeechPreferences::unloadIntervalChanged);
    QSignalSpy sounds(&preferences, &SpeechPreferences::soundsEnabledChanged);
    int unloadCalls = 0;
    preferences.onUnloadChange = [&] {
        // When the callback runs, the key is already written and the getter already gives the new
        // interval, so a listener may read either one.
        EXPECT_EQ(defaults.integer(QStringLiteral("speechUnloadInterval")), toRaw(preferences.unloadInterval()));
        ++unloadCalls;
    };

    // Five minutes is already the value in use, so no signal follows, but the key is written for
    // the first time and the callback runs.
    preferences.setUnloadInterval(U::FiveMinutes);
    EXPECT_EQ(unloadCalls, 1);
    EXPECT_EQ(interval.count(), 0);
    EXPECT_EQ(defaults.integer(QStringLiteral("speechUnloadInterval")), 300);
    preferences.setUnloadInterval(U::ThirtyMinutes);
    EXPECT_EQ(unloadCalls, 2);
    EXPECT_EQ(interval.count(), 1);

    // On is the default as well: the key appears in the store without a signal.
    preferences.setSoundsEnabled(true);
    EXPECT_EQ(sounds.count(), 0);
    EXPECT_TRUE(defaults.contains(QStringLiteral("speechSoundsEnabled")));
    preferences.setSoundsEnabled(false);
    EXPECT_EQ(sounds.count(), 1);
    // Four sets give four store changes, two for the interval and two for the sounds, although
    // only two of them changed a preference.
    EXPECT_EQ(keys.count(), 4);
}

} // namespace
