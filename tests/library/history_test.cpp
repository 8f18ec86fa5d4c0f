#include "libraryfixture.h"
#include "seededrun.h"

#include "core/log.h"
#include "core/uuid.h"
#include "library/texttaskhistory.h"

#include <sqlite3.h>

using namespace velmora;
using velmora::test::LibraryTest;

namespace {

// A task written directly, with its texts and an optional recording, at a chosen time.
struct Seed {
    QString tool;
    QString input;
    std::optional<QString> output;
    int minute = 0;
    LibraryTask::Status status = LibraryTask::Status::Completed;
    std::optional<QString> audio = std::nullopt;
};

QDateTime at(int minute) {
    return QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC).addSecs(minute * 60);
}

QUuid seed(Library &library, const Seed &s) {
    // A run with an output stopped part way.
    return test::seedRun(library,
                         {.tool = s.tool,
                          .at = at(s.minute),
                          .input = s.input,
                          .output = s.output,
                          .status = s.status,
                          .audio = s.audio,
                          .outcome = s.output ? std::optional(ActivityEvent::Outcome::Partial) : std::nullopt});
}

QStringList toolsOf(const QList<HistoryEntry> &entries) {
    QStringList out;
    for (const auto &e : entries)
        out.append(e.tool);
    return out;
}

} // namespace

TEST_F(LibraryTest, HistoryListShowsFinishedRunsNewestFirst) {
    auto library = openReady();
    seed(*library, {"translate", "old input", "old output", 1});
    const QUuid recording =
        seed(*library, {"dictation", "spoken", "typed", 2, LibraryTask::Status::Completed, "Assets/X/a.m4a"});
    seed(*library, {"dictation", "in progress", std::nullopt, 3, LibraryTask::Status::Active, "Staging/r.f32"});
    const QUuid deleted = seed(*library, {"summarize", "gone", "gone too", 4});
    test::run(library->deleteContent(deleted));
    const QUuid noAttempt = seed(*library, {"proofread", "only input", std::nullopt, 5});

    const auto entries = test::run(library->historyEntries(Library::Tasks, std::nullopt, "", std::nullopt));
    EXPECT_EQ(toolsOf(entries), (QStringList{"proofread", "dictation", "translate"}));
    EXPECT_EQ(entries[0].id, noAttempt);
    EXPECT_FALSE(entries[0].outcome);
    EXPECT_FALSE(entries[0].text);
    EXPECT_EQ(entries[1].id, recording);
    EXPECT_EQ(entries[1].text, "typed");
    EXPECT_EQ(entries[1].outcome, ActivityEvent::Outcome::Partial);
    EXPECT_EQ(entries[1].audioPath, "Assets/X/a.m4a");
    EXPECT_FALSE(entries[1].matchText);
    EXPECT_FALSE(entries[2].audioPath);

    EXPECT_EQ(
        toolsOf(test::run(library->historyEntries(Library::Tasks, QSet<QString>{"translate", "dictation"}, "", 1))),
        QStringList{"dictation"});
    EXPECT_TRUE(test::run(library->historyEntries(Library::Tasks, QSet<QString>{}, "", std::nullopt)).isEmpty());

    auto [used, recent, detailOfDeleted, detailOfActive] = test::run(library->read([deleted](SQLite::Database &db) {
        QUuid active;
        SQLite::Statement s(db, "SELECT id FROM task WHERE status = 'active'");
        s.executeStep();
        active = column::uuid(s, "id");
        return std::make_tuple(HistoryEntry::fetchUsedTools(db), HistoryEntry::fetchRecentTools(db, 2),
                               HistoryEntryDetail::fetch(db, deleted), HistoryEntryDetail::fetch(db, active));
    }));
    EXPECT_EQ(used, (QSet<QString>{"translate", "dictation", "proofread"}));
    EXPECT_EQ(recent, (QStringList{"proofread", "dictation"}));
    EXPECT_FALSE(detailOfDeleted);
    EXPECT_FALSE(detailOfActive);
}

// The list reads the start of a long output, never the whole, and says that it goes on; the
// whole is read for the run alone. A character outside the Basic Multilingual Plane counts as
// one, as SQLite counts it.
TEST_F(LibraryTest, TheListReadsAnExcerptOfALongOutput) {
    auto library = openReady();
    const qsizetype n = HistoryEntry::kExcerptLength;
    const QString emoji = QStringLiteral("\U0001F600");
    QString pairs;
    for (qsizetype i = 0; i < n; ++i)
        pairs += emoji;
    struct Case {
        const char *name;
        QString output;
        QString listed;
        bool cut;
    };
    const Case cases[] = {
        {"a flood", QString(300'000, u'a'), QString(n, u'a'), true},
        {"one character too long", QString(n + 1, u'b'), QString(n, u'b'), true},
        {"just the excerpt", QString(n, u'c'), QString(n, u'c'), false},
        {"pairs, just the excerpt", pairs, pairs, false},
        {"pairs, one more", pairs + emoji, pairs, true},
        {"short", QStringLiteral("Thank you."), QStringLiteral("Thank you."), false},
    };
    int minute = 0;
    for (const Case &c : cases) {
        const QUuid id = seed(*library, {"translate", "input", c.output, ++minute});
        const QList<HistoryEntry> entries = test::run(library->historyEntries(Library::Tasks, std::nullopt, "", 1));
        ASSERT_EQ(entries.size(), 1) << c.name;
        EXPECT_EQ(entries.first().id, id) << c.name;
        EXPECT_EQ(entries.first().text, c.listed) << c.name;
        EXPECT_EQ(entries.first().textCut, c.cut) << c.name;
        EXPECT_EQ(test::run(library->read([id](SQLite::Database &db) { return HistoryEntry::fetchText(db, id); })),
                  c.output)
            << c.name;
    }
    // A search reads the excerpt too.
    const QList<HistoryEntry> found = test::run(library->historyEntries(Library::Tasks, std::nullopt, "aaaa", 5));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().text->size(), n);
    EXPECT_TRUE(found.first().textCut);
    EXPECT_LE(found.first().matchText->size(), n);

    // The hit's text is read around its first match, however far into the output.
    QString deep = QString(300'000, u'd');
    deep.replace(250'000, 6, QStringLiteral(" Zebra"));
    const QUuid far = seed(*library, {"summarize", "input", deep, ++minute});
    const QList<HistoryEntry> hits = test::run(library->historyEntries(Library::Tasks, std::nullopt, "zebra", 5));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().id, far);
    ASSERT_TRUE(hits.first().matchText);
    EXPECT_LE(hits.first().matchText->size(), n);
    EXPECT_TRUE(hits.first().matchText->contains(QStringLiteral("Zebra")));
    EXPECT_EQ(hits.first().text->size(), n);
}

TEST_F(LibraryTest, SearchFindsRunsByTheirTexts) {
    auto library = openReady();
    const QUuid both = seed(*library, {"translate", "quarterly budget review", "budget review summary", 1});
    const QUuid split = seed(*library, {"translate", "alpha report", "omega result", 2});
    const QUuid japanese = seed(*library, {"summarize", "東京で会議があります", "会議は明日です", 3});
    const QUuid literal = seed(*library, {"proofread", "growth of 5% in a_b \\ path", "ok", 4});
    const QUuid quoted = seed(*library, {"proofread", "he said \"hello there\" twice", "done", 5});

    struct Case {
        QString query;
        QList<QUuid> ids;
    };
    const std::vector<Case> cases{
        {"BUDGET", {both}},
        {"budget summary", {both}},
        {"alpha omega", {}}, // one term in the input, the other in the output
        {"alpha report", {split}},
        {"会議", {japanese}},
        {"東京 明日", {}},
        {"%", {literal}},
        {"a_", {literal}},
        {"5%", {literal}},
        {"\\", {literal}},
        {"_", {literal}},
        {"\"hello there\"", {quoted}}, // quotes are matched as text
        {"\"hello", {quoted}},
        {"' OR 1=1 --", {}},
    };
    for (const auto &c : cases) {
        QList<QUuid> ids;
        for (const auto &e : test::run(library->historyEntries(Library::Tasks, std::nullopt, c.query, std::nullopt)))
            ids.append(e.id);
        EXPECT_EQ(ids, c.ids) << c.query.toStdString();
    }
    const auto hit = test::run(library->historyEntries(Library::Tasks, std::nullopt, "review", std::nullopt));
    ASSERT_EQ(hit.size(), 1);
    EXPECT_EQ(hit[0].matchText, "budget review summary");
    EXPECT_EQ(hit[0].text, "budget review summary");
}

// A term of one or two characters finds exactly the texts LIKE finds (ASCII letters in any case,
// every other character as written) wherever it stands in them: at the start, in the middle, in a
// text's last two characters, in a text shorter than a trigram. Such a search reads the rows the
// index's vocabulary and the texts' last characters name, not every text.
TEST_F(LibraryTest, ShortTermsFindWhatLikeFindsFromTheIndexVocabulary) {
    auto library = openReady();
    const QStringList texts{"Zebra crossing",
                            "a lazy afternoon",
                            "the quiz",
                            "fizz",
                            "z",
                            "Az",
                            "ab",
                            "é",
                            "É",
                            "au café",
                            "AU CAFÉ",
                            "会議",
                            "議",
                            "明日の会議の資料",
                            QString(QChar(0x212A)) + "elvin", // the Kelvin sign, folded to "k" by the index
                            "Kelvin",
                            "ſtraße",
                            "STRASSE",
                            "smile 🙂",
                            "🙂",
                            "🙂 end",
                            "a_b 50% x\\y",
                            "ﬀ ligature"};
    const QStringList noteTexts{"note z", "Zz", "会", "ends with é", "q"};
    test::run(library->write([&](SQLite::Database &db) {
        for (int i = 0; i < texts.size(); ++i)
            test::SeededRun{.tool = "translate", .at = at(i), .input = "-", .output = texts[i]}.insert(db);
        for (int i = 0; i < noteTexts.size(); ++i)
            LibraryNote{QUuid::createUuid(), noteTexts[i], at(i), at(i)}.upsert(db);
    }));
    const QStringList terms{"z",  "Z",    "zz", "az", "AZ", "za", "é",  "É",  "fé",   "é ",    "会",
                            "議", "会議", "k",  "K",  "s",  "S",  "ß",  "ſ",  "🙂", "e🙂", "🙂 ",
                            "_",  "%",    "\\", "a_", "y",  "ab", "AB", "ff", "ﬀ",    "q",     "w"};
    for (const QString &term : terms) {
        SCOPED_TRACE(term.toStdString());
        const auto [found, expected, probe] = test::run(library->read([&](SQLite::Database &db) {
            QList<HistoryEntry::Statement> ran;
            QStringList found;
            for (const HistoryEntry &entry : HistoryEntry::fetchAll(
                     db, QStringList{term}, Library::Tasks | Library::Notes, std::nullopt, 100, &ran))
                found.append(uuidString(entry.id));
            found.sort();
            QString pattern = term;
            pattern.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
            SQLite::Statement like(db, "SELECT taskId FROM artifact WHERE role = 'output' AND text LIKE ? ESCAPE '\\' "
                                       "UNION SELECT id FROM note WHERE text LIKE ? ESCAPE '\\' ORDER BY 1");
            like.bind(1, ("%" + pattern + "%").toStdString());
            like.bind(2, ("%" + pattern + "%").toStdString());
            QStringList expected;
            while (like.executeStep())
                expected.append(QString::fromStdString(like.getColumn(0).getString()));
            return std::make_tuple(found, expected, ran.value(0).sql);
        }));
        EXPECT_EQ(found, expected);
        EXPECT_TRUE(probe.contains("json_each(?) c CROSS JOIN searchSource")) << probe.toStdString();
    }
}

// A short term found often in the index is looked for in the newest runs first; where they hold
// too few hits for the page, it is read from the term's rows as before. Either way the page is the
// newest runs whose texts LIKE finds the term in.
TEST_F(LibraryTest, AShortTermFoundOftenGivesTheNewestRunsThatHoldIt) {
    auto library = openReady();
    // The older half holds "q" over and over, the newer half "m" but for two runs with one "Q".
    test::run(library->write([&](SQLite::Database &db) {
        for (int i = 0; i < 200; ++i) {
            const QString text = i < 100 ? "qq qq qq qq" : i % 40 == 0 ? "a Q b" : "m m m m";
            test::SeededRun{.tool = "translate", .at = at(i), .input = "-", .output = text}.insert(db);
        }
    }));
    struct Case {
        QString term;
        int limit;
        bool newestOnly; // the page found among the newest runs, without the term's rows
    };
    const std::vector<Case> cases{
        {"m", 5, true},  {"M", 1, true},   {"m", 60, false}, {"q", 5, false},
        {"Q", 1, false}, {"qq", 5, false}, {"q", 90, false}, {"m", 150, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1, limit %2").arg(c.term).arg(c.limit).toStdString());
        const auto [found, expected, ran] = test::run(library->read([&](SQLite::Database &db) {
            QList<HistoryEntry::Statement> ran;
            QStringList found;
            for (const HistoryEntry &entry :
                 HistoryEntry::fetchAll(db, QStringList{c.term}, Library::Tasks, std::nullopt, c.limit, &ran))
                found.append(uuidString(entry.id));
            SQLite::Statement like(db, "SELECT t.id FROM task t WHERE EXISTS (SELECT 1 FROM artifact a "
                                       "WHERE a.taskId = t.id AND a.text LIKE ?) "
                                       "ORDER BY t.createdAt DESC, t.id DESC LIMIT ?");
            like.bind(1, ("%" + c.term + "%").toStdString());
            like.bind(2, c.limit);
            QStringList expected;
            while (like.executeStep())
                expected.append(QString::fromStdString(like.getColumn(0).getString()));
            return std::make_tuple(found, expected, ran);
        }));
        EXPECT_EQ(found, expected);
        EXPECT_EQ(ran.size() == 1, c.newestOnly);
    }
}

// A passage pasted as one term: a hit is a text that holds all of it, whatever the shortcuts the
// index takes with so long a term.
TEST_F(LibraryTest, AVeryLongTermFindsExactlyTheTextsThatHoldIt) {
    auto library = openReady();
    // Quotes, letters that fold and 4-byte scalars throughout.
    QString passage;
    for (int i = 0; passage.size() < 400; ++i)
        passage += QStringLiteral("Äpfel \"%1\" 😀 Öl-%1 ").arg(i);
    passage.remove(u' ');
    // The same passage with one character changed half way: it holds the passage's beginning,
    // end and much of what lies between, but not the passage.
    QString changed = passage;
    changed[changed.size() / 2] = u'#';
    const QUuid holder = seed(*library, {"translate", "before " + passage + " after", "done", 1});
    const QUuid near = seed(*library, {"translate", changed, "done", 2});
    const QUuid output = seed(*library, {"summarize", "input", passage.toLower(), 3});
    for (int i = 0; i < 32; ++i)
        seed(*library, {"proofread", QStringLiteral("Äpfel %1 Öl %1 😀 \"quoted\"").arg(i), "ok", 4 + i});

    struct Case {
        const char *name;
        QString query;
        QList<QUuid> ids;
    };
    const std::vector<Case> cases{
        {"the passage", passage, {output, holder}},
        {"in other case", passage.toUpper(), {output, holder}},
        {"the changed passage", changed, {near}},
        {"with a short term", passage + " af", {holder}},
        {"with another long term", passage + " before", {holder}},
        {"one character more", passage + "x", {}},
        {"two long terms from different texts", passage + " " + changed, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QUuid> ids;
        for (const auto &e : test::run(library->historyEntries(Library::Tasks, std::nullopt, c.query, std::nullopt)))
            ids.append(e.id);
        EXPECT_EQ(ids, c.ids);
        ids.clear();
        for (const auto &e : test::run(library->historyEntries(Library::Tasks, std::nullopt, c.query, 1)))
            ids.append(e.id);
        EXPECT_EQ(ids, c.ids.mid(0, 1));
    }
}

// The index is split in shards; a long term must not cost each of them a lookup per character
// of the term. Counted in pages read, which grow with the lookups, not in time.
TEST_F(LibraryTest, AVeryLongTermReadsLittleMoreOfTheIndexThanAShortOne) {
    auto library = openReady();
    const QStringList words{"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "theta", "kappa"};
    // Every trigram of the passage below is in every text (each pair of words that meet in it),
    // so each of its characters costs a lookup that finds something; no three words that meet
    // in it are, so neither is the passage.
    for (int i = 0; i < 64; ++i) {
        QStringList pairs;
        for (int k = 0; k < words.size(); ++k)
            pairs.append(words[(i + k) % words.size()] + words[(i + k + 1) % words.size()]);
        seed(*library, {"translate", pairs.join(' '), pairs.mid(3).join(' '), i});
    }
    QString passage;
    for (int k = 0; passage.size() < 8000; ++k)
        passage += words[k % words.size()];
    // Measured on a connection of the test's own, with its own cache: the Library keeps the file
    // to itself while it is open.
    library.reset();
    auto pagesRead = [&](const QString &term) {
        const Library::HitQuery rows = Library::searchFilter({term}).rows();
        SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement s(db, "SELECT count(*) FROM (" + rows.sql.toStdString() + ")");
        for (int i = 0; i < rows.arguments.size(); ++i)
            s.bind(i + 1, rows.arguments[i].toStdString());
        int current = 0, highest = 0;
        sqlite3_db_status(db.getHandle(), SQLITE_DBSTATUS_CACHE_HIT, &current, &highest, 1);
        sqlite3_db_status(db.getHandle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
        EXPECT_TRUE(s.executeStep());
        EXPECT_EQ(s.getColumn(0).getInt(), 0);
        int hits = 0, misses = 0;
        sqlite3_db_status(db.getHandle(), SQLITE_DBSTATUS_CACHE_HIT, &hits, &highest, 0);
        sqlite3_db_status(db.getHandle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
        return hits + misses;
    };
    const int brief = pagesRead(passage.left(64));
    const int whole = pagesRead(passage);
    EXPECT_GT(brief, 0);
    // A few short pieces per shard: a small multiple of the short term's pages, where a lookup
    // per character would be over a hundred times as many.
    EXPECT_LE(whole, 8 * brief);
}

TEST_F(LibraryTest, SearchLogsOnlyWhenThereAreTerms) {
    auto library = openReady();
    seed(*library, {"translate", "apples and pears", "fruit", 1});
    LogCapture capture;
    test::run(library->historyEntries(Library::Tasks, std::nullopt, "\u3000 \t", std::nullopt));
    EXPECT_TRUE(capture.messages("library").isEmpty());
    test::run(library->historyEntries(Library::Tasks, std::nullopt, "apples Apples pe", std::nullopt));
    const QStringList lines = capture.messages("library");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(QRegularExpression("^Search: 2 terms, 1 results, \\d+ ms$").match(lines[0]).hasMatch())
        << lines[0].toStdString();
}

TEST_F(LibraryTest, NotesJoinTheListWhenAsked) {
    auto library = openReady();
    seed(*library, {"translate", "task text", "task output", 1});
    const LibraryNote note{QUuid::createUuid(), "grocery list: task tape", at(0), at(9)};
    test::run(library->write([note](SQLite::Database &db) { note.upsert(db); }));
    const auto all =
        test::run(library->historyEntries(Library::Tasks | Library::Notes, std::nullopt, "", std::nullopt));
    EXPECT_EQ(toolsOf(all), (QStringList{"notes", "translate"}));
    EXPECT_EQ(all[0].createdAt, at(9));
    const auto found =
        test::run(library->historyEntries(Library::Tasks | Library::Notes, std::nullopt, "tape", std::nullopt));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].matchText, "grocery list: task tape");
}

// The detail's outcome and measurements are those of the attempt whose text it holds: a later
// attempt kept without replacing that text does not describe it.
TEST_F(LibraryTest, DetailHoldsArtifactsAndTheAttemptOfItsText) {
    auto library = openReady();
    TextTaskHistory history(library, "translate");
    TextTaskHistory::Run run;
    run.input = "in";
    run.output = "out";
    run.measurements = QJsonObject{{"n", 1}};
    const QUuid id = test::run(history.record(run, std::nullopt));
    const auto detail = [&] {
        return test::run(library->read([id](SQLite::Database &db) { return HistoryEntryDetail::fetch(db, id); }));
    };

    QThread::msleep(3);
    run.output = "ou";
    run.outcome = ActivityEvent::Outcome::Partial;
    run.measurements = QJsonObject{{"n", 2}};
    test::run(history.record(run, id));
    const auto kept = detail();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->tool, "translate");
    ASSERT_EQ(kept->artifacts.size(), 2);
    EXPECT_EQ(kept->artifacts[0].text, "in");
    EXPECT_EQ(kept->artifacts[1].text, "out");
    EXPECT_EQ(kept->outcome, ActivityEvent::Outcome::Completed);
    EXPECT_EQ(kept->measurements, "{\"n\":1}");

    QThread::msleep(3);
    run.output = "out 3";
    run.outcome = ActivityEvent::Outcome::Completed;
    run.measurements = QJsonObject{{"n", 3}};
    test::run(history.record(run, id));
    const auto replaced = detail();
    ASSERT_TRUE(replaced);
    ASSERT_EQ(replaced->artifacts.size(), 2);
    EXPECT_EQ(replaced->artifacts[1].text, "out 3");
    EXPECT_EQ(replaced->outcome, ActivityEvent::Outcome::Completed);
    EXPECT_EQ(replaced->measurements, "{\"n\":3}");
}

// No stored text holds a NUL (SQLite's patterns and the index would read a term only up to it):
// a term holding one finds nothing, short or long, alone or beside others, with or without a limit.
TEST_F(LibraryTest, ATermHoldingANulFindsNothing) {
    auto library = openReady();
    seed(*library, {"translate", "quarterly budget review", "done", 1});
    seed(*library, {"translate", "something else", "entirely", 2});
    const QChar nul(0);
    const QStringList queries{
        QString(nul),       "budget" + QString(nul) + "review", "zz" + QString(nul) + "budget", QString(nul) + "a",
        "e" + QString(nul), "budget " + QString(nul),           "quarterly" + QString(nul)};
    for (const QString &query : queries) {
        SCOPED_TRACE(query.toUtf8().toPercentEncoding().toStdString());
        for (const std::optional<int> limit : {std::optional<int>(), std::optional<int>(10)}) {
            LogCapture capture;
            EXPECT_TRUE(test::run(library->historyEntries(Library::Tasks | Library::Notes, std::nullopt, query, limit))
                            .isEmpty());
            // Logged as the search it is.
            const QStringList lines = capture.messages("library");
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines.first().contains(", 0 results, ")) << lines.first().toStdString();
        }
    }
}

TEST_F(LibraryTest, ThousandsOfDistinctTermsStillAnswer) {
    auto library = openReady();
    // Every pair of 32 letters and digits, as short terms, and every triple of the first eight
    // as long ones; one text holds them all, the other lacks a single pair.
    const QString symbols = "abcdefghijklmnopqrstuvwxyz012345";
    QStringList terms, pieces;
    for (QChar a : symbols)
        for (QChar b : symbols)
            terms.append(QString(a) + b);
    for (QChar a : symbols.left(8))
        for (QChar b : symbols.left(8))
            for (QChar c : symbols.left(8))
                terms.append(QString(a) + b + c);
    const QString all = terms.join('|');
    QString missing = all;
    missing.replace("|zz|", "|");
    const QUuid full = seed(*library, {"translate", all, "x", 1});
    seed(*library, {"translate", missing, "y", 2});
    ASSERT_GT(terms.size(), 1500);
    const auto found = test::run(library->historyEntries(Library::Tasks, std::nullopt, terms.join(' '), std::nullopt));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, full);
    // Escaped like the others: "%" and "_" among many short terms still match only themselves.
    QStringList literal{"%", "_"};
    for (QChar a : symbols.left(9))
        literal.append(QString(a) + a);
    EXPECT_TRUE(
        test::run(library->historyEntries(Library::Tasks, std::nullopt, literal.join(' '), std::nullopt)).isEmpty());
}

namespace {

// The list statement as it was before lists picked their page first: every row's fields, then
// the sort. It stays here as the measure of what the faster statements must return.
HistoryEntry::Statement referenceStatement(const std::optional<QStringList> &terms, int sources,
                                           const std::optional<QSet<QString>> &tools, std::optional<int> limit) {
    HistoryEntry::Statement out;
    QString sql;
    if (terms) {
        const Library::HitQuery hit = Library::searchHitQuery(*terms);
        sql += "WITH hit AS (" + hit.sql + ") ";
        out.arguments += hit.arguments;
    }
    QStringList parts;
    if (sources & Library::Tasks) {
        QString part =
            "SELECT t.id, t.tool, t.createdAt,\n"
            "  (SELECT a.text FROM artifact a WHERE a.taskId = t.id AND a.role = 'output' AND a.kind = 'text'\n"
            "   ORDER BY a.createdAt DESC LIMIT 1) AS text,\n"
            "  (SELECT e.outcome FROM activityEvent e WHERE e.taskId = t.id AND e.kind = 'attemptFinished'\n"
            "   ORDER BY e.occurredAt DESC LIMIT 1) AS outcome,\n"
            "  CASE WHEN EXISTS (SELECT 1 FROM artifact a WHERE a.taskId = t.id AND a.role = 'output'\n"
            "   AND a.kind = 'text' AND a.text <> '') THEN NULL ELSE\n"
            "  (SELECT e.measurements FROM activityEvent e WHERE e.taskId = t.id AND e.kind = 'attemptFinished'\n"
            "   ORDER BY e.occurredAt DESC LIMIT 1) END AS measurements,\n"
            "  (SELECT a.filePath FROM artifact a WHERE a.taskId = t.id AND a.kind = 'audio'\n"
            "   ORDER BY a.createdAt DESC LIMIT 1) AS audioPath,";
        part += terms ? " h.text AS matchText FROM task t JOIN hit h ON h.taskId = t.id AND h.rank = 1"
                      : " NULL AS matchText FROM task t";
        part += " WHERE t.status != 'active' AND t.contentDeletedAt IS NULL";
        if (tools) {
            QStringList sorted(tools->begin(), tools->end());
            std::sort(sorted.begin(), sorted.end());
            part += " AND t.tool IN (" + QStringList(sorted.size(), "?").join(',') + ")";
            out.arguments += sorted;
        }
        parts.append(part);
    }
    if (sources & Library::Notes)
        parts.append(QString("SELECT n.id, 'notes' AS tool, n.updatedAt AS createdAt, n.text,\n"
                             "  NULL AS outcome, NULL AS measurements, NULL AS audioPath, ") +
                     (terms ? "h.text" : "NULL") + " AS matchText\nFROM note n " +
                     (terms ? "JOIN hit h ON h.noteId = n.id" : ""));
    sql += parts.join(" UNION ALL ") + " ORDER BY createdAt DESC";
    if (limit)
        sql += " LIMIT " + QString::number(*limit);
    out.sql = sql;
    return out;
}

} // namespace

namespace {

// Enough runs that a common term has more hits than a page needs looking at, some of them in
// progress, deleted, edited, recorded or without an output; and notes between them.
void seedSearchedRuns(Library &library) {
    test::run(library.write([](SQLite::Database &db) {
        const QStringList tools{"translate", "dictation", "summarize"};
        for (int i = 0; i < 160; ++i) {
            const QUuid id = QUuid::createUuid();
            const QDateTime when = at(i);
            LibraryTask task{id, tools[i % 3], LibraryTask::Status::Completed, when, when, std::nullopt};
            if (i % 23 == 5)
                task.status = LibraryTask::Status::Active;
            if (i % 19 == 7)
                task.contentDeletedAt = when;
            task.insert(db);
            LibraryArtifact input;
            input.id = QUuid::createUuid();
            input.taskId = id;
            input.text = QString("input %1 %2 %3 %4")
                             .arg(i % 4 ? "common" : "plain", i % 2 ? "会議の件" : "", i % 7 ? "ab" : "",
                                  i % 50 == 3 ? "rare" : "");
            input.createdAt = when;
            input.insert(db);
            if (i % 11 == 0) {
                LibraryArtifact audio = input;
                audio.id = QUuid::createUuid();
                audio.kind = LibraryArtifact::Kind::Audio;
                audio.text.reset();
                audio.filePath = QString("Assets/%1/a.m4a").arg(i);
                audio.insert(db);
            }
            if (i % 13 == 0)
                continue; // no output, no attempt
            LibraryArtifact output = input;
            output.id = QUuid::createUuid();
            output.role = LibraryArtifact::Role::Output;
            output.attemptId = id;
            // Words the index finds beyond ASCII's case as LIKE does not: "CAFÉ" for "café",
            // "kelvin" written with the Kelvin sign (a text that is otherwise ASCII), and "strand"
            // with a long s beside Japanese.
            output.text = QString("output %1 %2 %3 %4 %5 %6")
                              .arg(i % 3 ? "common" : "other", i % 5 ? "xy" : "", i % 6 ? "AB" : "",
                                   i % 4 == 1   ? "CAFÉ"
                                   : i % 4 == 2 ? "café"
                                                : "",
                                   i % 8 == 3   ? QString(QChar(0x212A)) + "elvin"
                                   : i % 3 == 0 ? "Kelvin"
                                                : "",
                                   i % 8 == 5   ? "Strand 会議"
                                   : i % 4 == 2 ? QString(QChar(0x017F)) + "trand 会議"
                                                : "");
            output.createdAt = when.addMSecs(1);
            output.insert(db);
            attemptFinishedEvent(id, id, task.tool, 1, ActivityEvent::Outcome(i % 4), "{}", output.createdAt)
                .insert(db);
        }
        for (int i = 0; i < 8; ++i)
            LibraryNote{QUuid::createUuid(), QString("note %1 common ab").arg(i), at(i * 19), at(i * 19).addSecs(30)}
                .upsert(db);
    }));
}

} // namespace

TEST_F(LibraryTest, ListsPickTheSameRowsInTheSameOrderAsTheFullStatement) {
    auto library = openReady();
    seedSearchedRuns(*library);

    const QStringList queries{"",          "common", "rare",   "common rare",   "会議",    "ab",     "ab common",
                              "COMMON xy", "café",   "kelvin", "kelvin common", "Café ab", "strand", "nothing"};
    const std::vector<std::optional<int>> limits{std::nullopt, 1, 5};
    const std::vector<std::optional<QSet<QString>>> toolSets{std::nullopt, QSet<QString>{"translate", "summarize"}};
    QSet<QString> runsFirst;
    int fromHits = 0;
    for (const QString &query : queries)
        for (const auto &limit : limits)
            for (const auto &tools : toolSets)
                for (int sources : {int(Library::Tasks), Library::Tasks | Library::Notes}) {
                    SCOPED_TRACE(QString("%1, limit %2, %3 tools, sources %4")
                                     .arg(query, limit ? QString::number(*limit) : "none")
                                     .arg(tools ? tools->size() : -1)
                                     .arg(sources)
                                     .toStdString());
                    const auto terms = Library::searchTerms(query);
                    auto [entries, expected, ran] = test::run(library->read([&](SQLite::Database &db) {
                        QList<HistoryEntry::Statement> ran;
                        const QList<HistoryEntry> entries =
                            HistoryEntry::fetchAll(db, terms, sources, tools, limit, &ran);
                        const HistoryEntry::Statement reference = referenceStatement(terms, sources, tools, limit);
                        SQLite::Statement s(db, reference.sql.toStdString());
                        for (int i = 0; i < reference.arguments.size(); ++i)
                            bind::text(s, i + 1, reference.arguments[i]);
                        QList<HistoryEntry> expected;
                        while (s.executeStep())
                            expected.append(HistoryEntry::fromRow(s));
                        return std::make_tuple(entries, expected, ran);
                    }));
                    EXPECT_EQ(entries, expected);
                    if (ran.last().sql.contains("WHERE matchText IS NOT NULL"))
                        runsFirst.insert(query);
                    fromHits += ran.last().sql.contains("hit AS (");
                }
    // Both ways of finding a searched page were taken; runs were walked with long and short terms.
    EXPECT_TRUE(runsFirst.contains(QSet<QString>{"common", "ab", "ab common", "café", "kelvin", "strand"}));
    EXPECT_GT(fromHits, 0);
}

// A run's anchor bounds its place in the full list (exactly where that is cheap) and the window
// read around it is the part of the full list around it, whether the search is read from its
// hits or by walking the runs (a probe of one row). One test per probe, as each reads thousands
// of windows.
class LibraryWindowTest : public LibraryTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Probes, LibraryWindowTest, ::testing::Values(4000, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param > 1 ? std::string("FromTheHits") : std::string("WalkingTheRuns");
                         });

TEST_P(LibraryWindowTest, AWindowAroundARunIsThePartOfTheFullListAroundIt) {
    const int probeRows = GetParam();
    auto library = openReady();
    seedSearchedRuns(*library);
    const QList<QUuid> every = test::run(library->read([](SQLite::Database &db) {
        QList<QUuid> ids;
        // Every third run: listed and not, matching and not.
        SQLite::Statement s(db, "SELECT id FROM task WHERE rowid % 3 = 0");
        while (s.executeStep())
            ids.append(column::uuid(s, "id"));
        return ids;
    }));
    const QStringList queries{"", "common", "rare", "ab", "café", "kelvin", "kelvin common", "Café ab", "nothing"};
    const std::vector<std::optional<QSet<QString>>> toolSets{std::nullopt, QSet<QString>{"translate", "summarize"}};
    for (const QString &query : queries)
        for (const auto &tools : toolSets) {
            SCOPED_TRACE(QString("%1, %2 tools").arg(query).arg(tools ? tools->size() : -1).toStdString());
            const auto terms = Library::searchTerms(query);
            const auto [listed, anchors, windows] = test::run(library->read([&](SQLite::Database &db) {
                const QList<HistoryEntry> listed =
                    HistoryEntry::fetchAll(db, terms, Library::Tasks, tools, std::nullopt);
                QList<std::optional<HistoryEntry::Anchor>> anchors;
                QList<HistoryEntry::Window> windows;
                for (const QUuid &id : every) {
                    anchors.append(HistoryEntry::fetchAnchor(db, terms, tools, id, probeRows));
                    windows.append(anchors.last()
                                       ? HistoryEntry::fetchAround(db, terms, tools, *anchors.last(), 3, 7, probeRows)
                                       : HistoryEntry::Window{});
                }
                return std::make_tuple(listed, anchors, windows);
            }));
            QList<QUuid> ids;
            for (const HistoryEntry &entry : listed)
                ids.append(entry.id);
            for (qsizetype i = 0; i < every.size(); ++i) {
                const int at = int(ids.indexOf(every.at(i)));
                const std::optional<HistoryEntry::Anchor> &anchor = anchors.at(i);
                ASSERT_EQ(anchor.has_value(), at >= 0);
                if (!anchor)
                    continue;
                // Counted exactly without a search and from few hits, else bounded.
                if (!terms || probeRows > 1)
                    EXPECT_EQ(anchor->before, at);
                else
                    EXPECT_GE(anchor->before, at);
                const int before = std::min(at, 3);
                EXPECT_EQ(windows.at(i).before, before);
                EXPECT_EQ(windows.at(i).entries, listed.mid(at - before, 7));
            }
        }
}

TEST_F(LibraryTest, SupersededSearchEndsCancelledAndUnlogged) {
    auto library = openReady();
    seed(*library, {"translate", "apples and pears", "fruit", 1});
    CancellationSource superseded;
    superseded.cancel();
    LogCapture capture;
    EXPECT_THROW(test::run(library->historyEntries(Library::Tasks, std::nullopt, "apples", 20, superseded.token())),
                 CancelledError);
    EXPECT_TRUE(capture.messages("library").isEmpty());
    CancellationSource current;
    EXPECT_EQ(test::run(library->historyEntries(Library::Tasks, std::nullopt, "apples", 20, current.token())).size(),
              1);
}
