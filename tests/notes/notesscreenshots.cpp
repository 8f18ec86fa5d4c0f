// Not a test: renders the note editor with every style, focused and not, in English and
// Japanese, at the standard and the largest text size, as PNG files for a person to look at.
//   notes_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "notes/columntextview.h"
#include "notes/noteeditorfocus.h"
#include "notes/notetextview.h"
#include "notesshotwindow.h"

#include <QApplication>
#include <QDir>
#include <QTextCursor>
#include <QUuid>

using namespace velmora;
using namespace velmora::test;

namespace {

// Each line opens with a different Markdown form, so one picture shows them together: three bullet
// depths, a number followed by a tab, an empty item "4. ", both checkbox states and a code block.
// Keep a first line that ends in a newline, and at least two characters on the second, because
// main places the caret by them: the newline is at 15, so the caret goes to 18, after "Pl".
const char *const kEnglish = "# Trip to Kyoto\n"
                             "Plans for the **spring** trip, with *a few* ideas and `code`.\n"
                             "## Places\n"
                             "- Fushimi Inari at dawn\n"
                             "  - the upper shrines\n"
                             "    - a third level\n"
                             "1. Book the ryokan\n"
                             "2. Rail pass\n"
                             "3.\tYen for the temples\n"
                             "4. \n"
                             "- [ ] Buy a guidebook\n"
                             "- [x] Renew passport\n"
                             "> Travel is the only thing you buy that makes you richer.\n"
                             "---\n"
                             "### Budget\n"
                             "```\n"
                             "hotel  42000\n"
                             "rail   29650\n"
                             "```\n"
                             "See [the map](https://example.com/kyoto) and ~~old notes~~.";

// UTF-8 bytes, which main decodes with fromUtf8. Here the newline is at 6 and the caret goes to 9,
// just past the opening "**" of the second line, so the focused picture has the caret at a bold
// marker.
const char *const kJapanese = "# 京都旅行\n"
                              "**春**の旅行の計画と、*いくつかの*アイデア。\n"
                              "## 行きたい場所\n"
                              "- 伏見稲荷（早朝）\n"
                              "  - 奥社\n"
                              "1. 旅館を予約\n"
                              "2. JRパス\n"
                              "3.\t参拝用の小銭\n"
                              "4. \n"
                              "- [ ] ガイドブックを買う\n"
                              "- [x] パスポートを更新\n"
                              "> 旅は買っても豊かになれる唯一のもの。\n"
                              "---\n"
                              "### 予算\n"
                              "```\n"
                              "宿泊  42000\n"
                              "```\n"
                              "[地図](https://example.com/kyoto)と~~古いメモ~~を参照。";

} // namespace

// Four passes write two pictures each, such as editor-en-standard.png and
// editor-focused-en-standard.png. The window is presented before the focus is set, since a widget
// takes keyboard focus only in an active window. The focus object is declared before the window,
// so it outlives the editor, which the window deletes as its child.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("notes-screenshots");
    QDir().mkpath(out);
    eachLanguageAndSize([&](const QString &look, bool english, TextSize size) {
        NoteEditorFocus focus;
        LightWindow window(size, QSize(1000, size == TextSize::Standard ? 820 : 1100));
        auto *editor = new NoteTextView(focus, &window);
        window.present(editor);
        letSettle();
        editor->showNote(QUuid::createUuid(), QString::fromUtf8(english ? kEnglish : kJapanese));
        editor->editor()->clearFocus();
        saveGrab(window, out + QStringLiteral("/editor-%1.png").arg(look));
        editor->editor()->setFocus();
        QTextCursor c = editor->editor()->textCursor();
        c.setPosition(int(editor->text().indexOf(QLatin1Char('\n')) + 3));
        editor->editor()->setTextCursor(c);
        saveGrab(window, out + QStringLiteral("/editor-focused-%1.png").arg(look));
    });
    // No app.exec() is needed: letSettle runs its own event loop before each picture, and each
    // window is gone when its pass ends.
    return 0;
}
