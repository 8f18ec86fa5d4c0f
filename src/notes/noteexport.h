#pragma once

// "Export All Notes…": every note that is not blank becomes one Markdown file in a folder the
// user picks, named after its title (or its last change), never replacing a file.

#include "library/records.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace velmora {

class NotesStore;
class NoteExportPrompts;

class NoteExport {
public:
    // How long a file stem may be, in user-perceived characters and in UTF-8 bytes (the file
    // system's name limit is 255 bytes, and " 99.md" must still fit).
    static constexpr qsizetype kStemCharacters = 60;
    static constexpr qsizetype kStemBytes = 240;

    static QString menuTitle();
    // Whether the command has something to export: the store is ready and a note is not blank.
    static bool canExport(const NotesStore &store);
    // The whole export: the folder chooser, the files, then the alert. Nothing happens when the
    // chooser is cancelled.
    static void exportAll(const NotesStore &store, NoteExportPrompts &prompts);

    // Writes the notes that are not blank into the folder; returns how many. Throws the first
    // failure (PosixError); the files written before it stay.
    static qint64 write(const QList<LibraryNote> &notes, const QString &folder);
    // One name per note, unique regardless of case, also against the existing names.
    static QStringList fileNames(const QList<LibraryNote> &notes, const QSet<QString> &existing,
                                 const QTimeZone &timeZone);
    // A title made fit for a file name; possibly empty.
    static QString fileStem(const QString &title);
    // "2025-03-07 09.05": the date in the time zone, whatever the locale.
    static QString dateStem(const QDateTime &date, const QTimeZone &timeZone);
};

} // namespace velmora
