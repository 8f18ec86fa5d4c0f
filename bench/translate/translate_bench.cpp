// The Translate page under typing and streaming, on the stand-in language-model server and a
// real Library in a temporary folder:
// - one keystroke into a 5,000-character source: the editor, the session's detection and
//   counts, the page's labels and the draft's save, until the event loop is idle again; beside
//   it the same keystroke into a plain text editor holding the same text;
// - the first streamed text on screen: from the moment the session is handed the server's first
//   token to the end of the frame that shows it; beside it a plain text editor showing the same
//   text and painting it;
// - a 5,000-character source on a model caught in a loop (one word a millisecond without end): the
//   longest wait of the event loop during three seconds of it, and Stop until the run has ended
//   and the page has painted it; beside them the same on a model streaming one word every 20 ms;
// - a 5,000-character source on a model caught in a loop, as fast as the page reads, one word a
//   piece and 2,400 characters a piece: the longest wait of the event loop until the run is cut
//   at its bound, Stop halfway to it until the ended run is painted, and the cut text laid out
//   again at a new width (the page shown again);
// - Ctrl+Q in the program as the composition root builds it, its Translate page shown with the
//   5,000-character source on that model, one word a piece, halfway to the cut: from the quit
//   asked until it is confirmed (the run stopped, the server gone); beside the same quit with the
//   page idle.
// Run with QT_QPA_PLATFORM=offscreen.

#include "app/apppages.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "core/defaults.h"
#include "library/library.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/standinserver.h"
#include "text/wordcount.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatepanes.h"
#include "tools/translate/translatesession.h"
#include "tools/translate/translateview.h"
#include "ui/resulttextview.h"
#include "workspace/handofffakes.h"
#include "workspace/pinnedtools.h"
#include "workspace/textmodelreadiness.h"

#include "../support/loopgaps.h"
#include "../support/openlibrary.h"
#include "../support/programhome.h"
#include "../support/textpagebench.h"
#include "../support/texttoolwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

using namespace velmora;

using namespace velmora::bench;

namespace {

using TranslatePage = TextToolWindow<TranslateSession, TranslateView>;

// The first paint of any widget once armed, flushed: the page's next frame.
class NextFrame : public QObject {
public:
    NextFrame() { qApp->installEventFilter(this); }
    void arm() {
        armed = true;
        done = false;
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (armed && event->type() == QEvent::Paint) {
            armed = false;
            QMetaObject::invokeMethod(
                this, [this] { done = true; }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    bool armed = false;
    bool done = false;
};

// A Translate page of its own on the stand-in server playing the script, with the source set and
// the model held loaded between runs.
struct StreamedPage {
    StreamedPage(const QString &helper, const QString &libraryFolder, const QJsonObject &script, const QString &source)
        : standIn(script, test::StandIn::Recording::Off), server(helper),
          runtime(test::standInRuntime(server, standIn, [] { return true; })), page(*runtime, standIn, libraryFolder) {
        page.session.setText(source);
        settle();
        runtime->hold();
    }
    ~StreamedPage() {
        runtime->release();
        run(runtime->prepareToQuit());
    }
    StreamedPage(const StreamedPage &) = delete;
    StreamedPage &operator=(const StreamedPage &) = delete;

    // Stops the run under way: the ms until it has ended and the page has painted it.
    double stop() {
        QElapsedTimer stopped;
        stopped.start();
        page.session.stop();
        waitFor("the run to end after Stop", [&] { return !page.session.isRunning(); });
        // The page shows the ended run once its next frame is out.
        frame.arm();
        waitFor("the frame after Stop", [&] { return frame.done; });
        return double(stopped.nsecsElapsed()) / 1e6;
    }

    const test::StandIn standIn;
    LLMServer server;
    const std::unique_ptr<LLMRuntime> runtime;
    TranslatePage page;
    NextFrame frame;
};

struct UnderStream {
    double longestWait = 0; // ms between two turns of a timer due every millisecond
    double stop = 0;        // ms from Stop to the page painted with the run ended
};

// A Translate page of its own with the source on a server streaming one word a piece (without end
// when endless), run `runs` times: three seconds of the stream, then Stop. The source is long
// enough that an endless stream is not cut at its bound within the three seconds.
std::vector<UnderStream> streamThenStop(const QString &helper, const QString &libraryFolder, const QString &source,
                                        bool endless, int runs) {
    QJsonObject script{{QStringLiteral("tokens"), QJsonArray{"word "}}, {QStringLiteral("tokenDelayMs"), 20}};
    if (endless) {
        script.insert(QStringLiteral("endlessPieces"), true);
        script.insert(QStringLiteral("tokenDelayMs"), 1);
    } else {
        // Longer than the stretch measured: the run is still going at Stop.
        QJsonArray words;
        for (int i = 0; i < 1000; ++i)
            words.append(QStringLiteral("word "));
        script.insert(QStringLiteral("tokens"), words);
    }
    StreamedPage streamed(helper, libraryFolder, script, source);
    TranslateSession &session = streamed.page.session;

    std::vector<UnderStream> figures;
    for (int i = 0; i < runs + 1; ++i) {
        session.start();
        waitFor("the stream's first words on the page", [&] { return !session.result().isEmpty(); });
        UnderStream figure;
        LoopGaps probe(std::chrono::milliseconds(1));
        QElapsedTimer stretch;
        stretch.start();
        probe.start();
        waitFor("three seconds of the stream", [&] { return stretch.elapsed() >= 3000 || !session.isRunning(); });
        probe.stop();
        figure.longestWait = probe.longest;
        if (!session.isRunning())
            failBenchmark("the stream ended by itself before Stop");
        figure.stop = streamed.stop();
        settle();
        // The first run starts the server and is left out.
        if (i > 0)
            figures.push_back(figure);
    }
    return figures;
}

struct ToTheCut {
    double longestWait = 0; // ms between two turns of a timer due every millisecond, start to cut
    double toCut = 0;       // ms from the start to the run ended at its cut
    double shownAgain = 0;  // ms from a new width of the page to its next frame, the cut text shown
    double stop = 0;        // ms from Stop, halfway to the cut, to the page painted with the run ended
    qint64 characters = 0;  // of the cut text
};

// A Translate page of its own with the source on a server streaming the piece without end, as
// fast as the page reads it: `runs` runs to the cut, each followed by one stopped halfway to it.
std::vector<ToTheCut> floodToTheCut(const QString &helper, const QString &libraryFolder, const QString &source,
                                    const QString &piece, int runs) {
    const QJsonObject script{{QStringLiteral("tokens"), QJsonArray{piece}}, {QStringLiteral("endlessPieces"), true}};
    StreamedPage streamed(helper, libraryFolder, script, source);
    TranslatePage &page = streamed.page;
    TranslateSession &session = page.session;

    std::vector<ToTheCut> figures;
    for (int i = 0; i < runs + 1; ++i) {
        ToTheCut figure;
        LoopGaps probe(std::chrono::milliseconds(1));
        QElapsedTimer started;
        started.start();
        probe.start();
        session.start();
        waitFor("the flood's cut", [&] { return !session.isRunning(); });
        figure.toCut = double(started.nsecsElapsed()) / 1e6;
        probe.stop();
        figure.longestWait = probe.longest;
        if (!session.isCutPastAnyAnswer())
            failBenchmark("the flood ended otherwise than at its cut");
        figure.characters = session.result().size();
        settle();

        // The page shown again at another width lays its text out anew.
        QElapsedTimer shown;
        shown.start();
        streamed.frame.arm();
        page.window.resize(page.window.width() - 100, page.window.height());
        waitFor("the frame at the new width", [&] { return streamed.frame.done; });
        figure.shownAgain = double(shown.nsecsElapsed()) / 1e6;
        page.window.resize(page.window.width() + 100, page.window.height());
        settle();

        session.start();
        waitFor("half of the flood on the page", [&] { return session.result().size() >= figure.characters / 2; });
        if (!session.isRunning())
            failBenchmark("the flood was cut before Stop");
        figure.stop = streamed.stop();
        settle();
        // The first run starts the server and is left out.
        if (i > 0)
            figures.push_back(figure);
    }
    return figures;
}

// Ctrl+Q in the program as the composition root builds it, its Translate page shown with the
// source: the ms from the quit asked until it is confirmed, halfway to the cut of a model that
// streams one word a piece without end when flooding, with the page idle otherwise.
double quitDuringFlood(const QString &helpers, const QString &source, bool flooding) {
    QTemporaryDir home;
    removeOnFailure(home.path().toStdString());
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    // A writing model of the user's own: the stand-in server plays the script it holds.
    const QString model = home.path() + QStringLiteral("/model.gguf");
    QFile file(model);
    const QJsonObject script{{QStringLiteral("tokens"), QJsonArray{"word "}}, {QStringLiteral("endlessPieces"), true}};
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(script).toJson(QJsonDocument::Compact)) < 0)
        failBenchmark("could not write the writing model's script");
    file.close();
    Defaults defaults{QString()};
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-textModelFile"), model});
    AppServices services(defaults, fakeAppPlatform(), programOptions(home.path(), helpers));
    run(services.libraryHandedOff());
    waitFor("the writing model ready", [&] { return services.featureServices().textModel->isReady(); });
    QWidget window;
    window.resize(1100, 760);
    QWidget *page = services.pages().createPage(WorkspacePage::tool(WorkspaceTool::Translate), &window);
    if (!page)
        failBenchmark("no Translate page");
    page->resize(window.size());
    window.show();
    TranslateSession &session = services.feature<TranslateFeature>()->session();
    session.setText(source);
    settle();
    if (flooding) {
        session.start();
        // About half of the 26,600 characters the one-word flood of this source is cut at.
        waitFor(
            "half of the flood on the page", [&] { return session.result().size() >= 13000; }, std::chrono::minutes(2));
        if (!session.isRunning())
            failBenchmark("the flood ended before Ctrl+Q");
    }
    return quitConfirmedMs(services, defaults, "the quit confirmed");
}

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QString helper = QStringLiteral(VELMORA_HELPERS_DIR "/") + QLatin1StringView(LLMServer::kExecutableName);
    if (argc > 1)
        helper = QString::fromLocal8Bit(argv[1]);

    QTemporaryDir dir;
    removeOnFailure(dir.path().toStdString());
    const test::StandIn standIn(
        QJsonObject{{QStringLiteral("tokens"), QJsonArray{"Dear ", "Tanaka-san, ", "thank ", "you."}},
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

    TranslatePage translate(clock, standIn, dir.path() + QStringLiteral("/Library"));
    TranslateSession &session = translate.session;
    TranslateView *view = translate.view;
    settle();

    // A 5,000-character source: the sample letter, repeated.
    QString source;
    while (source.size() < 5000)
        source += TranslateFeature::previewSamples().text + QStringLiteral("\n\n");
    source.truncate(5000);
    session.setText(source);
    settle();
    TranslatePanes *panes = view->panes();
    panes->editor()->setFocus(Qt::MouseFocusReason);
    panes->editor()->moveCursor(QTextCursor::End);
    settle();

    QWidget plainWindow;
    auto *plainLayout = new QVBoxLayout(&plainWindow);
    auto *plain = new QPlainTextEdit(source);
    // The same face and size as the page's source editor.
    plain->setFont(panes->editor()->font());
    plainLayout->addWidget(plain);
    plainWindow.resize(1100, 760);
    plainWindow.show();
    plain->moveCursor(QTextCursor::End);
    settle();

    const int keys = 400;
    const Beside typing = typeBeside(panes->editor(), plain, keys);
    const std::vector<double> &page = typing.ours, &reference = typing.reference;
    std::printf("one keystroke into a 5,000-character source, %d keys, until idle:\n", keys);
    print("plain text editor", reference);
    print("Translate page", page);
    row("Translate keystroke, page vs plain editor", median(page), median(reference), "ms", Aim::addedUnder(2));
    std::printf("  added by the session and page: median %.3f ms (aim: under 2 ms)\n",
                percentile(page, 0.5) - percentile(reference, 0.5));
    {
        // Where the time goes: the session alone (detection, counts, draft) without the page.
        TranslateSession::Dependencies alone;
        alone.llm = &runtime;
        TranslateSession bare(std::move(alone));
        bare.setText(source);
        std::vector<double> sessionOnly, counting, detecting;
        for (int i = 0; i < keys; ++i) {
            const QString next = i % 2 == 0 ? source + QStringLiteral("a") : source;
            QElapsedTimer t;
            t.start();
            bare.setText(next);
            sessionOnly.push_back(double(t.nsecsElapsed()) / 1e6);
            t.start();
            volatile qint64 n = countCharacters(next);
            (void)n;
            counting.push_back(double(t.nsecsElapsed()) / 1e6);
            t.start();
            volatile auto found = detectLanguage(next, TranslateLanguage::English);
            (void)found;
            detecting.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        print("of which: session setText", sessionOnly);
        print("  counting characters", counting);
        print("  detecting the language", detecting);
    }
    std::printf("  source %lld characters, detected %s\n", session.textCharacters(),
                session.detected() ? qPrintable(toString(*session.detected())) : "none");

    // First streamed text on screen.
    session.setText(TranslateFeature::previewSamples().text);
    settle();
    FrameWatch pageFrame(panes->resultView()->viewport());
    armed = &pageFrame;
    runtime.hold();
    const int runs = 40;
    const Beside firstText = firstTextOnScreen(session, pageFrame, plain, QStringLiteral("Dear "), runs);
    const std::vector<double> &firstOnPage = firstText.ours, &firstPlain = firstText.reference;
    std::printf("first streamed text on screen after the session receives the first token, %d runs:\n", runs);
    print("plain text editor", firstPlain);
    print("Translate result pane", firstOnPage);
    row("Translate first text on screen vs plain", median(firstOnPage), median(firstPlain), "ms", Aim::under(16));
    runtime.release();
    run(runtime.prepareToQuit());

    const int stops = 5;
    const auto column = [](const std::vector<UnderStream> &figures, double UnderStream::*field) {
        std::vector<double> values;
        for (const UnderStream &figure : figures)
            values.push_back(figure.*field);
        return values;
    };
    const std::vector<UnderStream> looping =
        streamThenStop(helper, dir.path() + QStringLiteral("/Looping"), source, true, stops);
    const std::vector<UnderStream> steady =
        streamThenStop(helper, dir.path() + QStringLiteral("/Steady"), source, false, stops);
    std::printf("a model caught in a loop, one word a millisecond without end, %d runs:\n", stops);
    print("one word every 20 ms: wait", column(steady, &UnderStream::longestWait));
    print("endless words: wait", column(looping, &UnderStream::longestWait));
    print("one word every 20 ms: Stop", column(steady, &UnderStream::stop));
    print("endless words: Stop", column(looping, &UnderStream::stop));
    row("Translate, endless one-word stream: longest event-loop wait in 3 s vs a steady stream",
        median(column(looping, &UnderStream::longestWait)), median(column(steady, &UnderStream::longestWait)), "ms",
        Aim::under(100));
    row("Translate, endless one-word stream: Stop to the ended run painted vs a steady stream",
        median(column(looping, &UnderStream::stop)), median(column(steady, &UnderStream::stop)), "ms",
        Aim::under(1000));

    const int cuts = 3;
    for (const auto &[name, piece] : {std::pair{"one word", QStringLiteral("word ")},
                                      std::pair{"2,400 characters", QStringLiteral("wide ").repeated(480)}}) {
        const std::vector<ToTheCut> flooded =
            floodToTheCut(helper, dir.path() + QStringLiteral("/Cut ") + QLatin1StringView(name), source, piece, cuts);
        const auto of = [&](double ToTheCut::*field) {
            std::vector<double> values;
            for (const ToTheCut &figure : flooded)
                values.push_back(figure.*field);
            return values;
        };
        std::printf("a 5,000-character source on a model caught in a loop, %s a piece as fast as read, %d runs "
                    "(%lld characters kept at the cut):\n",
                    name, cuts, flooded.empty() ? 0LL : qint64(flooded.front().characters));
        print("wait, start to cut", of(&ToTheCut::longestWait));
        print("start to cut", of(&ToTheCut::toCut));
        print("Stop halfway", of(&ToTheCut::stop));
        print("new width, next frame", of(&ToTheCut::shownAgain));
        const std::string road = std::string("Translate 5,000 characters, endless stream of ") + name + " a piece";
        row(road + ": longest event-loop wait to its cut vs a steady stream's", median(of(&ToTheCut::longestWait)),
            median(column(steady, &UnderStream::longestWait)), "ms", Aim::under(100));
        row(road + ": Stop halfway to the ended run painted vs a steady stream's", median(of(&ToTheCut::stop)),
            median(column(steady, &UnderStream::stop)), "ms", Aim::under(1000));
        row(road + ": the cut text at a new width, next frame", median(of(&ToTheCut::shownAgain)), NAN, "ms",
            Aim::under(100));
    }

    // The helpers are those built beside the language-model server the benchmark was given.
    const QString helpers = QFileInfo(helper).absolutePath();
    std::vector<double> quitFlooded, quitIdle;
    for (int i = 0; i < cuts + 1; ++i) {
        const double flooded = quitDuringFlood(helpers, source, true);
        const double idle = quitDuringFlood(helpers, source, false);
        // The first round warms the server's start: left out.
        if (i > 0) {
            quitFlooded.push_back(flooded);
            quitIdle.push_back(idle);
        }
    }
    std::printf("Ctrl+Q in the program, the Translate page on a 5,000-character source, %d runs:\n", cuts);
    print("one-word flood halfway to its cut", quitFlooded);
    print("page idle", quitIdle);
    row("Translate 5,000 characters, endless stream of one word a piece: Ctrl+Q halfway to its cut to the quit "
        "confirmed, vs the page idle",
        median(quitFlooded), median(quitIdle), "ms", Aim::under(1000));
    return 0;
}
