/*
 * Checks how language codes are named and ordered for a reader's display language. The first test
 * looks up single names, and the second sorts codes by those names. A code without a name stands
 * for itself in both, so unknown codes stay visible and sortable.
 */
#include "text/languagename.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(LanguageName, NamesComeFromTheLocaleDataOrAreTheCode) {
    // The script part of a code is left out of the name: zh-Hant gives plain Chinese. An empty
    // code gives an empty name.
    const struct {
        const char *code;
        const char *locale;
        QString name;
    } cases[] = {
        {"en", "en", QStringLiteral("English")},
        {"ja", "en", QStringLiteral("Japanese")},
        {"fr", "en", QStringLiteral("French")},
        {"zh-Hant", "en", QStringLiteral("Chinese")},
        {"fr", "ja_JP", QString::fromUtf8("フランス語")},
        {"en", "ja", QString::fromUtf8("英語")},
        {"qqx", "en", QStringLiteral("qqx")},
        {"", "en", QString()},
        {"123", "en", QStringLiteral("123")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " in " + c.locale);
        EXPECT_EQ(languageDisplayName(QString::fromLatin1(c.code), QString::fromLatin1(c.locale)), c.name);
    }
}

TEST(LanguageName, CodesSortByTheirNamesInTheDisplayLanguage) {
    // The input is in neither expected order. Sorting by code would put de before en, while the
    // English names put English before German.
    const QList<QString> codes = {QStringLiteral("ja"), QStringLiteral("en"), QStringLiteral("de"),
                                  QStringLiteral("el"), QStringLiteral("zz")};
    const struct {
        const char *locale;
        QList<QString> order;
    } cases[] = {
        // English, German, Greek, Japanese; an unnamed code sorts by the code itself.
        {"en",
         {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("el"), QStringLiteral("ja"),
          QStringLiteral("zz")}},
        // Latin letters before kana, kana before kanji: ギリシャ語, ドイツ語, 英語, 日本語.
        {"ja",
         {QStringLiteral("zz"), QStringLiteral("el"), QStringLiteral("de"), QStringLiteral("en"),
          QStringLiteral("ja")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(sortedByLanguageName(codes, QString::fromLatin1(c.locale)), c.order);
    }
}
