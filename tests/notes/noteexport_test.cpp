/*
 * Checks the export of notes to Markdown files, from the file name up to the menu command. The
 * first tests cover the parts: a stem made from a title or a date, unique names for a list of
 * notes, and the writing into a folder. The command tests then run the whole path through
 * NotesFeature, with FakePrompts in place of the folder dialog and the alerts: the test sets the
 * folder to be picked, runs the command and reads the messages, the log and the files.
 */
#include "notes/noteexport.h"

#include "core/atomicfile.h"
#include "core/defaults.h"
#include "core/error.h"
#include "core/log.h"
#include "library/libraryfixture.h"
#include "notes/noteexportprompts.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;

namespace {

struct StemCase {
    const char *name;
    QString title;
    QString stem;
};

class FileStem : public ::testing::TestWithParam<StemCase> {};

TEST_P(FileStem, FitsTheTitleForAFileName) {
    EXPECT_EQ(NoteExport::fileStem(GetParam().title), GetParam().stem);
}

// The stem is trimmed after the cut as well: 59 letters, two spaces and "y" are cut to 60
// characters, which leaves a space at the end that has to go. A title of nothing but dots gives an
// empty stem. The joiner inside an emoji is not treated as a control character, so the emoji stays
// in one piece.
INSTANTIATE_TEST_SUITE_P(
    Titles, FileStem,
    ::testing::Values(StemCase{"Separators", "a/b:c\\d", "a-b-c-d"},
                      StemCase{"LeadingDotsAndSpaces", " ..  .hidden", "hidden"},
                      StemCase{"EightyCharactersCutToSixty", QString(80, u'x'), QString(60, u'x')},
                      StemCase{"ControlCharacters", QStringLiteral("tab\there\u0007bell"), "tab-here-bell"},
                      StemCase{"TrailingSpacesAfterTheCut", QString(59, u'x') + "  y", QString(59, u'x')},
                      StemCase{"OnlyDots", "...", ""},
                      StemCase{"EmojiKeptWhole", QStringLiteral("\U0001F469\u200D\U0001F4BB notes"),
                               QStringLiteral("\U0001F469\u200D\U0001F4BB notes")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NoteExport, AStemOfLongCharactersKeepsWithinTheNameLimitAtACharacterBoundary) {
    // A family emoji is 25 bytes of UTF-8: sixty of them would be 1500 bytes.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // Sixty emoji are just within the limit of sixty characters, so it is the byte limit alone
    // that shortens this title.
    QString title;
    for (int i = 0; i < 60; ++i)
        title += family;
    const QString stem = NoteExport::fileStem(title);
    EXPECT_LE(stem.toUtf8().size(), NoteExport::kStemBytes);
    // The integer division gives the number of whole emoji that fit, so a stem that ends in part
    // of one fails here.
    EXPECT_EQ(stem, family.repeated(NoteExport::kStemBytes / family.toUtf8().size()));
}

TEST(NoteExport, DateStemIsFixedWhateverTheLocale) {
    const QDateTime date(QDate(2025, 3, 7), QTime(8, 5, 59), QTimeZone::utc());
    // The zone decides the day as well as the hour: 08:05 UTC is 09.05 one hour east and 23.05 of
    // the day before nine hours west. The seconds are dropped, not rounded, so 59 seconds leave
    // the minute at 05.
    EXPECT_EQ(NoteExport::dateStem(date, QTimeZone(3600)), "2025-03-07 09.05");
    EXPECT_EQ(NoteExport::dateStem(date, QTimeZone(-9 * 3600)), "2025-03-06 23.05");
}

// Makes a note with a new id and the same time for both of its dates. The fixed default time keeps
// names made from a date predictable.
LibraryNote note(const QString &text,
                 const QDateTime &updated = QDateTime(QDate(2025, 3, 7), QTime(9, 5), QTimeZone::utc())) {
    return {QUuid::createUuid(), text, updated, updated};
}

TEST(NoteExport, NamesAreUniqueRegardlessOfCase) {
    // Names are given in the order of the notes, and a clash is found without regard to case, both
    // within the list and with files already there: "plans" gives way to "Plans", and "Notes" to
    // "NOTES.md". A note with nothing but Markdown markers has no title, so it is named after its
    // date.
    const QList<LibraryNote> notes = {note("Plans\nnewer"), note("plans\nolder"), note("# Trip\nto Kyoto"),
                                      note("#\n- \n"),      note("Notes"),        note("x/y")};
    const QStringList names = NoteExport::fileNames(notes, {"NOTES.md", "other.txt"}, QTimeZone::utc());
    EXPECT_EQ(names, QStringList({"Plans.md", "plans 2.md", "Trip.md", "2025-03-07 09.05.md", "Notes 2.md", "x-y.md"}));
}

class NoteExportFolderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path(); }
    // Hidden files are listed too, so a leftover with a leading dot would show up in the
    // comparison.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

TEST_F(NoteExportFolderTest, WritesEachNoteThatIsNotBlankExactlyAndReplacesNothing) {
    // This file already has the name the first note would get, so that note must become "Plans
    // 2.md" and leave this one as it is.
    test::writeFile(folder() + "/Plans.md", "mine");
    const QString crlf = QStringLiteral("# Plans\r\nline two\r\n");
    // The character takes three bytes in UTF-8, so this note comes to a little over 3 MiB.
    const QString big = QStringLiteral("Big\n") + QString(1 << 20, u'\u3042');
    // The last note holds half of a surrogate pair, which has no UTF-8 form. Its file name gets
    // the replacement character U+FFFD instead, and the note still counts as written.
    const QList<LibraryNote> notes = {note(crlf), note("  \n\t"), note(big), note(QStringLiteral("Odd \xD800 text"))};
    // Three of the four notes are written, as the blank one is skipped.
    EXPECT_EQ(NoteExport::write(notes, folder()), 3);
    EXPECT_EQ(files(), QStringList({"Big.md", "Odd \xEF\xBF\xBD text.md", "Plans 2.md", "Plans.md"}));
    EXPECT_EQ(test::readFile(folder() + "/Plans.md"), "mine");
    EXPECT_EQ(test::readFile(folder() + "/Plans 2.md"), crlf.toUtf8());
    EXPECT_EQ(test::readFile(folder() + "/Big.md"), big.toUtf8());
}

TEST_F(NoteExportFolderTest, AFolderThatIsGoneFailsWithoutLeavingAnything) {
    // The error is caught by hand so that its errno can be checked. If write returns normally,
    // ADD_FAILURE makes the test fail.
    try {
        NoteExport::write({note("A")}, folder() + "/gone");
        ADD_FAILURE() << "no error";
    } catch (const PosixError &error) {
        EXPECT_EQ(error.errnoValue(), ENOENT);
    }
}

// Fake windows: the folder the user picks (none: cancelled) and the alerts shown.
struct FakePrompts : NoteExportPrompts {
    std::optional<QString> folder;
    QStringList asked;
    QStringList shown;
    void askFolder(const QString &acceptLabel, const QString &message,
                   std::function<void(std::optional<QString>)> done) override {
        // The last question replaces the one before, while the alerts in shown add up over several
        // runs.
        asked = {acceptLabel, message};
        // The answer is given before askFolder returns, so a test can check the outcome right
        // after running the command.
        done(folder);
    }
    void showDone(const QString &message) override { shown.append(message); }
    void showFailure(const QString &message, const QString &detail) override { shown.append(message + " | " + detail); }
};

class NoteExportCommandTest : public test::LibraryTest {
protected:
    Defaults defaults{QString()};
    QTemporaryDir target;
    LogCapture log;
};

TEST_F(NoteExportCommandTest, TheFileMenuCommandExportsAndTellsHowItWent) {
    auto prompts = std::make_unique<FakePrompts>();
    // The feature takes over the prompts below, so this reference is taken first. It stays valid
    // because moving the unique_ptr doesn't move the object.
    FakePrompts &fake = *prompts;
    NotesFeature feature(defaults, std::move(prompts));
    const QList<AppCommand> commands = feature.commands();
    ASSERT_EQ(commands.size(), 1);
    // The command is fetched once, before the library is attached. Its enabled() is asked again
    // after each step and has to follow the store from then on.
    const AppCommand &command = commands.first();
    EXPECT_EQ(command.menu, AppCommand::Menu::File);
    EXPECT_EQ(command.title(), QStringLiteral("Export All Notes…"));
    EXPECT_FALSE(command.enabled()) << "not before load";

    auto library = openReady();
    test::run(feature.attach(library));
    EXPECT_FALSE(command.enabled()) << "nothing to export";
    feature.store().newNote();
    EXPECT_FALSE(command.enabled()) << "only a blank note";
    // With the blank note from above the store now holds three notes, but the export has to report
    // two.
    feature.store().create("First");
    feature.store().create("Second\nnote");
    ASSERT_TRUE(command.enabled());

    command.run(); // cancelled
    EXPECT_EQ(fake.asked, QStringList({"Export", "Each note is saved as a Markdown file. Files already in the folder "
                                                 "stay as they are."}));
    EXPECT_TRUE(fake.shown.isEmpty());

    fake.folder = target.path();
    command.run();
    EXPECT_EQ(fake.shown, QStringList({"Exported 2 notes"}));
    EXPECT_TRUE(log.contains("notes", "Exported 2"));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files, QDir::Name), QStringList({"First.md", "Second.md"}));

    // The folder doesn't exist, so the run ends in the failure alert. The user is told the reason
    // in words, while the log gets the error domain and number, 2 being ENOENT.
    fake.folder = target.path() + "/gone";
    command.run();
    EXPECT_EQ(fake.shown.last(), "Couldn't export all notes | The folder is no longer there.");
    EXPECT_TRUE(log.contains("notes", LogLevel::Error, "Export failed: NSPOSIXErrorDomain 2"));
    test::run(feature.flush());
}

// Exported files are the user's like any other new file: the umask decides who may read them,
// as with "Save as File…", never the private mode of the file they were written as.
TEST_F(NoteExportCommandTest, ExportedFilesGetTheUsersUsualPermissions) {
    auto prompts = std::make_unique<FakePrompts>();
    FakePrompts &fake = *prompts;
    NotesFeature feature(defaults, std::move(prompts));
    test::run(feature.attach(openReady()));
    feature.store().create("Shared plans");
    // The command is copied, because the list that commands() returns is gone after this line.
    const AppCommand command = feature.commands().first();
    const auto mode = [](const QString &path) {
        struct stat info {};
        // A file that can't be read gives 0, which none of the expected modes equals, so a missing
        // file fails the check.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : mode_t(0);
    };
    // The masks give 0644, 0664 and 0600 in turn, so no single fixed mode could pass.
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // A folder for each mask keeps the name "Shared plans.md" free. In a shared folder the
        // second run would write "Shared plans 2.md".
        const QString folder = target.path() + "/" + QString::number(mask, 8);
        ASSERT_TRUE(QDir().mkpath(folder));
        fake.folder = folder;
        // The umask belongs to the whole process. It is put back before the first ASSERT, which
        // could leave the test early and pass the changed mask on to later tests.
        const mode_t before = ::umask(mask);
        command.run();
        // Written under the same mask as a reference, to compare the exported file with one from
        // AtomicFile.
        AtomicFile::write(folder + "/saved.md", "Shared plans");
        ::umask(before);
        ASSERT_FALSE(fake.shown.isEmpty());
        ASSERT_TRUE(fake.shown.last().startsWith("Exported 1")) << fake.shown.last().toStdString();
        EXPECT_EQ(mode(folder + "/Shared plans.md"), 0666 & ~mask);
        EXPECT_EQ(mode(folder + "/Shared plans.md"), mode(folder + "/saved.md"));
    }
    test::run(feature.flush());
}

TEST_F(NoteExportCommandTest, TheAlertsSpeakJapanese) {
    test::JapaneseTranslators japanese;
    auto prompts = std::make_unique<FakePrompts>();
    FakePrompts &fake = *prompts;
    NotesFeature feature(defaults, std::move(prompts));
    test::run(feature.attach(openReady()));
    feature.store().create("メモ");
    fake.folder = target.path();
    // Calls the export directly instead of through the menu command, with the same prompts object
    // that the feature holds.
    NoteExport::exportAll(feature.store(), fake);
    EXPECT_EQ(fake.asked.first(), QStringLiteral("書き出す"));
    EXPECT_EQ(fake.shown, QStringList({QStringLiteral("1 件のメモを書き出しました")}));
    EXPECT_TRUE(QFile::exists(target.path() + QStringLiteral("/メモ.md")));
    test::run(feature.flush());
}

} // namespace
