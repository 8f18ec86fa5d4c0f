// Not a test: renders the Notes page as PNG files for a person to look at, in English and
// Japanese at the standard and the largest text size: a note with every style beside the list
// (the editor focused and not), the list halfway into a search and while searching, a note of one
// long paragraph (shown in pieces) with a selection over a break between two pieces, a new note
// with a long paragraph pasted into it (its first frame, the rest laid out, and its start with the
// actions above it), the empty page and the page when the notes can't be opened.
//   notes_page_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "core/defaults.h"
#include "library/fakesleep.h"
#include "library/library.h"
#include "notes/columntextview.h"
#include "notes/noteeditorfocus.h"
#include "notes/notefindbar.h"
#include "notes/notepieces.h"
#include "notes/notesstore.h"
#include "notes/notesview.h"
#include "notes/notetextview.h"
#include "notesshotwindow.h"
#include "support/readonlyfolder.h"
#include "ui/sectionedlistview.h"
#include "workspace/appnavigation.h"
#include "workspace/handofffakes.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QVariantAnimation>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// notesLibrary takes an array of exactly four texts, so a fifth entry wouldn't compile. The first
// becomes the newest note and carries the Markdown styles. Kyoto is named in the first and last
// texts but not in the two between, so the later search has rows to hide.
const char *const kEnglish[] = {"# Trip to Kyoto\n"
                                "Plans for the **spring** trip, with *a few* ideas and `code`.\n"
                                "## Places\n"
                                "- Fushimi Inari at dawn\n"
                                "  - the upper shrines\n"
                                "1. Book the ryokan\n"
                                "2. Rail pass\n"
                                "- [ ] Buy a guidebook\n"
                                "- [x] Renew passport\n"
                                "> Travel is the only thing you buy that makes you richer.\n"
                                "---\n"
                                "### Budget\n"
                                "```\n"
                                "hotel  42000\n"
                                "```\n"
                                "See [the map](https://example.com/kyoto).",
                                "Groceries\n- milk\n- bread for the trip",
                                "Meeting notes\nThe quarterly review moved to Thursday.",
                                "Reading list\n- The Old Capital, a Kyoto novel"};

// These follow the English texts note by note and are read as UTF-8. The later search word 京都
// stands in the first, second and fourth texts, so here only the meeting note lacks it.
const char *const kJapanese[] = {"# 京都旅行\n"
                                 "**春**の旅行の計画と、*いくつかの*アイデアと `code`。\n"
                                 "## 行きたい場所\n"
                                 "- 伏見稲荷（早朝）\n"
                                 "  - 奥社\n"
                                 "1. 旅館を予約\n"
                                 "2. JRパス\n"
                                 "- [ ] ガイドブックを買う\n"
                                 "- [x] パスポートを更新\n"
                                 "> 旅は買っても豊かになれる唯一のもの。\n"
                                 "---\n"
                                 "### 予算\n"
                                 "```\n"
                                 "宿泊  42000\n"
                                 "```\n"
                                 "[地図](https://example.com/kyoto)を参照。",
                                 "買い物\n- 牛乳\n- 京都行きのパン", "会議メモ\n四半期レビューは木曜日に変更。",
                                 "読書リスト\n- 古都（京都の小説）"};

// Holds one page with all it needs for as long as its pictures take. Member order matters: members
// are destroyed in reverse, so the window goes first, then the navigation, then the store the
// navigation refers to. The services hand out plain pointers to these members, so they must stay
// declared before the window.
struct Page {
    Defaults defaults{QString()};
    std::shared_ptr<test::FakeSleep> sleeper = std::make_shared<test::FakeSleep>();
    test::HandoffFakes fakes{false};
    NoteEditorFocus focus;
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<AppNavigation> navigation;
    LightWindow window;
    NotesView *view = nullptr;

    Page(const std::shared_ptr<Library> &library, TextSize size)
        : window(size, size == TextSize::Standard ? QSize(1200, 820) : QSize(1500, 1000)) {
        store = std::make_unique<NotesStore>(defaults);
        navigation = std::make_unique<AppNavigation>(defaults, *store);
        // The load is run to its end before the view is built, so the view starts from a store
        // that has finished loading, or failing to.
        test::run(store->load(library, std::chrono::seconds(10), test::FakeSleep::function(sleeper), [] {}));
        navigation->setWindowWidth(window.width() + 241);
        navigation->updateLayout();
        navigation->open(WorkspacePage::notes());
        NotesView::Services services;
        services.store = store.get();
        services.navigation = navigation.get();
        services.handoff = &fakes.handoff;
        services.focus = &focus;
        services.defaults = &defaults;
        view = new NotesView(services, &window);
        window.present(view);
    }
    // The body runs before any member is destroyed, so edits still waiting, such as a pasted note,
    // are flushed while the store is whole.
    ~Page() { test::run(store->flush()); }
};

// Fills a Library with the four texts and returns it still open. A caller that wants the file
// closed has to let go of the returned pointer.
std::shared_ptr<Library> notesLibrary(const QString &folder, const char *const (&texts)[4]) {
    auto library = Library::open(folder);
    const QDateTime now = QDateTime::currentDateTime();
    // Capturing by reference is fine because run waits for the write to end before this function
    // goes on.
    test::run(library->write([&](SQLite::Database &db) {
        for (int i = 0; i < 4; ++i) {
            // Each note is 30 hours older than the one before: for i = 3 that is 324,000 seconds,
            // or 90 hours, before now. Distinct times give the list a definite order.
            const QDateTime at = now.addSecs(-3600 * 30 * i);
            LibraryNote{QUuid::createUuid(), QString::fromUtf8(texts[i]), at.addDays(-40), at}.upsert(db);
        }
    }));
    return library;
}

// One paragraph of about 300,000 characters.
QString longParagraph(bool english) {
    const QStringList sentences =
        english ? QStringList{QStringLiteral("The river runs slow past the old mill, and the light comes late."),
                              QStringLiteral("Nobody remembers who planted the row of cherry trees."),
                              QStringLiteral("We walked as far as the bridge and turned back before the rain."),
                              QStringLiteral("Her letters, kept in a tin box, fill three notebooks now.")}
                : QStringList{QStringLiteral("川はゆっくりと古い水車小屋のそばを流れ、光は遅れてやって来る。"),
                              QStringLiteral("桜の並木を誰が植えたのか、覚えている人はいない。"),
                              QStringLiteral("橋まで歩き、雨が降る前に引き返した。"),
                              QStringLiteral("缶の箱にしまった彼女の手紙は、今では三冊のノートになる。")};
    QString paragraph;
    // The index goes 0, 3, 2, 1, 0 and then starts over, since five steps add 35 + 1 = 36, a
    // multiple of 4. Only spaces are added between sentences, never a line break, so the text
    // stays one paragraph. It ends with the first sentence that reaches 300,000 characters.
    for (int i = 0; paragraph.size() < 300000; ++i)
        paragraph += sentences.at((i * 7 + i / 5) % sentences.size()) + u' ';
    return paragraph;
}

// A note of a title and one long paragraph.
std::shared_ptr<Library> longNoteLibrary(const QString &folder, bool english) {
    const QString paragraph = longParagraph(english);
    auto library = Library::open(folder);
    const QDateTime now = QDateTime::currentDateTime();
    test::run(library->write([&](SQLite::Database &db) {
        LibraryNote{QUuid::createUuid(), (english ? QStringLiteral("Letters\n") : QStringLiteral("手紙\n")) + paragraph,
                    now.addDays(-3), now}
            .upsert(db);
    }));
    return library;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("notes-page-screenshots");
    QDir().mkpath(out);
    // The whole set is drawn again for each look, whose name ends every file name, so one look's
    // pictures don't overwrite another's.
    eachLanguageAndSize([&](const QString &look, bool english, TextSize size) {
        // Declared outside the block below, so the folder is removed only after the page has
        // flushed and closed.
        QTemporaryDir home;
        {
            Page page(notesLibrary(home.filePath(QStringLiteral("Library")), english ? kEnglish : kJapanese), size);
            // Taken before the editor is given focus: this is the unfocused half of the pair.
            saveGrab(page.window, out + QStringLiteral("/page-%1.png").arg(look));
            ColumnTextView *editor = page.view->editor()->editor();
            editor->setFocus();
            QTextCursor c = editor->textCursor();
            // Puts the caret two characters into the second line. In the English note the first
            // line break is at 15, so the position is 18, after "Pl" of "Plans"; in the Japanese
            // one it is 6 + 3 = 9, just past the opening asterisks of the bold word.
            c.setPosition(int(page.view->editor()->text().indexOf(QLatin1Char('\n')) + 3));
            editor->setTextCursor(c);
            saveGrab(page.window, out + QStringLiteral("/page-focused-%1.png").arg(look));
            QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
            page.view->editor()->findBar()->setFindText(english ? QStringLiteral("the") : QStringLiteral("京都"));
            saveGrab(page.window, out + QStringLiteral("/page-find-%1.png").arg(look));
            page.store->setSearchText(english ? QStringLiteral("kyoto") : QStringLiteral("京都"));
            // Halfway through the rows' move to their places as the search starts.
            SectionedListView *rows = page.view->list()->view();
            // Without an animation, or with one that isn't moving the rows, there is no halfway
            // state to show, and this picture is left out.
            if (QVariantAnimation *move = rows->transitionAnimation(); move && rows->isInTransition()) {
                // The pause keeps the animation from moving on while the picture is taken. It has
                // to be resumed afterwards, or the rows would stay halfway in the next picture
                // too.
                move->pause();
                move->setCurrentTime(move->duration() / 2);
                saveGrabNow(page.window, out + QStringLiteral("/page-search-starting-%1.png").arg(look));
                move->resume();
            }
            saveGrab(page.window, out + QStringLiteral("/page-searching-%1.png").arg(look));
        }
        // One long paragraph, halfway down, with a selection over a break between two pieces.
        QTemporaryDir longNote;
        {
            Page page(longNoteLibrary(longNote.filePath(QStringLiteral("Library")), english), size);
            ColumnTextView *editor = page.view->editor()->editor();
            const QString text = page.view->editor()->text();
            // Starts from the block in the middle of the text and walks forward to one that
            // continues the paragraph before it, so that the block's start is a break inside the
            // paragraph and not a real line break.
            QTextBlock piece = editor->document()->findBlock(int(text.size() / 2));
            while (piece.isValid() && !NotePieces::continues(piece, text))
                piece = piece.next();
            editor->setFocus();
            QTextCursor c(editor->document());
            // The first call sets the anchor 30 characters before the break, and the second moves
            // only the caret to 30 after it, so the selection spans 60 positions with the break in
            // the middle.
            c.setPosition(piece.position() - 30);
            c.setPosition(piece.position() + 30, QTextCursor::KeepAnchor);
            editor->setTextCursor(c);
            editor->ensureCursorVisible();
            saveGrab(page.window, out + QStringLiteral("/page-long-paragraph-%1.png").arg(look));
            // Find open on the long note, counted whole, the matches on screen marked.
            QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
            NoteFindBar *bar = page.view->editor()->findBar();
            // Both words recur in the repeated sentences: "the" in three of the four English ones,
            // the Japanese word in one of four. Matches are therefore spread over the whole
            // paragraph, not just the part on screen.
            bar->setFindText(english ? QStringLiteral("the") : QStringLiteral("\u624b\u7d19"));
            // The search of a text this long goes on after the words are set, so the picture waits
            // for it to finish and show the full count.
            test::waitUntil([&] { return !bar->isSearching(); });
            saveGrab(page.window, out + QStringLiteral("/page-long-find-%1.png").arg(look));
        }
        // A new note with one long paragraph pasted into it: its end at once, while the rest is
        // laid out; once all of it is; and its start, too long for a title, under the actions.
        QTemporaryDir pasted;
        {
            Page page(Library::open(pasted.filePath(QStringLiteral("Library"))), size);
            page.navigation->newNote();
            // The new note's editor is given time to appear before it gets the focus and the
            // paste.
            letSettle();
            ColumnTextView *editor = page.view->editor()->editor();
            editor->setFocus();
            QApplication::clipboard()->setText(longParagraph(english));
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            // Events are processed just once, so the picture catches the page before the remaining
            // layout is done. Waiting longer here would make it the same as the next one.
            QApplication::processEvents();
            saveGrabNow(page.window, out + QStringLiteral("/page-pasted-first-frame-%1.png").arg(look));
            test::waitUntil([&] { return !editor->pendingLayout(); });
            saveGrab(page.window, out + QStringLiteral("/page-pasted-%1.png").arg(look));
            editor->moveCursor(QTextCursor::Start);
            // The caret is already at the start; setting the scroll bar to 0 makes sure the very
            // top of the page is showing.
            editor->verticalScrollBar()->setValue(0);
            saveGrab(page.window, out + QStringLiteral("/page-pasted-start-%1.png").arg(look));
        }
        QTemporaryDir empty;
        {
            Page page(Library::open(empty.filePath(QStringLiteral("Library"))), size);
            saveGrab(page.window, out + QStringLiteral("/page-empty-%1.png").arg(look));
        }
        // A Library whose folder takes no writes: its notes, saying nothing new is saved.
        QTemporaryDir locked;
        // The returned Library is dropped at the end of this statement. The notes have to be
        // written before the folder is made read-only below.
        notesLibrary(locked.filePath(QStringLiteral("Library")), english ? kEnglish : kJapanese);
        {
            // Declared before the page, so it outlives it: the folder is still read-only while the
            // page loads, is drawn and flushes.
            test::ReadOnlyFolder readOnly(locked.filePath(QStringLiteral("Library")));
            Page page(Library::open(locked.filePath(QStringLiteral("Library"))), size);
            saveGrab(page.window, out + QStringLiteral("/page-readonly-%1.png").arg(look));
        }
        // A file with garbage over some notes: the others, saying the Library is damaged.
        QTemporaryDir partly;
        {
            // The inner block ends the Library's use here, before the file is damaged and opened
            // again below.
            auto library = notesLibrary(partly.filePath(QStringLiteral("Library")), english ? kEnglish : kJapanese);
            test::run(library->write([](SQLite::Database &db) {
                // At 60 days back the fillers are older than all four real notes, the oldest of
                // which is 90 hours old.
                const QDateTime at = QDateTime::currentDateTime().addDays(-60);
                // Forty notes of over 600 characters come to more than 24,000, far beyond one
                // SQLite page of the default 4096 bytes, so damage around one filler can leave
                // other notes readable.
                for (int i = 0; i < 40; ++i)
                    LibraryNote{QUuid::createUuid(), QStringLiteral("Filler %1\n").arg(i) + QString(600, u'x'), at, at}
                        .upsert(db);
            }));
        }
        {
            const QString file = partly.filePath(QStringLiteral("Library/Library.sqlite"));
            // Done before the page opens the Library, so the damage is met on loading. The line
            // break makes the text searched for the filler's complete title line.
            test::damagePagesHolding(file, "Filler 20\n");
            Page page(Library::open(partly.filePath(QStringLiteral("Library"))), size);
            saveGrab(page.window, out + QStringLiteral("/page-damaged-%1.png").arg(look));
        }
        QTemporaryDir damaged;
        // A SQLite file begins with a fixed header text, which 8192 times the letter x doesn't
        // have. Unlike the damaged file above, this one holds no notes to recover.
        test::writeFile(damaged.filePath(QStringLiteral("Library/Library.sqlite")), QByteArray(8192, 'x'));
        {
            Page page(Library::open(damaged.filePath(QStringLiteral("Library"))), size);
            saveGrab(page.window, out + QStringLiteral("/page-unavailable-%1.png").arg(look));
        }
    });
    return 0;
}
