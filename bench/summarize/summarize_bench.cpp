// The Summarize page under typing and streaming, on the stand-in language-model server and a
// real Library in a temporary folder:
// - one keystroke into a 5,000-character text: the editor, the session's detection of the first
//   2,000 characters, the count and the draft's save, until the event loop is idle again; beside
//   it the same keystroke into a plain text editor, and a bare CLD2 call on the same characters;
// - the first streamed text on screen: from the moment the session is handed the server's first
//   token to the end of the frame that shows it; beside it a plain text editor showing the same
//   text.
// Run with QT_QPA_PLATFORM=offscreen.

#include "library/library.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/standinserver.h"
#include "text/characters.h"
#include "text/languagerecognizer.h"
#include "tools/summarize/summarizepanes.h"
#include "tools/summarize/summarizepreview.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarizetextpane.h"
#include "tools/summarize/summarizeview.h"
#include "tools/summarize/summarypane.h"
#include "tools/texttool/textsourceeditor.h"
#include "ui/resulttextview.h"
#include "workspace/handofffakes.h"
#include "workspace/pinnedtools.h"

#include "../support/benchfigures.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <csignal>

using namespace velmora;
using namespace velmora::bench;

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QString helper = QStringLiteral(VELMORA_HELPERS_DIR "/") + QLatin1StringView(LLMServer::kExecutableName);
    if (argc > 1)
        helper = QString::fromLocal8Bit(argv[1]);

    QTemporaryDir dir;
    const test::StandIn standIn(QJsonObject{{QStringLiteral("tokens"), QJsonArray{"- The ", "office ", "moves."}},
                                            {QStringLiteral("tokenDelayMs"), 20}},
                                test::StandIn::Recording::Off);
    LLMServer server(helper);
    const std::unique_ptr<LLMRuntime> owned = test::standInRuntime(server, standIn, [] { return true; });
    LLMRuntime &runtime = *owned;

    test::HandoffFakes fakes(false);
    PinnedTools pins(fakes.defaults);
    SummarizeSession::Dependencies deps;
    deps.llm = &runtime;
    deps.textModelName = [] { return QStringLiteral("writer.gguf"); };
    SummarizeSession session(std::move(deps));
    std::shared_ptr<Library> library = Library::open(dir.path() + QStringLiteral("/Library"));
    bool attached = false;
    [](SummarizeSession *s, std::shared_ptr<Library> l, bool *done) -> QCoro::Task<> {
        co_await s->attach(std::move(l));
        *done = true;
    }(&session, library, &attached);
    waitFor([&] { return attached; });
    TextModelReadiness readiness({[] { return ModelStore::State(ModelStore::State::Kind::Ready); },
                                  [&]() -> std::optional<QStringList> { return QStringList{standIn.model()}; }});
    SummarizeView::Services services;
    services.session = &session;
    services.model = &readiness;
    services.workspace.navigation = &fakes.navigation;
    services.workspace.pins = &pins;
    services.handoff = &fakes.handoff;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new SummarizeView(services, &window);
    layout->addWidget(view);
    window.resize(1100, 760);
    window.show();
    settle();

    // A 5,000-character text: the sample memo, repeated.
    QString text;
    while (text.size() < 5000)
        text += SummarizePreview::sampleMemo() + QStringLiteral("\n\n");
    text.truncate(5000);
    session.setText(text);
    settle();
    TextSourceEditor *editor = view->panes()->textPane()->editor();
    editor->setFocus(Qt::MouseFocusReason);
    editor->moveCursor(QTextCursor::End);
    settle();

    QWidget plainWindow;
    auto *plainLayout = new QVBoxLayout(&plainWindow);
    auto *plain = new QPlainTextEdit(text);
    plain->setFont(editor->font());
    plainLayout->addWidget(plain);
    plainWindow.resize(1100, 760);
    plainWindow.show();
    plain->moveCursor(QTextCursor::End);
    settle();

    const int keys = 400;
    type(editor, 20);
    type(plain, 20);
    std::vector<double> page, reference;
    for (int round = 0; round < 4; ++round) {
        const std::vector<double> p = type(editor, keys / 4);
        const std::vector<double> r = type(plain, keys / 4);
        page.insert(page.end(), p.begin(), p.end());
        reference.insert(reference.end(), r.begin(), r.end());
    }
    std::printf("one keystroke into a 5,000-character text, %d keys, until idle:\n", keys);
    print("plain text editor", reference);
    print("Summarize page", page);
    std::printf("  added by the session and page: median %.3f ms\n",
                percentile(page, 0.5) - percentile(reference, 0.5));
    {
        // The session's own share (detection, count, draft) beside a bare CLD2 call on the same
        // first 2,000 characters.
        SummarizeSession::Dependencies alone;
        alone.llm = &runtime;
        SummarizeSession bare(std::move(alone));
        bare.setText(text);
        std::vector<double> sessionOnly, cld2;
        for (int i = 0; i < keys; ++i) {
            const QString next = i % 2 == 0 ? text + QStringLiteral("a") : text;
            QElapsedTimer t;
            t.start();
            bare.setText(next);
            sessionOnly.push_back(double(t.nsecsElapsed()) / 1e6);
            t.start();
            volatile auto found = recognizeLanguage(firstCharacters(next, SummarizeSession::kDetectedCharacters));
            (void)found;
            cld2.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        print("bare CLD2 call", cld2);
        print("session setText", sessionOnly);
        std::printf("  aim: the session under 2 ms\n");
    }
    std::printf("  text %lld characters, detected %s\n", session.textCharacters(),
                qPrintable(session.detected().value_or(QStringLiteral("none"))));

    // First streamed text on screen.
    session.setText(SummarizePreview::sampleMemo());
    settle();
    ResultTextView *result = view->panes()->summaryPane()->resultView();
    FrameWatch pageFrame(result->viewport());
    bool waiting = false;
    QObject::connect(&session, &SummarizeSession::resultChanged, [&] {
        if (waiting && !session.result().isEmpty()) {
            waiting = false;
            pageFrame.arm();
        }
    });
    runtime.hold();
    std::vector<double> firstOnPage, firstPlain;
    FrameWatch plainFrame(plain->viewport());
    const int runs = 40;
    for (int i = 0; i < runs + 2; ++i) {
        waiting = true;
        session.start();
        if (!waitFor([&] { return pageFrame.done && !session.isRunning(); })) {
            std::printf("  run %d did not show its first text\n", i);
            return 1;
        }
        settle();
        plain->clear();
        settle();
        plainFrame.arm();
        plain->setPlainText(QStringLiteral("- The "));
        waitFor([&] { return plainFrame.done; });
        settle();
        if (i >= 2) { // the first runs load the model and warm the caches
            firstOnPage.push_back(pageFrame.ms);
            firstPlain.push_back(plainFrame.ms);
        }
        pageFrame.done = false;
    }
    std::printf("first streamed text on screen after the session receives the first token, %d runs:\n", runs);
    print("plain text editor", firstPlain);
    print("Summarize summary pane", firstOnPage);
    std::printf("  aim: under 16 ms\n");
    runtime.release();
    bool quit = false;
    [](LLMRuntime *r, bool *done) -> QCoro::Task<> {
        co_await r->prepareToQuit();
        *done = true;
    }(&runtime, &quit);
    waitFor([&] { return quit; });
    return 0;
}
