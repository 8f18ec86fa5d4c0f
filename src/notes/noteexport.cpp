/*
 * Turns the notes into Markdown files in a chosen folder. exportAll takes a copy of the note list
 * and asks for the folder; the rest runs in the callback, where write drops the blank notes, has
 * fileNames settle a name for each of the others, and creates the files one after another. Names
 * come from fileStem, or from dateStem when the title leaves nothing usable. A failure travels as
 * an exception out of write to the callback, which words it for the alert through describe.
 */
#include "notes/noteexport.h"

#include "core/atomicfile.h"
#include "core/error.h"
#include "core/log.h"
#include "notes/noteexportprompts.h"
#include "notes/noteslog.h"
#include "notes/notesstore.h"
#include "notes/notesummary.h"
#include "text/characters.h"

#include <QCoreApplication>
#include <QDir>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <memory>

namespace velmora {

namespace {

// The grapheme clusters of the text.
QStringList graphemes(const QString &text) {
    QStringList out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaker(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator each UTF-16 unit stands for a cluster, so a title still gives a
    // stem.
    if (U_FAILURE(status) || !breaker) {
        for (const QChar c : text)
            out.append(QString(c));
        return out;
    }
    // The view aliases the text's own buffer instead of copying it, and the iterator refers to the
    // view, so both must stay unchanged until the loop ends.
    const icu::UnicodeString view(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    breaker->setText(view);
    int32_t start = breaker->first();
    for (int32_t end = breaker->next(); end != icu::BreakIterator::DONE; start = end, end = breaker->next())
        out.append(text.mid(start, end - start));
    return out;
}

bool hasControl(const QString &grapheme) {
    // One control character anywhere in the cluster is enough: CR LF is a single cluster and
    // counts too.
    for (const char32_t c : grapheme.toUcs4())
        if (u_charType(UChar32(c)) == U_CONTROL_CHAR)
            return true;
    return false;
}

bool isWhiteSpaceOrDot(const QString &grapheme) {
    if (grapheme == QStringLiteral("."))
        return true;
    const QList<uint> scalars = grapheme.toUcs4();
    // The first scalar decides, so a space carrying a combining mark counts as white space as
    // well.
    return !scalars.isEmpty() && u_isUWhiteSpace(UChar32(scalars.first()));
}

bool isSpace(char32_t c) {
    return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

// What went wrong, in the interface language where the system's own words would be English.
QString describe(const std::exception &error) {
    const auto *posix = dynamic_cast<const PosixError *>(&error);
    if (!posix)
        return QString::fromLocal8Bit(error.what());
    switch (posix->errnoValue()) {
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("Notes", "Velmora isn't allowed to save files in this folder.",
                                           "Export failed alert detail: no permission");
    case EROFS:
        return QCoreApplication::translate("Notes", "This folder can't be written to.",
                                           "Export failed alert detail: read-only disk");
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("Notes", "The disk is full.", "Export failed alert detail: disk full");
    case EEXIST:
        return QCoreApplication::translate("Notes", "A file with the same name appeared in the folder.",
                                           "Export failed alert detail: the file name was taken meanwhile");
    case ENOENT:
        return QCoreApplication::translate("Notes", "The folder is no longer there.",
                                           "Export failed alert detail: the folder is gone");
    // Codes without a wording of their own keep the message the error carries.
    default: return posix->message();
    }
}

} // namespace

QString NoteExport::menuTitle() {
    return QCoreApplication::translate("Notes", "Export All Notes…", "File menu item");
}

bool NoteExport::canExport(const NotesStore &store) {
    if (!store.state().isReady())
        return false;
    // Uses the same blank test as write, so for an unchanged list a true here means at least one
    // file to write.
    for (const LibraryNote &note : store.notes())
        if (!NoteSummary::isBlank(note.text))
            return true;
    return false;
}

QString NoteExport::fileStem(const QString &title) {
    QStringList parts = graphemes(title);
    // Unfit clusters become dashes before the leading ones are skipped, so a dash made here stays:
    // "/a: b" gives "-a- b", while "..a" gives "a".
    for (QString &part : parts)
        if (part == QStringLiteral("/") || part == QStringLiteral(":") || part == QStringLiteral("\\") ||
            hasControl(part))
            part = QStringLiteral("-");
    qsizetype first = 0;
    while (first < parts.size() && isWhiteSpaceOrDot(parts.at(first)))
        ++first;
    QString stem;
    qsizetype bytes = 0;
    // Adds whole clusters until either limit is met, so none is cut in two. Sixty emoji of 4 bytes
    // come to exactly 240 bytes and fit; of family emoji of 25 bytes only nine do (225), as a
    // tenth would make 250.
    for (qsizetype i = first; i < parts.size() && i - first < kStemCharacters; ++i) {
        const qsizetype size = parts.at(i).toUtf8().size();
        if (bytes + size > kStemBytes)
            break;
        bytes += size;
        stem += parts.at(i);
    }
    // Trimming comes last because the cut above can fall right after a space.
    return trimmedBy(stem, isSpace);
}

QString NoteExport::dateStem(const QDateTime &date, const QTimeZone &timeZone) {
    const QDateTime local = date.toTimeZone(timeZone);
    const QDate day = local.date();
    const QTime time = local.time();
    // Zero-padded fields from year to minute make these names sort by time. The dot between hour
    // and minute avoids the colon, which fileStem replaces in titles too.
    return QStringLiteral("%1-%2-%3 %4.%5")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QStringList NoteExport::fileNames(const QList<LibraryNote> &notes, const QSet<QString> &existing,
                                  const QTimeZone &timeZone) {
    QSet<QString> used;
    // Names are compared in lower case: with "plan.md" in the folder, a note titled "Plan" becomes
    // "Plan 2.md".
    for (const QString &name : existing)
        used.insert(name.toLower());
    QStringList names;
    for (const LibraryNote &note : notes) {
        const QStringList leading = NoteSummary::leadingLines(note.text, 1);
        QString stem = leading.isEmpty() ? QString() : fileStem(leading.first());
        if (stem.isEmpty())
            stem = dateStem(note.updatedAt, timeZone);
        QString name = stem + QStringLiteral(".md");
        // Each candidate is checked again, as a numbered name can be taken too: two notes titled
        // "Plan" give "Plan.md" and "Plan 2.md", and a later one titled "Plan 2" becomes "Plan 2
        // 2.md".
        for (int n = 2; used.contains(name.toLower()); ++n)
            name = stem + QLatin1Char(' ') + QString::number(n) + QStringLiteral(".md");
        used.insert(name.toLower());
        names.append(name);
    }
    return names;
}

qint64 NoteExport::write(const QList<LibraryNote> &notes, const QString &folder) {
    QList<LibraryNote> kept;
    for (const LibraryNote &note : notes)
        if (!NoteSummary::isBlank(note.text))
            kept.append(note);
    // A folder that cannot be listed counts as empty; a clash then fails its write.
    const QStringList listed = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const QSet<QString> existing(listed.begin(), listed.end());
    // Names and notes are paired by index below, so this must get the filtered list.
    const QStringList names = fileNames(kept, existing, QTimeZone::systemTimeZone());
    for (qsizetype i = 0; i < kept.size(); ++i)
        AtomicFile::create(QDir(folder).filePath(names.at(i)), kept.at(i).text.toUtf8());
    return kept.size();
}

void NoteExport::exportAll(const NotesStore &store, NoteExportPrompts &prompts) {
    const QList<LibraryNote> &notes = store.notes();
    // The callback's capture copies the list the reference stands for, so changes made to the
    // store while the chooser is open do not reach the export. The prompts are held by plain
    // pointer and must outlive the callback.
    NoteExportPrompts *shown = &prompts;
    prompts.askFolder(
        QCoreApplication::translate("Notes", "Export", "Export folder panel button"),
        QCoreApplication::translate("Notes",
                                    "Each note is saved as a Markdown file. Files already in the folder stay as "
                                    "they are.",
                                    "Export folder panel message"),
        [notes, shown](std::optional<QString> folder) {
            if (!folder)
                return;
            try {
                const qint64 count = write(notes, *folder);
                Log::notes().notice("Exported %{public}ld", {count});
                shown->showDone(QCoreApplication::translate(
                    "Notes", "Exported %n notes", "Export finished alert; placeholder is the note count", int(count)));
            } catch (const std::exception &error) {
                Log::notes().error("Export failed: %{public}s", {Log::errorCode(error)});
                shown->showFailure(
                    QCoreApplication::translate("Notes", "Couldn't export all notes", "Export failed alert title"),
                    describe(error));
            }
        });
}

} // namespace velmora
