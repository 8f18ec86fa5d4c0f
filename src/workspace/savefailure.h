#pragma once

#include <QString>

#include <optional>

namespace velmora {

class Library;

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

    // Whether writes can go through again in this run: what waits is written then.
    bool mayRecover() const { return cause == Cause::DiskFull || cause == Cause::NotWritable; }
    // Under text the user is writing (a note, a tool's text): the cause, and what to do so that
    // the text isn't lost.
    QString textNote() const;
    // Under Home's box after Save Note failed for a cause that may go (the text stays in the box).
    QString quickNoteNote() const;

    bool operator==(const SaveFailure &) const = default;
};

} // namespace velmora
