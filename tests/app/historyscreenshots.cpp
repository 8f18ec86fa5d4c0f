// Not a test: renders the History page as the program assembles it (the newest run with its
// recording's player, a long run's texts with and without a search, a tool filter and its popover, a search that finds
// nothing, and a Library that can only be read (with or without its newest changes), is damaged (with or without a log
// beside it) or another program has open), at the standard and the largest text size, in English and Japanese, as PNG
// files for a person to look at.
//   history_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/fakeappplatform.h"
#include "app/screenshotwindow.h"
#include "core/paths.h"
#include "history/historyfeed.h"
#include "history/historylist.h"
#include "library/library.h"
#include "library/records.h"
#include "library/seededrun.h"
#include "platform/audiobackendloader.h"
#include "platform/audioplayback.h"
#include "speech/recordingaudioarchive.h"
#include "support/readonlyfolder.h"
#include "support/testsupport.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace velmora;

namespace {

void save(QWidget *widget, const QString &path) {
    test::settleFor(700);
    test::saveShot(widget->grab(), path);
}

// A recording as the archive keeps it: a few seconds of a quiet tone.
void writeRecording(const QString &path) {
    QByteArray samples(qsizetype(3.5 * RecordingAudioArchive::kSampleRate) * 4, 0);
    auto *f = reinterpret_cast<float *>(samples.data());
    for (qsizetype i = 0; i < samples.size() / 4; ++i)
        f[i] = 0.1f * float(std::sin(double(i) * 0.05));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString staged = path + QStringLiteral(".f32");
    QFile file(staged);
    if (file.open(QIODevice::WriteOnly))
        file.write(samples);
    file.close();
    RecordingAudioArchive::convert(staged, path);
    QFile::remove(staged);
}

void seedHistory(Library &library) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    writeRecording(library.root() + QStringLiteral("/Assets/sample/recording.m4a"));
    struct Run {
        const char *tool;
        const char *output;
        int minutesAgo;
        const char *audio = nullptr;
        ActivityEvent::Outcome outcome = ActivityEvent::Outcome::Completed;
        const char *measurements = nullptr;
    };
    const Run runs[] = {
        {"dictation", "Book the Tokyo meeting room for Thursday and send the agenda to everyone.", 3,
         "Assets/sample/recording.m4a"},
        // Voice Compose runs without text: the writing failed after the transcript, and the
        // transcription failed.
        {"voiceCompose", nullptr, 10, "Assets/sample/recording.m4a", ActivityEvent::Outcome::Failed,
         R"({"audioSeconds":6.4,"cleanup":"skipped","format":"email","spokenLanguage":"en","transcribeMs":812})"},
        {"voiceCompose", nullptr, 20, "Assets/sample/recording.m4a", ActivityEvent::Outcome::Failed,
         R"({"audioSeconds":3.2,"format":"email","spokenLanguage":"en"})"},
        {"translate", "Thank you for the quick reply. I will send the revised schedule by tomorrow morning.", 40},
        {"summarize",
         "- The office moves to the 8th floor on 15 November.\n- Pack personal items by 17:00 on the 14th.", 60 * 2},
        {"translate", "東京での会議の資料を共有します。ご確認のほど、よろしくお願いいたします。", 60 * 5},
        {"dictation", "明日の打ち合わせは十時からです。", 60 * 26},
        {"translate", "The Tokyo meeting moved to Friday.\nPlease update your calendars.", 60 * 24 * 3},
        {"translate", "Please find the minutes attached.", 60 * 24 * 40},
    };
    QCoro::waitFor(library.write([&](SQLite::Database &db) {
        for (const Run &run : runs) {
            test::SeededRun seeded;
            seeded.tool = QString::fromLatin1(run.tool);
            seeded.at = now.addSecs(-60 * run.minutesAgo);
            if (run.output)
                seeded.output = QString::fromUtf8(run.output);
            seeded.outcome = run.outcome;
            if (run.measurements)
                seeded.measurements = QString::fromLatin1(run.measurements);
            if (run.audio)
                seeded.audio = QString::fromLatin1(run.audio);
            seeded.insert(db);
        }
    }));
}

// A Translate of a long document, two days old: an English original of a dozen paragraphs (one of
// them very long) and its Japanese translation, each longer than a label shows.
QUuid seedLongRun(Library &library) {
    const QString sentence =
        QStringLiteral("The committee reviewed the quarterly figures, agreed on the schedule for the new office and "
                       "asked each team to send its plan before the end of the month. ");
    const QString japanese = QStringLiteral("委員会は四半期の数字を確認し、新しい事務所の予定について合意しました。"
                                            "各チームには月末までに計画を送るよう求めました。");
    QString input;
    QString output;
    for (int paragraph = 0; paragraph < 12; ++paragraph) {
        const int sentences = paragraph == 3 ? 120 : 4;
        for (int i = 0; i < sentences; ++i) {
            input += sentence;
            output += japanese;
        }
        input += QStringLiteral("\n\n");
        output += QStringLiteral("\n\n");
    }
    return test::seedRun(library, {.tool = QStringLiteral("translate"),
                                   .at = QDateTime::currentDateTimeUtc().addDays(-2),
                                   .input = input.trimmed(),
                                   .output = output.trimmed(),
                                   .outcome = ActivityEvent::Outcome::Completed});
}

// Notes for the pages of a Library that can only be read: a few, then many long ones (so that
// garbage over one page of the file leaves the others readable).
void seedNotes(Library &library) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QCoro::waitFor(library.write([&](SQLite::Database &db) {
        const char *const texts[] = {"# Trip to Kyoto\nBook the ryokan and the night train.",
                                     "# 京都への旅\n旅館と夜行列車を予約する。", "Groceries\n- milk\n- eggs"};
        for (int i = 0; i < 3; ++i)
            LibraryNote{QUuid::createUuid(), QString::fromUtf8(texts[i]), now.addDays(-30), now.addSecs(-600 * i)}
                .upsert(db);
        for (int i = 0; i < 40; ++i)
            LibraryNote{QUuid::createUuid(), QStringLiteral("Filler %1\n").arg(i) + QString(600, u'x'),
                        now.addDays(-90), now.addDays(-60)}
                .upsert(db);
    }));
}

// The History and Notes pages of the Library at options.libraryRoot, as the program shows them.
void shootReadablePages(Defaults &defaults, const AppServices::Options &options, const QString &out,
                        const QString &state) {
    test::ScreenshotWindow shots(defaults, options);
    AppServices &services = shots.services;
    while (!services.isLibraryHandedOff())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    AppNavigation &navigation = services.navigation();
    shots.eachLanguageAndSize([&](const QString &at, TextSize size) {
        shots.window.resize(size == TextSize::Largest ? QSize(1440, MainWindow::kDefaultSize.height())
                                                      : MainWindow::kDefaultSize);
        navigation.open(WorkspacePage::history());
        save(&shots.window, out + QStringLiteral("/history-") + state + QLatin1Char('-') + at + QStringLiteral(".png"));
        navigation.open(WorkspacePage::notes());
        save(&shots.window, out + QStringLiteral("/notes-") + state + QLatin1Char('-') + at + QStringLiteral(".png"));
        navigation.open(WorkspacePage::home());
    });
}

} // namespace

int main(int argc, char **argv) {
    test::ScreenshotProgram program(argc, argv);
    const QString &out = program.out;
    Defaults defaults{QString()};
    AppServices::Options options;
    {
        options.libraryRoot = program.scratch.path();
        options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        AppPlatform platform = fakeAppPlatform();
        // The real player, so the recording shows its length; nothing is played.
        platform.audioPlayback = [audio = std::make_shared<AudioBackendLoader>(Paths::helpersFolder())] {
            return std::make_unique<FfmpegAudioPlayback>(audio);
        };
        test::ScreenshotWindow shots(defaults, options, std::move(platform));
        AppServices &services = shots.services;
        AppNavigation &navigation = services.navigation();
        while (!services.isLibraryHandedOff())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        seedHistory(*services.library());
        const QUuid longRun = seedLongRun(*services.library());
        services.history().historyWritten();

        shots.eachLanguageAndSize([&](const QString &at, TextSize size) {
            shots.window.resize(size == TextSize::Largest ? QSize(1440, MainWindow::kDefaultSize.height())
                                                          : MainWindow::kDefaultSize);
            navigation.setHistoryQuery({});
            navigation.setHistoryTools({});
            navigation.open(WorkspacePage::history());
            save(&shots.window, out + QStringLiteral("/history-") + at + QStringLiteral(".png"));
            navigation.setHistoryQuery(QStringLiteral("tokyo"));
            save(&shots.window, out + QStringLiteral("/history-search-") + at + QStringLiteral(".png"));
            navigation.setHistoryQuery({});
            navigation.setHistoryTools({WorkspaceTool::Translate});
            save(&shots.window, out + QStringLiteral("/history-filter-") + at + QStringLiteral(".png"));
            if (auto *list = shots.window.findChild<HistoryList *>()) {
                list->openFilter();
                save(list->filterPopup(),
                     out + QStringLiteral("/history-filter-popover-") + at + QStringLiteral(".png"));
                list->filterPopup()->close();
            }
            navigation.setHistoryQuery(QStringLiteral("zebra"));
            save(&shots.window, out + QStringLiteral("/history-empty-") + at + QStringLiteral(".png"));
            navigation.setHistoryQuery({});
            navigation.setHistoryTools({});
            // A long run's texts, each scrolling inside the panel, then with a search marked.
            navigation.setHistorySelection(longRun);
            save(&shots.window, out + QStringLiteral("/history-long-") + at + QStringLiteral(".png"));
            navigation.setHistoryQuery(QStringLiteral("schedule"));
            navigation.setHistorySelection(longRun);
            save(&shots.window, out + QStringLiteral("/history-long-search-") + at + QStringLiteral(".png"));
            navigation.setHistoryQuery({});
            navigation.setHistorySelection(std::nullopt);
            navigation.open(WorkspacePage::home());
        });
    }
    // A Library of runs and notes with its folder taking no writes, then one with garbage over
    // some notes.
    const auto readable = [](const QString &root) {
        const std::shared_ptr<Library> made = Library::open(root);
        seedHistory(*made);
        seedNotes(*made);
    };
    QTemporaryDir locked;
    readable(locked.path());
    {
        test::ReadOnlyFolder readOnly(locked.path());
        options.libraryRoot = locked.path();
        shootReadablePages(defaults, options, out, QStringLiteral("readonly"));
    }
    QTemporaryDir damaged;
    readable(damaged.path());
    test::damagePagesHolding(damaged.path() + QStringLiteral("/Library.sqlite"), "Filler 20\n");
    options.libraryRoot = damaged.path();
    shootReadablePages(defaults, options, out, QStringLiteral("damaged"));
    // A Library as a launch that ended unexpectedly leaves it, its newest writes still in the log:
    // its folder turned read-only with no temporary folder to copy it into, then damaged.
    const auto crashed = [&readable](const QString &root) {
        readable(root + QStringLiteral("/open"));
        const std::shared_ptr<Library> made = Library::open(root + QStringLiteral("/open"));
        QCoro::waitFor(made->write([](SQLite::Database &db) {
            LibraryNote{QUuid::createUuid(), QStringLiteral("Written just before the crash"),
                        QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc()}
                .upsert(db);
        }));
        for (const QString &name : {QStringLiteral("Library.sqlite"), QStringLiteral("Library.sqlite-wal")})
            QFile::copy(root + QStringLiteral("/open/") + name, root + QLatin1Char('/') + name);
    };
    QTemporaryDir uncopied;
    crashed(uncopied.path());
    {
        QTemporaryDir temp;
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        test::ReadOnlyFolder noCopy(temp.path());
        test::ReadOnlyFolder readOnly(uncopied.path());
        options.libraryRoot = uncopied.path();
        shootReadablePages(defaults, options, out, QStringLiteral("readonly-nocopy"));
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
    }
    QTemporaryDir damagedLogged;
    crashed(damagedLogged.path());
    test::damagePagesHolding(damagedLogged.path() + QStringLiteral("/Library.sqlite"), "Filler 20\n");
    options.libraryRoot = damagedLogged.path();
    shootReadablePages(defaults, options, out, QStringLiteral("damaged-log"));
    // A Library another program has open, in the locking mode another copy of Velmora uses.
    QTemporaryDir held;
    readable(held.path());
    {
        SQLite::Database holder((held.path() + QStringLiteral("/Library.sqlite")).toStdString(),
                                SQLite::OPEN_READWRITE);
        holder.exec("PRAGMA locking_mode = EXCLUSIVE");
        holder.execAndGet("SELECT count(*) FROM note");
        options.libraryRoot = held.path();
        options.libraryBusyWait = std::chrono::milliseconds(100);
        shootReadablePages(defaults, options, out, QStringLiteral("inuse"));
    }
    return 0;
}
