// The note list's search as the user types: each keystroke of a query sets the store's search
// text and reads filteredNotes over 5,000 notes of about 2 KB (folding regardless of case and
// accents, each note's folding made after load and kept while its text is the same); beside it,
// in the same run, a case-insensitive QString::contains over the same texts. The first
// keystroke is shown apart. Then the same keystrokes with the page's note list shown, until it
// has painted the matches, beside the store's search alone.
// Run with QT_QPA_PLATFORM=offscreen.

#include "core/defaults.h"
#include "library/library.h"
#include "notes/notelist.h"
#include "notes/notesaver.h"
#include "notes/notesstore.h"
#include "ui/sectionedlistview.h"

#include "../support/benchfigures.h"
#include "../support/openlibrary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace velmora;
using namespace velmora::bench;

namespace {

QString noteText(QRandomGenerator &random) {
    static const QStringList words = {"meeting", "café",   "plans", "Kyoto",  "budget", "draft", "naïve",  "review",
                                      "garden",  "letter", "notes", "travel", "日本語", "メモ",  "résumé", "weekly"};
    QString text = QStringLiteral("# ");
    while (text.size() < 2048) {
        text += words.at(int(random.bounded(quint32(words.size()))));
        text += random.bounded(12) == 0 ? QStringLiteral("\n- ") : QStringLiteral(" ");
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    removeOnFailure(dir.path().toStdString());
    auto library = openLibrary(dir.path() + QStringLiteral("/Library"));
    QRandomGenerator random(7);
    QList<LibraryNote> notes;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 5000; ++i)
        notes.append({QUuid::createUuid(), noteText(random), now.addSecs(-i), now.addSecs(-i)});
    run(library->write([notes](SQLite::Database &db) {
        for (const LibraryNote &n : notes)
            n.upsert(db);
    }));

    Defaults defaults{QString()};
    NotesStore store(defaults);
    run(store.load(library, NotesStore::kInterval, NoteSaver::continuousSleep(), [] {}));
    // The notes are folded for search a slice at a time after load; a user types later than this.
    for (int i = 0; i < 200; ++i)
        QApplication::processEvents();
    std::printf("notes search over %lld notes of ~2 KB\n", qlonglong(store.notes().size()));

    const QString query = QStringLiteral("resume weekly");
    std::vector<double> first, store_, plain;
    qsizetype found = 0;
    for (int round = 0; round < 10; ++round) {
        for (qsizetype n = 1; n <= query.size(); ++n) {
            const QString typed = query.left(n);
            QElapsedTimer t;
            t.start();
            store.setSearchText(typed);
            found += store.filteredNotes().size();
            (round == 0 && n == 1 ? first : store_).push_back(double(t.nsecsElapsed()) / 1e6);

            t.start();
            qsizetype hits = 0;
            for (const LibraryNote &note : store.notes())
                hits += note.text.contains(typed.trimmed(), Qt::CaseInsensitive) ? 1 : 0;
            found += hits;
            plain.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    print("first keystroke", first);
    print("filteredNotes per keystroke", store_);
    print("QString::contains (ci)", plain);
    std::printf("  (%lld matches seen)\n", qlonglong(found));
    row("Notes search per keystroke vs contains", median(store_), median(plain), "ms");

    // The same keystrokes with the page's list shown: it follows the store's search text, so each
    // keystroke is timed until the list's rows have been painted.
    std::vector<double> painted;
    {
        store.setSearchText(QString());
        NoteList list({&store});
        list.resize(320, 900);
        list.show();
        FrameWatch frame(list.view()->viewport());
        waitFor("the note list shown", [&] { return list.view()->viewport()->isVisible(); });
        for (int round = 0; round < 10; ++round) {
            for (qsizetype n = 0; n <= query.size(); ++n) {
                frame.arm();
                store.setSearchText(query.left(n));
                waitFor("the note list painted after a keystroke", [&] { return frame.done; });
                if (n > 0)
                    painted.push_back(frame.ms);
            }
        }
    }
    print("keystroke to the list painted", painted);
    row("Notes search keystroke to the list painted vs the store's search alone", median(painted), median(store_), "ms",
        Aim::addedUnder(16));
    return 0;
}
