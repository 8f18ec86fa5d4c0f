/*
 * Turns the Library's refusals into a cause and the cause into the sentence a page shows. The two
 * of() functions decide which refusal counts: one that lasts for the run comes before a failed
 * write, and a page's own failed write comes before the Library's last one. The text functions
 * then word the cause for the place it appears in: under text being written, under Home's box, or
 * in the quit question. Where writing is refused they look at the folder again while building the
 * sentence, so the same SaveFailure can name files at one time and the folder at another.
 */
#include "workspace/savefailure.h"

#include "library/library.h"
#include "library/libraryfile.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

// The folder is kept with native separators for display, so it is turned back into Qt's form
// before the files are looked up. On Windows "C:\Data" is looked up as "C:/Data".
QString SaveFailure::refusingFiles(const QString &folder) {
    return LibraryFile::refusingFiles(QDir::fromNativeSeparators(folder)).join(QStringLiteral(", "));
}

std::optional<SaveFailure> SaveFailure::of(const Library &library) {
    const QString folder = QDir::toNativeSeparators(library.root());
    // The status is asked before the last write: a reason here holds for the whole run, and a
    // cause taken from the last write could wrongly promise that saving may come back.
    if (const std::optional<Library::UnavailableReason> refused = library.status().reason()) {
        switch (*refused) {
        case Library::UnavailableReason::Damaged: return SaveFailure{Cause::Damaged, folder};
        // The same reason gives two causes. As the Library's status it becomes ReadOnly, which
        // cannot recover; as the result of a write, below, it becomes NotWritable, which can.
        case Library::UnavailableReason::NotWritable: return SaveFailure{Cause::ReadOnly, folder};
        default: return SaveFailure{Cause::Unavailable, folder};
        }
    }
    // No failed write is treated like the reason Other, and both end in none. Just the two reasons
    // that may pass become a cause here.
    switch (library.writeFailure().value_or(Library::UnavailableReason::Other)) {
    case Library::UnavailableReason::DiskFull: return SaveFailure{Cause::DiskFull, folder};
    case Library::UnavailableReason::NotWritable: return SaveFailure{Cause::NotWritable, folder};
    default: return std::nullopt;
    }
}

std::optional<SaveFailure> SaveFailure::of(const Library &library, std::optional<Library::UnavailableReason> refused) {
    std::optional<SaveFailure> now = of(library);
    // A cause that lasts for the run is returned before the page's own refusal is looked at. With
    // a damaged Library and a page refused for a full disk, the result is Damaged, so the page
    // does not ask the user to free up space in vain.
    if (now && !now->mayRecover())
        return now;
    const QString folder = QDir::toNativeSeparators(library.root());
    // The page's own refusal replaces what the Library reports. If the Library's last write went
    // through and the page was refused with DiskFull, the result is DiskFull although the Library
    // alone gives none. Without a refusal of its own, or with another reason, the page gets the
    // Library's answer, which may be none.
    switch (refused.value_or(Library::UnavailableReason::Other)) {
    case Library::UnavailableReason::DiskFull: return SaveFailure{Cause::DiskFull, folder};
    case Library::UnavailableReason::NotWritable: return SaveFailure{Cause::NotWritable, folder};
    default: return now;
    }
}

// The advice follows mayRecover: for DiskFull and NotWritable the user is told to keep the program
// open, since the waiting text can still be written; for the other causes the user is told to copy
// it elsewhere. A new cause needs its advice chosen by the same rule.
QString SaveFailure::textNote() const {
    switch (cause) {
    case Cause::DiskFull:
        return QCoreApplication::translate("Workspace",
                                           "Couldn't save your text: the disk holding %1 is full. Free up space there, "
                                           "and keep Velmora open so it isn't lost.",
                                           "Under a note or a tool's text that couldn't be saved because the disk is "
                                           "full; %1 is the Library's folder")
            .arg(folder);
    case Cause::NotWritable:
        // The names are looked up now, not when the write failed. Once the files take writes again
        // the list is empty, and the sentence about the folder is used instead. The two-argument
        // arg() fills %1 and %2 in one pass, so a folder whose name contains "%2" is not mistaken
        // for the place of the file names, as it would be with chained calls.
        if (const QString files = refusingFiles(folder); !files.isEmpty())
            return QCoreApplication::translate("Workspace",
                                               "Couldn't save your text: Velmora can't write to its files in %1 (%2). "
                                               "Make them writable, and keep Velmora open so your text isn't lost.",
                                               "Under a note or a tool's text that couldn't be saved because the "
                                               "Library's files refuse writes now while its folder takes them; %1 is "
                                               "the folder, %2 the files' names")
                .arg(folder, files);
        return QCoreApplication::translate("Workspace",
                                           "Couldn't save your text: Velmora can't write to %1. Make it writable, and "
                                           "keep Velmora open so your text isn't lost.",
                                           "Under a note or a tool's text that couldn't be saved because the Library's "
                                           "folder or files refuse writes now; %1 is the folder")
            .arg(folder);
    case Cause::Damaged:
        return QCoreApplication::translate("Workspace",
                                           "Couldn't save your text: the Library in %1 is damaged and takes nothing "
                                           "more. Copy your text elsewhere before you quit.",
                                           "Under a note or a tool's text that couldn't be saved because the Library "
                                           "file is damaged; nothing more is saved in this run; %1 is the folder")
            .arg(folder);
    case Cause::ReadOnly:
        // The files are named as for NotWritable, but the advice differs: making them writable now
        // would not help, because the Library stays read-only until a restart.
        if (const QString files = refusingFiles(folder); !files.isEmpty())
            return QCoreApplication::translate("Workspace",
                                               "Couldn't save your text: Velmora can't write to its files in %1 (%2) "
                                               "and saves nothing more until it restarts. Copy your text elsewhere "
                                               "before you quit.",
                                               "Under a note or a tool's text that couldn't be saved because the "
                                               "Library was opened for reading only, its files refusing writes; %1 is "
                                               "the folder, %2 the files' names")
                .arg(folder, files);
        return QCoreApplication::translate("Workspace",
                                           "Couldn't save your text: Velmora can't write to %1 and saves nothing more "
                                           "until it restarts. Copy your text elsewhere before you quit.",
                                           "Under a note or a tool's text that couldn't be saved because the Library "
                                           "was opened for reading only; %1 is the folder")
            .arg(folder);
    // Leaves the switch for the general text below, which names neither folder nor files because
    // this cause does not tell what is wrong with them.
    case Cause::Unavailable: break;
    }
    return QCoreApplication::translate("Workspace",
                                       "Couldn't save your text: the Library takes nothing more until Velmora "
                                       "restarts. Copy your text elsewhere before you quit.",
                                       "Under a note or a tool's text that couldn't be saved because the Library "
                                       "can't be used for the rest of the run");
}

// Meant for causes where mayRecover() is true. Whatever is not NotWritable gets the text about a
// full disk, so a caller has to keep the lasting causes away from here.
QString SaveFailure::quickNoteNote() const {
    if (cause == Cause::NotWritable) {
        if (const QString files = refusingFiles(folder); !files.isEmpty())
            return QCoreApplication::translate("Workspace",
                                               "Couldn't save the note: Velmora can't write to its files in %1 (%2). "
                                               "Make them writable, then save it again. Your text stays in the box.",
                                               "Under Home's box after Save Note failed because the Library's files "
                                               "refuse writes now while its folder takes them; %1 is the folder, %2 "
                                               "the files' names")
                .arg(folder, files);
        return QCoreApplication::translate("Workspace",
                                           "Couldn't save the note: Velmora can't write to %1. Make it writable, then "
                                           "save it again. Your text stays in the box.",
                                           "Under Home's box after Save Note failed because the Library's folder or "
                                           "files refuse writes now; %1 is the folder")
            .arg(folder);
    }
    return QCoreApplication::translate("Workspace",
                                       "Couldn't save the note: the disk holding %1 is full. Free up space there, then "
                                       "save it again. Your text stays in the box.",
                                       "Under Home's box after Save Note failed because the disk is full; %1 is the "
                                       "Library's folder")
        .arg(folder);
}

// Maps the cause back to a Library reason so that the wording stays in one place, the static
// overload. NotWritable and ReadOnly fall together because the quit question gives the reason
// without advice, and the difference between them lies in the advice alone.
QString SaveFailure::quitNote(const QString &work) const {
    switch (cause) {
    case Cause::DiskFull: return quitNote(work, Library::UnavailableReason::DiskFull, false, folder);
    case Cause::NotWritable:
    case Cause::ReadOnly: return quitNote(work, Library::UnavailableReason::NotWritable, false, folder);
    case Cause::Damaged: return quitNote(work, Library::UnavailableReason::Damaged, false, folder);
    case Cause::Unavailable: break;
    }
    // Without a reason and with unopened false, the overload ends at its plainest sentence, "%1
    // couldn't be saved."
    return quitNote(work, std::nullopt, false, folder);
}

// A reason with its own sentence comes before unopened: with DiskFull and unopened true, the line
// speaks of the full disk. The folder is used by those sentences alone, so it has no effect when
// the reason is missing or another one.
QString SaveFailure::quitNote(const QString &work, std::optional<Library::UnavailableReason> reason, bool unopened,
                              const QString &folder) {
    switch (reason.value_or(Library::UnavailableReason::Other)) {
    case Library::UnavailableReason::NotWritable:
        // Here %1 is the work, so the folder and the file names move to %2 and %3, unlike in the
        // notes above. The order of the arg() values has to follow that.
        if (const QString files = refusingFiles(folder); !files.isEmpty())
            return QCoreApplication::translate("Workspace",
                                               "%1 isn't saved because Velmora can't write to its files in %2 (%3).",
                                               "Quit question: %1 is the unsaved work and where it is (\"The text in "
                                               "Translate\"), %2 the Library's folder, %3 the names of its files that "
                                               "refuse writes")
                .arg(work, folder, files);
        return QCoreApplication::translate("Workspace", "%1 isn't saved because Velmora can't write to its folder %2.",
                                           "Quit question: %1 is the unsaved work and where it is (\"The text in "
                                           "Translate\"), %2 the Library's folder")
            .arg(work, folder);
    case Library::UnavailableReason::DiskFull:
        return QCoreApplication::translate("Workspace", "%1 isn't saved because the disk holding %2 is full.",
                                           "Quit question: %1 is the unsaved work and where it is (\"The text in "
                                           "Translate\"), %2 the Library's folder")
            .arg(work, folder);
    case Library::UnavailableReason::Damaged:
        return QCoreApplication::translate("Workspace", "%1 isn't saved because the Library in %2 is damaged.",
                                           "Quit question: %1 is the unsaved work and where it is (\"The text in "
                                           "Translate\"), %2 the Library's folder")
            .arg(work, folder);
    default: break;
    }
    // Reached with no reason or one without a sentence of its own. For "The text in Translate" the
    // line then blames History when the store did not open, and otherwise says just that the text
    // couldn't be saved.
    if (unopened)
        return QCoreApplication::translate(
                   "Workspace", "%1 isn't saved because History can't be opened.",
                   "Quit question: %1 is the unsaved work and where it is (\"The text in Translate\")")
            .arg(work);
    return QCoreApplication::translate(
               "Workspace", "%1 couldn't be saved.",
               "Quit question: writing the work failed; %1 is the work and where it is (\"The text in Translate\")")
        .arg(work);
}

} // namespace velmora
