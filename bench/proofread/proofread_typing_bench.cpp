// Typing into the Proofread page: one key into the middle of a 5,000-character text that carries
// 100 open suggestions, from the key press to the text view's paint on screen, typing a letter
// and taking it back in turn; beside it, in the same run, a plain QTextEdit of the same size
// holding the same text, typed into the same way.
//   bench_proofread_typing [KEYS]   (under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "../support/benchfigures.h"
#include "app/appplatform.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "core/defaults.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtextview.h"
#include "tools/proofread/proofreadview.h"
#include "ui/textsizeenvironment.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspaceview.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace velmora;

namespace {

// 5,000 characters of plain sentences, and a suggestion on every 50th character's word.
QString sampleText() {
    const QString sentence = QStringLiteral("Their going to the meeting on thursday, arent they? ");
    QString text;
    while (text.size() < 5000)
        text += sentence;
    text.truncate(5000);
    return text;
}

QList<ProofreadSuggestion> sampleSuggestions(const QString &text, int count) {
    QList<ProofreadSuggestion> suggestions;
    const qsizetype step = text.size() / count;
    for (int i = 0; i < count; ++i) {
        qsizetype start = i * step;
        while (start < text.size() && !text[start].isLetter())
            ++start;
        qsizetype end = start;
        while (end < text.size() && text[end].isLetter())
            ++end;
        if (end == start)
            continue;
        const QString word = text.mid(start, end - start);
        suggestions.append({QUuid::createUuid(), TextRange{start, end}, word, word.toUpper()});
    }
    return suggestions;
}

// Milliseconds from each key press to the flushed paint of the watched viewport.
std::vector<double> typeAndPaint(QWidget *editor, QWidget *viewport, int keys) {
    bench::FrameWatch watch(viewport);
    std::vector<double> times;
    for (int i = 0; i < keys; ++i) {
        const bool add = i % 2 == 0;
        const int key = add ? Qt::Key_A : Qt::Key_Backspace;
        const QString text = add ? QStringLiteral("a") : QString();
        bench::settle();
        watch.arm();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &release);
        bench::waitFor(
            "a paint after key " + std::to_string(i), [&] { return watch.done; }, std::chrono::milliseconds(5000));
        times.push_back(watch.ms);
    }
    return times;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int keys = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    QTemporaryDir library;
    Defaults defaults{QString()};
    AppServices::Options options;
    options.libraryRoot = library.path();
    options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    AppServices services(defaults, fakeAppPlatform(), options);
    AppNavigation &navigation = services.navigation();

    MainWindow window;
    new TextSizeEnvironment(&window, defaults);
    window.setContent(
        new WorkspaceView(navigation, services.pins(), defaults, &services.pages(), &services.settingsAttention()));
    window.resize(MainWindow::kDefaultSize);
    window.show();
    bench::waitFor("the Library handed to the services", [&] { return services.isLibraryHandedOff(); });

    auto *feature = services.feature<ProofreadFeature>();
    if (!feature) {
        bench::failedRow("no Proofread");
        return 1;
    }
    const QString text = sampleText();
    ProofreadSession &session = feature->session();
    session.applyUserEdit(TextRange{0, session.text().size()}, text, text);
    const QList<ProofreadSuggestion> suggestions = sampleSuggestions(text, 100);
    session.addSuggestions(suggestions);
    navigation.open(WorkspacePage::tool(WorkspaceTool::Proofread), true);
    bench::settle();
    auto *page = window.findChild<ProofreadView *>();
    ProofreadTextView *editor = page ? page->panes()->editor() : nullptr;
    if (!editor || editor->rawText() != text) {
        bench::failedRow("the page does not show the text");
        return 1;
    }
    editor->setFocus();
    QTextCursor middle = editor->textCursor();
    middle.setPosition(int(text.size() / 2));
    editor->setTextCursor(middle);
    editor->ensureCursorVisible();
    bench::settle();

    QTextEdit plain;
    plain.setAcceptRichText(false);
    plain.setPlainText(text);
    plain.resize(editor->size());
    plain.show();
    QTextCursor plainMiddle = plain.textCursor();
    plainMiddle.setPosition(int(text.size() / 2));
    plain.setTextCursor(plainMiddle);
    plain.ensureCursorVisible();
    bench::settle();

    std::printf("One key into a 5,000-character text, key press to paint on screen, %d keys each\n", keys);
    // In turns, so a busy moment of the machine falls on both alike.
    std::vector<double> proofread, reference;
    for (int round = 0; round < 4; ++round) {
        window.activateWindow();
        editor->setFocus();
        const std::vector<double> a = typeAndPaint(editor, editor->viewport(), keys / 4);
        proofread.insert(proofread.end(), a.begin(), a.end());
        plain.activateWindow();
        plain.setFocus();
        const std::vector<double> b = typeAndPaint(&plain, plain.viewport(), keys / 4);
        reference.insert(reference.end(), b.begin(), b.end());
    }
    std::printf("  suggestions open at the end: %lld\n", static_cast<long long>(session.suggestions().size()));
    bench::print("Proofread page (100 marks)", proofread);
    bench::print("plain QTextEdit", reference);
    bench::row("Proofread keystroke with 100 suggestions, page vs plain editor", bench::median(proofread),
               bench::median(reference), "ms", bench::Aim::under(8));
    return 0;
}
