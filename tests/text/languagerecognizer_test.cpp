/*
 * Checks that a text's dominant language comes back as a two-letter code, or as no value when the
 * text has no letters to judge by.
 */
#include "text/languagerecognizer.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(LanguageRecognizer, NamesTheDominantLanguageOrNone) {
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> code;
    };
    // The sentences are long enough to give clear evidence; the first two rows must yield no
    // value, not an empty code.
    const QList<Case> cases{
        {"empty", "", std::nullopt},
        {"digits and punctuation", "12,345.67 !?", std::nullopt},
        {"English", "The weekly meeting has moved to Thursday afternoon because of the holiday.", "en"},
        {"Japanese", QStringLiteral("今日はとても良い天気ですね。散歩に行きましょう。"), "ja"},
        {"French", "Nous avons déplacé la réunion hebdomadaire à jeudi après-midi à cause des vacances.", "fr"},
        {"German", "Die wöchentliche Besprechung wurde wegen des Feiertags auf Donnerstagnachmittag verschoben.", "de"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(recognizeLanguage(c.text), c.code) << c.name;
}

} // namespace
