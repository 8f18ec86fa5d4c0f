/*
 * Collects extra sentences from the Library's state and joins them behind the page's notice. The
 * two conditions are tested separately, so none, one or both sentences can follow.
 */
#include "workspace/librarynotice.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace velmora {

QString LibraryNotice::withDetails(const QString &notice, const Library &library) {
    QStringList sentences;
    if (library.missesNewestWrites())
        sentences.append(QCoreApplication::translate(
                             "Workspace",
                             "The Library's newest changes aren't shown: Velmora couldn't copy it into the temporary "
                             "folder %1 to read them. Free up space there, then restart Velmora.",
                             "After a notice that the Library can only be read, when its log, which holds the newest "
                             "changes, couldn't be read; %1 is the temporary folder")
                             .arg(QDir::toNativeSeparators(QDir::tempPath())));
    // A damaged Library without a log doesn't get this sentence, as there is no log to point to.
    if (library.status().reason() == Library::UnavailableReason::Damaged && library.hasLog())
        sentences.append(QCoreApplication::translate(
            "Workspace",
            "The damaged Library's newest changes may be in its log beside it, Library.sqlite-wal: once "
            "Library.sqlite is replaced or moved, Velmora keeps that log as Library.sqlite-wal.damaged.",
            "After a notice that the Library is damaged, when its log holds writes; the file names stay as they are"));
    if (sentences.isEmpty())
        return notice;
    // join puts a space between sentences, which is then dropped after a Japanese full stop: "A。
    // B。" becomes "A。B。". The replacement runs over the notice's own text as well.
    sentences.prepend(notice);
    // Japanese sentences follow one another without a space.
    return sentences.join(QLatin1Char(' ')).replace(QStringLiteral("。 "), QStringLiteral("。"));
}

} // namespace velmora
