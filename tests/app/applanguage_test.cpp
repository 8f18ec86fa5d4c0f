/*
 * Checks how the interface language is chosen, stored and put into effect. Apart from the two
 * tests that call only static functions, each builds an AppLanguage over its own Defaults, with a
 * callback that supplies the system's languages, so the machine's own settings don't decide the
 * result. A choice goes from setPreference into the stored value, the change signals, the default
 * QLocale and the translated texts. The last two of these are shared by the whole process, so the
 * order of switches within a test matters.
 */
#include "app/appcommands.h"
#include "app/applanguage.h"
#include "app/appsettings.h"
#include "app/mainwindow.h"
#include "app/updater.h"
#include "core/defaults.h"
#include "support/testsupport.h"
#include "text/countlabel.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

using namespace velmora;

namespace {
// The order is kept, as it carries the user's preference: first means most wanted.
QStringList languages(std::initializer_list<const char *> list) {
    QStringList out;
    for (const char *l : list)
        out.append(QString::fromLatin1(l));
    return out;
}
} // namespace

TEST(AppLanguage, ResolvesThePreferenceAgainstTheSystemLanguages) {
    struct Case {
        AppLanguage::Preference preference;
        QStringList preferred;
        const char *expected;
    };
    using P = AppLanguage::Preference;
    // The first language decides, not the first supported one: zh-Hans-JP ahead of ja gives en,
    // although Japanese comes next. A region doesn't count, so en-JP is English, and the POSIX
    // form ja_JP.UTF-8 is read like ja-JP. With no languages at all the result is en, and a fixed
    // choice ignores the list.
    const Case cases[] = {
        {P::System, languages({"ja-JP", "en-US"}), "ja"},
        {P::System, languages({"ja"}), "ja"},
        {P::System, languages({"ja_JP.UTF-8"}), "ja"},
        {P::System, languages({"en-JP", "ja-JP"}), "en"},
        {P::System, languages({"zh-Hans-JP", "ja"}), "en"},
        {P::System, {}, "en"},
        {P::System, languages({""}), "en"},
        {P::English, languages({"ja-JP"}), "en"},
        {P::Japanese, languages({"en-US"}), "ja"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppLanguage::resolve(c.preference, c.preferred), QString::fromLatin1(c.expected))
            << AppLanguage::toString(c.preference).toStdString() << " " << c.preferred.join(',').toStdString();
}

TEST(AppLanguage, ReadsOnlyExactStoredValues) {
    struct Case {
        std::optional<QString> stored;
        AppLanguage::Preference expected;
        // As Settings offers it.
        QString code;
    };
    using P = AppLanguage::Preference;
    // The code expected whenever the preference is to follow the system.
    const QString system;
    // Anything but the two exact codes reads as System, not as English: "fr" is no language on
    // offer, "EN" differs in case, and even "system" is not a stored form of its own.
    const Case cases[] = {{std::nullopt, P::System, system},
                          {QStringLiteral("en"), P::English, QStringLiteral("en")},
                          {QStringLiteral("ja"), P::Japanese, QStringLiteral("ja")},
                          {QStringLiteral("fr"), P::System, system},
                          {QStringLiteral("EN"), P::System, system},
                          {QStringLiteral("system"), P::System, system}};
    for (const Case &c : cases) {
        Defaults defaults{QString()};
        // The absent row stays unset instead of storing a default, so the check at the end can
        // tell the two apart; an unusable value such as "fr" must still be there after reading.
        if (c.stored)
            defaults.set(kAppLanguage, *c.stored);
        AppLanguage language(defaults, [] { return languages({"ja-JP"}); });
        EXPECT_EQ(language.preference(), c.expected) << c.stored.value_or(QStringLiteral("<absent>")).toStdString();
        EXPECT_EQ(language.preferenceCode(), c.code);
        // Reading writes nothing.
        EXPECT_EQ(defaults.contains(kAppLanguage.name), c.stored.has_value());
    }
}

// Every choice is written, also a repeated one (it restores a value removed meanwhile);
// observers hear of real changes only.
TEST(AppLanguage, ChoosingTwiceWritesTwiceAndNotifiesOnce) {
    Defaults defaults{QString()};
    AppLanguage language(defaults, [] { return languages({"en-US"}); });
    // The spies are attached after construction, so they count only what the calls below emit.
    QSignalSpy preference(&language, &AppLanguage::preferenceChanged);
    QSignalSpy locale(&language, &AppLanguage::localeChanged);
    language.setPreference(AppLanguage::Preference::Japanese);
    // Removed behind the object's back: its preference is still Japanese while the key is gone. A
    // setter that returned early on an equal preference would leave the key missing.
    defaults.remove(kAppLanguage.name);
    language.setPreference(AppLanguage::Preference::Japanese);
    EXPECT_EQ(defaults.get(kAppLanguage), QStringLiteral("ja"));
    EXPECT_EQ(preference.count(), 1);
    EXPECT_EQ(locale.count(), 1);
    EXPECT_EQ(defaults.get(kAppLanguage), QStringLiteral("ja"));
    EXPECT_TRUE(language.isJapanese());
}

// A "system" preference follows the system's language when it is resolved again (on
// activation); a fixed choice does not.
TEST(AppLanguage, SystemPreferenceFollowsTheSystemOnRefresh) {
    Defaults defaults{QString()};
    QStringList system = languages({"en-US"});
    // The callback reads system by reference, so assigning to the list later plays a change in the
    // system's settings.
    AppLanguage language(defaults, [&system] { return system; });
    QSignalSpy locale(&language, &AppLanguage::localeChanged);
    language.refreshLocale();
    // Resolving to the same language again, en to en, is no change and emits nothing.
    EXPECT_EQ(locale.count(), 0);
    system = languages({"ja-JP"});
    language.refreshLocale();
    EXPECT_TRUE(language.isJapanese());
    EXPECT_EQ(locale.count(), 1);

    language.setPreference(AppLanguage::Preference::English);
    system = languages({"ja-JP"});
    // The system still says Japanese here, so a refresh that ignored the fixed choice would switch
    // back to it.
    language.refreshLocale();
    EXPECT_FALSE(language.isJapanese());
}

// Dates and numbers are written in the app's language with the system's region.
TEST(AppLanguage, FormattingLocaleTakesTheAppLanguage) {
    Defaults defaults{QString()};
    // Stored before the object exists, so construction alone has to put Japanese into effect; no
    // setter is called before the first checks.
    defaults.set(kAppLanguage, QStringLiteral("ja"));
    {
        AppLanguage language(defaults, [] { return languages({"en-US"}); });
        EXPECT_EQ(language.formattingLocale().language(), QLocale::Japanese);
        // A default-constructed QLocale copies the process-wide default, so this shows that the
        // default itself was changed, not just the value formattingLocale returns.
        EXPECT_EQ(QLocale().language(), QLocale::Japanese);
        EXPECT_EQ(QLocale().monthName(1), QStringLiteral("1月"));
        language.setPreference(AppLanguage::Preference::English);
        EXPECT_EQ(QLocale().language(), QLocale::English);
        EXPECT_EQ(QLocale().monthName(1), QStringLiteral("January"));
    }
}

// Every library's embedded Japanese translations are found, the app's own among them.
TEST(AppLanguage, FindsTheEmbeddedTranslations) {
    const QStringList files = AppLanguage::translationFiles(QStringLiteral("ja"));
    EXPECT_TRUE(files.contains(QStringLiteral(":/translations/app_ja.qm"))) << files.join(',').toStdString();
    // An unknown code gives an empty list rather than another language's files.
    EXPECT_TRUE(AppLanguage::translationFiles(QStringLiteral("xx")).isEmpty());
}

// Switching the language re-translates an open window's menus at once, and back.
TEST(AppLanguage, SwitchingRetranslatesALiveWindow) {
    Defaults defaults{QString()};
    AppLanguage language(defaults, [] { return languages({"en-US"}); });
    MainWindow window;
    Updater updater{QString()};
    AppCommands commands(window, updater, {[] {}, [] {}});
    window.show();
    // Fixes the English starting point, without which the later return to English would prove
    // little.
    ASSERT_EQ(commands.fileMenu()->title(), QStringLiteral("&File"));
    ASSERT_EQ(commands.checkForUpdatesAction()->text(), QStringLiteral("Check for Updates…"));

    language.setPreference(AppLanguage::Preference::Japanese);
    // Qt passes a language change on to open windows through the event loop, so the title is
    // waited for. The F mnemonic stays, in brackets after the Japanese word.
    ASSERT_TRUE(test::waitUntil([&] { return commands.fileMenu()->title() == QStringLiteral("ファイル(&F)"); }));
    EXPECT_EQ(commands.checkForUpdatesAction()->text(), QStringLiteral("アップデートを確認…"));

    language.setPreference(AppLanguage::Preference::English);
    ASSERT_TRUE(test::waitUntil([&] { return commands.fileMenu()->title() == QStringLiteral("&File"); }));
    EXPECT_EQ(commands.checkForUpdatesAction()->text(), QStringLiteral("Check for Updates…"));
}

// Counts read in the singular for one in English, and keep their one form in Japanese.
TEST(AppLanguage, CountsAgreeWithTheirNumberInEachLanguage) {
    Defaults defaults{QString()};
    AppLanguage language(defaults, [] { return languages({"en-US"}); });
    language.setPreference(AppLanguage::Preference::English);
    struct Case {
        const char *context, *source, *comment, *one, *five, *japanese;
    };
    // Context, source and comment together select the translation, so they have to agree with the
    // texts the program looks up. %Ln writes the number in the locale's form and %n plainly; for 1
    // and 5 both look the same.
    const Case cases[] = {
        {"Workspace", "%n words", "History entry word count", "1 word", "5 words", "1 語"},
        {"Workspace", "%n characters", "History entry character count, for Japanese text", "1 character",
         "5 characters", "1 文字"},
        {"Translate", "%Ln characters", "Character count of the source", "1 character", "5 characters", "1 文字"},
        {"Translate", "%n words", "Result pane word count", "1 word", "5 words", "1 語"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.context) + " " + c.source);
        // The source text is the plural, so English needs a translation as well: without one, a
        // count of 1 would read "1 words".
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source, c.comment, 1), QString::fromUtf8(c.one));
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source, c.comment, 5), QString::fromUtf8(c.five));
    }
    // The History entries' count is the first two rows.
    EXPECT_EQ(countLabel(QStringLiteral("word"), QStringLiteral("en")), QStringLiteral("1 word"));
    // The second argument is the language of the counted text and picks the unit, characters for
    // Japanese; the wording still follows the interface, here English.
    EXPECT_EQ(countLabel(QStringLiteral("あ"), QStringLiteral("ja")), QStringLiteral("1 character"));
    language.setPreference(AppLanguage::Preference::Japanese);
    // One number is enough, as Japanese has no separate plural.
    for (const Case &c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source, c.comment, 1), QString::fromUtf8(c.japanese))
            << c.context << " " << c.source;
    // The other way round: English text is still counted in words, now worded in Japanese.
    EXPECT_EQ(countLabel(QStringLiteral("word"), QStringLiteral("en")), QStringLiteral("1 語"));
    // Undoes the switch before the test ends, as translations and the default locale belong to the
    // whole process.
    language.setPreference(AppLanguage::Preference::English);
}
