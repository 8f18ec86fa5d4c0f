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
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizepanes.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarizetextpane.h"
#include "tools/summarize/summarizeview.h"
#include "tools/summarize/summarypane.h"
#include "tools/texttool/textsourceeditor.h"
#include "ui/resulttextview.h"
#include "workspace/handofffakes.h"
#include "workspace/pinnedtools.h"

#include "../support/openlibrary.h"
#include "../support/textpagebench.h"
#include "../support/texttoolwindow.h"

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
    removeOnFailure(dir.path().toStdString());
    const test::StandIn standIn(QJsonObject{{QStringLiteral("tokens"), QJsonArray{"- The ", "office ", "moves."}},
                                            {QStringLiteral("tokenDelayMs"), 20}},
                                test::StandIn::Recording::Off);
    LLMServer server(helper);
    const std::unique_ptr<LLMRuntime> owned = test::standInRuntime(server, standIn, [] { return true; });
    LLMRuntime &runtime = *owned;
    // The first-text clock starts when the session is handed the first token.
    FrameWatch *armed = nullptr;
    FirstTextClock clock(runtime, [&] {
        if (armed)
            armed->arm();
    });

    TextToolWindow<SummarizeSession, SummarizeView> summarize(clock, standIn, dir.path() + QStringLiteral("/Library"));
    SummarizeSession &session = summarize.session;
    SummarizeView *view = summarize.view;
    settle();

    // A 5,000-character text: the sample memo, repeated.
    QString text;
    while (text.size() < 5000)
        text += SummarizeFeature::previewSamples(SummaryStyle::KeyPoints).text + QStringLiteral("\n\n");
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
    const Beside typing = typeBeside(editor, plain, keys);
    const std::vector<double> &page = typing.ours, &reference = typing.reference;
    std::printf("one keystroke into a 5,000-character text, %d keys, until idle:\n", keys);
    print("plain text editor", reference);
    print("Summarize page", page);
    row("Summarize keystroke, page vs plain editor", median(page), median(reference), "ms");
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
        row("Summarize session setText vs CLD2 call", median(sessionOnly), median(cld2), "ms", Aim::under(2));
    }
    std::printf("  text %lld characters, detected %s\n", session.textCharacters(),
                qPrintable(session.detected().value_or(QStringLiteral("none"))));

    // First streamed text on screen.
    session.setText(SummarizeFeature::previewSamples(SummaryStyle::KeyPoints).text);
    settle();
    ResultTextView *result = view->panes()->summaryPane()->resultView();
    FrameWatch pageFrame(result->viewport());
    armed = &pageFrame;
    runtime.hold();
    const int runs = 40;
    const Beside firstText = firstTextOnScreen(session, pageFrame, plain, QStringLiteral("- The "), runs);
    const std::vector<double> &firstOnPage = firstText.ours, &firstPlain = firstText.reference;
    std::printf("first streamed text on screen after the session receives the first token, %d runs:\n", runs);
    print("plain text editor", firstPlain);
    print("Summarize summary pane", firstOnPage);
    row("Summarize first text on screen vs plain", median(firstOnPage), median(firstPlain), "ms", Aim::under(16));
    runtime.release();
    run(runtime.prepareToQuit());
    return 0;
}
