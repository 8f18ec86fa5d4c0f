/*
 * Follows a translation page through restarts, text handed over by other tools, quitting, a
 * Library that can't be opened and the preview states. A session keeps drafts and History only
 * after attach has given it a ready Library, so most tests attach first and then read the stored
 * rows back. flush stops a run in progress and writes the draft, which is why it comes before any
 * check of the stored draft. Runs that are to be interrupted use slow tokens and wait for the
 * first text, because a run without text leaves no task.
 */
#include "translatefixture.h"

#include "core/uuid.h"

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kJapanese = QStringLiteral("今日は晴れています。");

} // namespace

// MARK: - Drafts

TEST_F(TranslateTest, TheDraftComesBackAfterARestartWithItsTask) {
    attach();
    session().setTone(TranslateTone::Casual);
    translate(kJapanese);
    const QUuid task = *session().taskId();
    // The relaunch follows at once, without waiting for the edit delay, so the pending edit has to
    // reach both the draft and the task on the way out.
    session().editResult(QStringLiteral("Sunny today."));

    relaunch();
    TranslateSession &s = session();
    EXPECT_EQ(s.text(), kJapanese);
    EXPECT_EQ(s.result(), QStringLiteral("Sunny today."));
    EXPECT_EQ(s.tone(), TranslateTone::Casual);
    EXPECT_EQ(s.chosenSource(), std::nullopt);
    EXPECT_EQ(s.detected(), TranslateLanguage::Japanese);
    EXPECT_EQ(s.taskId(), task);
    // The restored text is the new starting point, so it doesn't count as edited although it came
    // from an edit.
    EXPECT_FALSE(s.isEdited());
    EXPECT_EQ(stored(task).output(), QStringLiteral("Sunny today."));

    // An edit of the restored result updates that task after the edit delay.
    s.editResult(QStringLiteral("Clear skies today."));
    ASSERT_TRUE(waitUntil([&] { return stored(task).output() == QStringLiteral("Clear skies today."); }));
}

// A translation the server cut short is still marked as such after a restart.
TEST_F(TranslateTest, ACutResultIsStillMarkedAfterARestart) {
    attach();
    // The server exits after two of the three tokens, so the reply has text but no proper end.
    write({{"tokens", QJsonArray{"It ", "is ", "sunny."}}, {"exitAfter", 2}});
    translate(kJapanese);
    ASSERT_TRUE(session().isCut());
    const QString cut = session().result();
    relaunch();
    EXPECT_EQ(session().result(), cut);
    EXPECT_TRUE(session().isCut());
}

TEST_F(TranslateTest, TheStoredDraftIsWhatThePageHolds) {
    attach();
    // The target leaves English first, so the chosen source doesn't meet an equal target on the
    // next line.
    session().setTarget(TranslateLanguage::Japanese);
    session().setChosenSource(TranslateLanguage::English);
    session().setText(QStringLiteral("draft text"));
    run(session().flush());
    const auto row = storedDraft();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->version, 1);
    // The whole object is compared, so an extra field fails the test as well. No translation has
    // run, so there is no task id in it.
    const QJsonObject json = QJsonDocument::fromJson(row->content.toUtf8()).object();
    EXPECT_EQ(
        json,
        (QJsonObject{
            {"source", "draft text"}, {"sourceMode", "en"}, {"target", "ja"}, {"tone", "natural"}, {"result", ""}}));

    // An empty page deletes it.
    session().clear();
    // Clearing changes only the page until the flush carries the deletion to the Library.
    run(session().flush());
    EXPECT_FALSE(storedDraft());
    relaunch();
    EXPECT_EQ(session().text(), QString());
}

TEST_F(TranslateTest, TextArrivingBeforeTheLibraryWinsOverTheStoredDraft) {
    attach();
    session().setText(QStringLiteral("old draft"));
    relaunch();
    ASSERT_EQ(session().text(), QStringLiteral("old draft"));
    run(session().flush());

    // The next launch: text is sent over before the Library opens.
    run(session().flush());
    // The new session has no Library yet, so the received text is in place before any draft can be
    // loaded.
    resetSession();
    run(session().receive(kJapanese, false));
    // The Library keeps its file to itself: the one before lets go of it first.
    library.reset();
    library = Library::open(Library::defaultRoot());
    // The stored row still holds "old draft" here. Attaching must not load it over text that is
    // already on the page.
    run(session().attach(library));
    EXPECT_EQ(session().text(), kJapanese);
    // This flush replaces the old row with the received text.
    run(session().flush());
    const auto row = storedDraft();
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->content.contains(kJapanese));
}

TEST_F(TranslateTest, ADamagedOrForeignDraftGivesAnEmptyPage) {
    struct Case {
        const char *name;
        QString content;
        qint64 version;
        bool logged;
    } cases[] = {
        {"not json", QStringLiteral("{oops"), 1, true},
        {"unknown target",
         QStringLiteral(R"({"source":"a","sourceMode":"auto","target":"fr","tone":"natural",)"
                        R"("result":""})"),
         1, true},
        {"other version",
         QStringLiteral(R"({"source":"a","sourceMode":"auto","target":"en","tone":"natural",)"
                        R"("result":""})"),
         2, false},
    };
    attach();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetSession();
        LibraryDraft row{QStringLiteral("translate"), c.version, c.content, QDateTime::currentDateTimeUtc()};
        run(library->write([row](SQLite::Database &db) { row.save(db); }));
        // Cleared after the row is written and before attach, so the lines found below come from
        // this load alone.
        log.clear();
        run(session().attach(library));
        EXPECT_EQ(session().text(), QString());
        EXPECT_EQ(session().target(), TranslateLanguage::English);
        const QStringList lines = log.messages("library");
        const bool logged = std::any_of(lines.begin(), lines.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("Draft load failed (translate): "));
        });
        EXPECT_EQ(logged, c.logged) << lines.join('\n').toStdString();
    }
}

// MARK: - Text from other tools

TEST_F(TranslateTest, ReceivingWhileStreamingRecordsThePartialRunThenTranslatesTheNewText) {
    attach();
    // Five tokens at 300 ms each take about 1.5 seconds, which leaves time to interrupt the run
    // after its first text.
    write({{"tokens", QJsonArray{"one ", "two ", "three ", "four ", "five"}}, {"tokenDelayMs", 300}});
    TranslateSession &s = session();
    // Chosen by hand so that the test can see receive put the source back to automatic.
    s.setChosenSource(TranslateLanguage::Japanese);
    s.setText(kJapanese);
    s.start();
    ASSERT_TRUE(waitUntil([&] { return !s.result().isEmpty(); }, std::chrono::seconds(30)));
    const QString english = QStringLiteral("Good morning.");
    // The spy starts after the first run has begun, so it counts two changes: the old run ending
    // and the new one starting.
    QSignalSpy running(&s, &TranslateSession::runningChanged);
    auto receiving = s.receive(english, true);
    run(std::move(receiving));
    // The old run ended (and was recorded) before the new text arrived; the new one runs.
    EXPECT_EQ(running.size(), 2);
    EXPECT_TRUE(s.isRunning());
    EXPECT_EQ(s.text(), english);
    EXPECT_EQ(s.result(), QString());
    EXPECT_EQ(s.chosenSource(), std::nullopt);
    EXPECT_EQ(s.detected(), TranslateLanguage::English);
    EXPECT_EQ(s.target(), TranslateLanguage::Japanese);
    const QList<QUuid> tasks = storedTasks();
    // Only the interrupted run is stored so far. The second is still streaming and adds its own
    // task when it ends, because its text is different.
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(stored(tasks.first()).outcome(), ActivityEvent::Outcome::Partial);
    EXPECT_EQ(stored(tasks.first()).artifact(LibraryArtifact::Role::Input)->text, kJapanese);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(storedTasks().size(), 2);
}

TEST_F(TranslateTest, ReceivingTooLongATextShowsItWithoutTranslating) {
    // One character over the limit of 5000. The request to translate at once is dropped, but the
    // text stays so that the user can shorten it.
    QString longText(5001, QLatin1Char('a'));
    run(session().receive(longText, true));
    EXPECT_EQ(session().text(), longText);
    EXPECT_FALSE(session().isRunning());
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(TranslateTest, QuittingWhileStreamingStopsAndRecordsTheRunBeforeTheServerStops) {
    attach();
    write({{"tokens", QJsonArray{"one ", "two ", "three ", "four ", "five"}}, {"tokenDelayMs", 300}});
    session().setText(kJapanese);
    session().start();
    ASSERT_TRUE(waitUntil([&] { return !session().result().isEmpty(); }, std::chrono::seconds(30)));
    run(session().flush());
    EXPECT_FALSE(session().isRunning());
    // The runtime lets go of the stopped request in a continuation of its own.
    EXPECT_TRUE(waitUntil([&] { return runtime->holds() == 0; }));
    // The runtime is told to quit only after the session has flushed, so the partial run is
    // recorded while the server is still there.
    run(runtime->prepareToQuit());
    const StoredRun stored = onlyRun();
    EXPECT_EQ(stored.outcome(), ActivityEvent::Outcome::Partial);
    EXPECT_EQ(stored.output(), session().result());
    const auto row = storedDraft();
    ASSERT_TRUE(row);
    // The draft carries the task id, which lets an edit after the next launch update the same
    // task.
    EXPECT_TRUE(row->content.contains(uuidString(*session().taskId())));
}

// MARK: - Without History

TEST_F(TranslateTest, AnUnavailableLibraryTranslatesWithoutSaving) {
    // A plain file sits where the Library's folder belongs, so opening it fails.
    writeFile(Library::defaultRoot(), "in the way");
    library = Library::open(Library::defaultRoot());
    ASSERT_FALSE(library->status().isReady());
    QSignalSpy note(&session(), &TranslateSession::saveNoteChanged);
    run(session().attach(library));
    EXPECT_TRUE(session().isHistoryUnavailable());
    EXPECT_EQ(session().saveNote(), QStringLiteral("History can't be opened, so translations aren't saved."));
    EXPECT_EQ(note.size(), 1);
    translate(kJapanese);
    EXPECT_EQ(session().result(), "Hello.");
    // The translation itself works, but with nowhere to record it there is no task.
    EXPECT_EQ(session().taskId(), std::nullopt);
    EXPECT_EQ(session().drafts(), nullptr);
    EXPECT_TRUE(log.contains("translate", QStringLiteral("Translate started: 10 chars, ja → en, tone natural")));
}

TEST_F(TranslateTest, PreviewStatesFillThePageAndKeepItAwayFromTheLibrary) {
    const QString japanese = TranslateFeature::previewSamples().text;
    const QString english = TranslateFeature::previewSamples().result;
    // The table below depends on these sizes: 157 characters of source, and a running state that
    // shows the first 150 units of the result.
    EXPECT_EQ(countCharacters(japanese), 157);
    EXPECT_EQ(countCharacters(english), 370);
    EXPECT_EQ(english.indexOf(u" come in"), 150);
    struct Case {
        const char *state;
        qint64 characters;
        QString result;
        bool running;
        bool edited;
        bool failed;
    } cases[] = {
        {"typing", 157, {}, false, false, false},
        {"missing", 157, {}, false, false, false},
        {"running", 157, english.left(english.indexOf(u" come in")), true, false, false},
        {"done", 157, english, false, false, false},
        {"edited", 157, english, false, true, false},
        {"failed", 157, {}, false, false, true},
        {"over", 5247, {}, false, false, false},
        {"somethingElse", 0, {}, false, false, false},
    };
    attach();
    // A real draft is stored first, so a preview that overwrote or deleted it would be caught
    // after the loop.
    session().setText(QStringLiteral("a draft"));
    run(session().flush());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        resetSession();
        // Set between dropping the old session and the first use of the new one, so that the new
        // one starts in this state.
        previewState = QString::fromLatin1(c.state);
        TranslateSession &s = session();
        EXPECT_EQ(s.textCharacters(), c.characters);
        EXPECT_EQ(s.result(), c.result);
        EXPECT_EQ(s.isRunning(), c.running);
        EXPECT_FALSE(s.isHolding());
        EXPECT_EQ(s.isEdited(), c.edited);
        EXPECT_EQ(s.isFailed(), c.failed);
        EXPECT_EQ(s.resultTone().has_value(), !c.result.isEmpty());
        if (c.characters > 0) {
            EXPECT_EQ(s.detected(), TranslateLanguage::Japanese);
        }
        EXPECT_EQ(s.canTranslate(), !c.running && c.characters > 0 && c.characters <= 5000);

        // Neither the stored draft nor History is touched.
        run(s.attach(library));
        EXPECT_EQ(s.drafts(), nullptr);
        EXPECT_EQ(s.history(), nullptr);
        EXPECT_FALSE(s.isHistoryUnavailable());
        // An unknown state gives an empty page, and attaching must not fill it with the stored
        // draft either.
        if (c.characters == 0) {
            EXPECT_EQ(s.text(), QString());
        }
        // Receiving text ends the running look at once: there is no run to wait for.
        run(s.receive(QStringLiteral("Hello"), false));
        EXPECT_FALSE(s.isRunning());
        EXPECT_EQ(s.text(), QStringLiteral("Hello"));
        // The page now holds "Hello", which a session tied to the Library would save here over the
        // stored draft.
        run(s.flush());
    }
    EXPECT_TRUE(storedDraft()->content.contains(QStringLiteral("a draft")));
    EXPECT_TRUE(storedTasks().isEmpty());
}
