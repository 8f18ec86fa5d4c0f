#include "libraryfixture.h"

#include "library/librarysearch.h"
#include "library/migrations.h"
#include "library/records.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace velmora;

namespace {

// A term of more scalars than the probe's pieces cover, and a text holding each of the pieces
// the probe asks the index for but not the term itself.
const QString kLongTerm =
    QStringLiteral("The quarterly budget review covers travel, hiring and the new office lease in 東京");
QString probePiecesOnly() {
    const QList<uint> scalars = kLongTerm.toUcs4();
    const qsizetype length = scalars.size();
    QStringList pieces;
    for (int i = 0; i < 4; ++i) {
        const qsizetype at = i * (length - 16) / 3;
        pieces.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData() + at), 16));
    }
    return pieces.join(QStringLiteral(" | "));
}

} // namespace

TEST(LibrarySearch, SplitsAtWhiteSpaceAndDropsCaseRepeats) {
    const std::vector<std::pair<std::optional<QString>, std::optional<QStringList>>> cases{
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral(" \t \n "), std::nullopt},
        {QStringLiteral("\u3000\u3000"), std::nullopt},
        {QStringLiteral("Apple apple APPLE"), QStringList{"Apple"}},
        {QStringLiteral("東京\u3000会議  notes"), QStringList{"東京", "会議", "notes"}},
        {QStringLiteral("a\u2028b\u00A0c"), QStringList{"a", "b", "c"}},
        {QStringLiteral("Straße STRASSE"), QStringList{"Straße", "STRASSE"}},
        // A NUL is no white space: it stays in its term, which then finds nothing.
        {QString(QChar(0)), QStringList{QString(QChar(0))}},
        {QStringLiteral("budget") + QChar(0) + QStringLiteral("review"),
         QStringList{QStringLiteral("budget") + QChar(0) + QStringLiteral("review")}},
    };
    for (const auto &[query, terms] : cases)
        EXPECT_EQ(LibrarySearch::terms(query), terms) << query.value_or("<none>").toStdString();
}

TEST(LibrarySearch, HitQueryUsesTheIndexForLongTermsAndLikeForShortOnes) {
    const LibrarySearch::HitQuery q = LibrarySearch::hitQuery({"ab", "say \"hi\"", "50%", "東京", "a_\\", "ＡＢＣ"});
    // The long terms as one query of phrases, asked of every shard of the index.
    const QString phrases = R"("say ""hi""" "50%" "a_\" "ＡＢＣ")";
    QStringList arms, arguments;
    for (int k = 0; k < LibraryMigrations::kSearchShards; ++k) {
        arms.append(QString("SELECT rowid AS id, text FROM searchShard%1 WHERE searchShard%1 MATCH ?").arg(k));
        arguments.append(phrases);
    }
    EXPECT_EQ(q.sql, "SELECT s.taskId, s.noteId, searchText.text,\n"
                     "  row_number() OVER (PARTITION BY s.taskId ORDER BY a.role = 'output' DESC, a.createdAt DESC) "
                     "AS rank\n"
                     "FROM (" +
                         arms.join(" UNION ALL ") +
                         ") AS searchText JOIN searchSource s ON s.id = searchText.id\n"
                         "LEFT JOIN artifact a ON a.id = s.sourceId\n"
                         "WHERE searchText.text LIKE ? ESCAPE '\\' AND searchText.text LIKE ? ESCAPE '\\'");
    EXPECT_EQ(q.arguments, arguments + QStringList({"%ab%", "%東京%"}));
    // A 4-byte scalar counts once: two of them make a short term.
    const LibrarySearch::HitQuery emoji = LibrarySearch::hitQuery({"😀😀", "x_"});
    EXPECT_EQ(emoji.arguments, (QStringList{"%😀😀%", "%x\\_%"}));
    EXPECT_EQ(emoji.sql.count(" MATCH "), 0);
}

TEST(LibrarySearch, AFilterProbesOnlyVeryLongTermsAndFoldsManyShortOnesIntoOneCondition) {
    const QString of64 = QString(64, u'x');
    const QString of65 = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ+-*");
    ASSERT_EQ(of65.size(), 65);
    struct Case {
        QStringList terms;
        QString text;
        std::optional<QString> probe;
        QStringList conditions;
        QStringList arguments;
    };
    const QString like = QStringLiteral("note.text LIKE ? ESCAPE '\\'");
    const std::vector<Case> cases{
        // At 64 scalars a term is its own probe piece: nothing is probed.
        {{of64}, QStringLiteral("note.text"), std::nullopt, {}, {}},
        // Past it, four pieces of 16 spread from its start to its end stand in for it, beside
        // the shorter terms whole.
        {{of64, of65},
         QStringLiteral("note.text"),
         "\"" + of64 + "\" \"abcdefghijklmnop\" \"qrstuvwxyz012345\" \"6789ABCDEFGHIJKL\" \"NOPQRSTUVWXYZ+-*\"",
         {},
         {}},
        // Up to eight short terms are a condition each, in the column asked for.
        {{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a_"},
         QStringLiteral("note.text"),
         std::nullopt,
         {like, like, like, like, like, like, like, like},
         {"%a1%", "%a2%", "%a3%", "%a4%", "%a5%", "%a6%", "%a7%", "%a\\_%"}},
        // A ninth makes them one condition over a JSON list of their patterns.
        {{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a_", "a9"},
         QStringLiteral("note.text"),
         std::nullopt,
         {"NOT EXISTS (SELECT 1 FROM json_each(?) WHERE note.text NOT LIKE json_each.value ESCAPE '\\')"},
         {R"(["%a1%","%a2%","%a3%","%a4%","%a5%","%a6%","%a7%","%a\\_%","%a9%"])"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.terms.join(u' ').toStdString());
        const LibrarySearch::Filter filter = LibrarySearch::filter(c.terms, c.text);
        EXPECT_EQ(filter.probe, c.probe);
        EXPECT_EQ(filter.textConditions, c.conditions);
        EXPECT_EQ(filter.textArguments, c.arguments);
        EXPECT_EQ(filter.where().sql, c.conditions.join(" AND "));
    }
}

TEST(LibrarySearch, ATermHoldingANulFindsNothing) {
    EXPECT_FALSE(LibrarySearch::findsNothing({}));
    EXPECT_FALSE(LibrarySearch::findsNothing({"budget", "東京"}));
    EXPECT_TRUE(LibrarySearch::findsNothing({"budget", QStringLiteral("re") + QChar(0) + QStringLiteral("view")}));
}

// The hit query alone on a database at this build's schema, without a Library: the texts that
// hold every term, and only those.
TEST(LibrarySearch, TheHitQueryFindsTheTextsHoldingEveryTerm) {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    LibraryMigrations::migrate(db);
    const QStringList texts{
        QStringLiteral("Budget review for Q3 in 東京"),
        QStringLiteral("50% off the BUDGET"),
        QStringLiteral("500 items"),
        QStringLiteral("Minutes: ") + kLongTerm + QStringLiteral(", agreed."),
        probePiecesOnly(),
        QStringLiteral("k1 k2 k3 k4 k5 k6 k7 k8 k9"),
        QStringLiteral("k1 k2 k3 k4 k5 k6 k7 k8"),
    };
    const QDateTime when = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    for (const QString &text : texts)
        LibraryNote{QUuid::createUuid(), text, when, when}.upsert(db);

    const std::vector<std::pair<QString, QSet<QString>>> cases{
        {QStringLiteral("budget"), {texts[0], texts[1], texts[3]}},
        {QStringLiteral("東京 bUdGeT"), {texts[0], texts[3]}},
        // The pattern's % is the character itself.
        {QStringLiteral("50%"), {texts[1]}},
        {QStringLiteral("0%"), {texts[1]}},
        // A text with every probed piece but not the whole term is no hit.
        {kLongTerm, {texts[3]}},
        {QStringLiteral("k1 k2 k3 k4 k5 k6 k7 k8"), {texts[5], texts[6]}},
        {QStringLiteral("k1 k2 k3 k4 k5 k6 k7 k8 k9"), {texts[5]}},
        {QStringLiteral("k9 nowhere"), {}},
    };
    for (const auto &[query, expected] : cases) {
        SCOPED_TRACE(query.toStdString());
        const std::optional<QStringList> terms = LibrarySearch::terms(query);
        ASSERT_TRUE(terms);
        const LibrarySearch::HitQuery hit = LibrarySearch::hitQuery(*terms);
        SQLite::Statement s(db, "SELECT text FROM (" + hit.sql.toStdString() + ")");
        for (int i = 0; i < hit.arguments.size(); ++i)
            s.bind(i + 1, hit.arguments[i].toStdString());
        QSet<QString> found;
        while (s.executeStep())
            found.insert(QString::fromStdString(s.getColumn(0).getString()));
        EXPECT_EQ(found, expected);
    }
}

// Every character beyond ASCII, three in a row, through the index's own tokenizer of the SQLite
// the program runs on: those it folds into ASCII are exactly the listed ones, into their letters.
// A search leaves out the index for texts without them, so a newer SQLite that folds more must
// be listed before it is used.
TEST(LibrarySearch, TheCharactersTheIndexFoldsIntoAsciiAreTheListedOnes) {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    fts5_api *api = nullptr;
    {
        sqlite3_stmt *statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.getHandle(), "SELECT fts5(?1)", -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_pointer(statement, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    ASSERT_NE(api, nullptr);
    void *context = nullptr;
    fts5_tokenizer tokenizer{};
    Fts5Tokenizer *trigram = nullptr;
    ASSERT_EQ(api->xFindTokenizer(api, "trigram", &context, &tokenizer), SQLITE_OK);
    ASSERT_EQ(tokenizer.xCreate(context, nullptr, 0, &trigram), SQLITE_OK);

    std::vector<std::pair<char32_t, char>> folded;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const char32_t three[] = {c, c, c};
        const QByteArray text = QString::fromUcs4(three, 3).toUtf8();
        QByteArray token;
        const auto take = [](void *out, int, const char *t, int size, int, int) {
            *static_cast<QByteArray *>(out) = QByteArray(t, size);
            return SQLITE_OK;
        };
        ASSERT_EQ(
            tokenizer.xTokenize(trigram, &token, FTS5_TOKENIZE_DOCUMENT, text.constData(), int(text.size()), take),
            SQLITE_OK);
        if (!token.isEmpty() && std::all_of(token.cbegin(), token.cend(), [](char b) { return (b & 0x80) == 0; }))
            folded.emplace_back(c, token.at(0));
    }
    tokenizer.xDelete(trigram);

    std::vector<std::pair<char32_t, char>> listed;
    for (const LibrarySearch::FoldIntoAscii &fold : LibrarySearch::kFoldsIntoAscii)
        listed.emplace_back(fold.from, fold.to);
    EXPECT_EQ(folded, listed);
}
