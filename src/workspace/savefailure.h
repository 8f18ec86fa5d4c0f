#pragma once

#include "library/library.h"

#include <QString>

#include <optional>

namespace velmora {

// Why a page's text could not be written into the Library, as the page says it under the text:
// the refusal the storage gave, and whether writes can come back while the program runs.
struct SaveFailure {
    enum class Cause {
        // The disk is full: writes go through again once there's room.
        DiskFull,
        // The Library's files or folder refuse writes now: they go through again once writable.
        NotWritable,
        // The file is damaged: nothing more is written into it in this run.
        Damaged,
        // The Library was opened for reading only: nothing is written in this run.
        ReadOnly,
        // The Library can't be used for another reason: nothing is written in this run.
        Unavailable,
    };

    Cause cause;
    // The Library's folder, as the user reads it.
    QString folder;

    // What the Library tells of its writes: a refusal for the rest of the run first, then the
    // refusal of its last write; none when neither is known (the page says it couldn't save).
    static std::optional<SaveFailure> of(const Library &library);
    // What a page whose own write the storage refused says: a refusal for the rest of the run says
    // it all; otherwise that refusal (refreshed at each of its tries), which a later write of other
    // work that went through (a small one on a full disk) does not take away; else the Library's.
    static std::optional<SaveFailure> of(const Library &library, std::optional<Library::UnavailableReason> refused);

    // Whether writes can go through again in this run: what waits is written then.
    bool mayRecover() const { return cause == Cause::DiskFull || cause == Cause::NotWritable; }
    // Under text the user is writing (a note, a tool's text): the cause, and what to do so that
    // the text isn't lost.
    QString textNote() const;
    // Under Home's box after Save Note failed for a cause that may go (the text stays in the box).
    QString quickNoteNote() const;

    // The quit question's line for work a page holds that couldn't be written for this cause.
    QString quitNote(const QString &work) const;
    // The quit question's line for work a page holds that the Library didn't take. `work` names it
    // and where it is ("The text in Translate"); `reason` is the Library's refusal for the run, else
    // its refusal of the work's last write; `unopened` when the page's store never opened.
    static QString quitNote(const QString &work, std::optional<Library::UnavailableReason> reason, bool unopened,
                            const QString &folder);

    // The names of the Library's files in the folder that refuse writes while the folder takes
    // them, joined for a sentence; empty when the folder is what refuses (or nothing does now). The
    // texts of refused writes name the files, not the folder, when there are any.
    static QString refusingFiles(const QString &folder);

    bool operator==(const SaveFailure &) const = default;
};

} // namespace velmora
