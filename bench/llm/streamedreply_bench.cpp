// Streams replies from the stand-in server over loopback, once through LLMRuntime and once as
// a direct HTTP request with the same key, alternating in one run, and prints:
//  - time to the first streamed text (median and p90 over many short replies);
//  - tokens per second for a long reply (median over several runs).

#include "core/continuousclock.h"
#include "core/promise.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/standinserver.h"

#include "../support/eventwait.h"
#include "../support/summaryrow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

using namespace velmora;
using bench::Aim;
using bench::percentile;
using bench::row;
using namespace std::chrono;

namespace {

using Clock = ContinuousClock;

// Result of one streamed reply, filled the same way by both paths so the rounds can be compared
// field by field. Times count from just before the request is built.
struct Timing {
    // Stays 0 when a reply brings no text at all, since only the first piece sets it.
    double firstMs = 0;
    double totalMs = 0;
    // Text events on the runtime path, content lines on the direct one; both should equal the
    // number of scripted tokens.
    long pieces = 0;
};

// Both paths start from this request, so they ask for the same work. maxTokens lies well above the
// 20000 pieces of the long reply, so it does not cut the script short.
LLMChatRequest request() {
    LLMChatRequest r;
    r.messages = {{QStringLiteral("user"), QStringLiteral("Summarize this text please.")}};
    r.temperature = 0;
    r.maxTokens = 100000;
    r.stream = true;
    return r;
}

// Drains the stream until next() yields nothing, so totalMs covers the whole reply and not just
// its text events.
QCoro::Task<Timing> throughRuntime(LLMRuntime *runtime) {
    Timing t;
    const auto start = Clock::now();
    LLMEventStream stream = runtime->stream(request());
    while (auto event = co_await stream.next()) {
        if (event->kind != LLMStreamEvent::Kind::Text)
            continue;
        if (t.pieces++ == 0)
            t.firstMs = duration<double, std::milli>(Clock::now() - start).count();
    }
    t.totalMs = duration<double, std::milli>(Clock::now() - start).count();
    co_return t;
}

// The same request by hand: POST, read lines, count the "data:" lines that carry content.
QCoro::Task<Timing> direct(QNetworkAccessManager *network, QUrl base, QString key) {
    Timing t;
    const auto began = Clock::now();
    QNetworkRequest http(QUrl(base.toString() + QStringLiteral("/v1/chat/completions")));
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    http.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    QNetworkReply *reply = network->post(http, request().encode());
    QByteArray buffer;
    // The handlers below capture locals by reference. That holds because the coroutine frame stays
    // alive while it is suspended on this promise.
    Promise<void> done;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        buffer += reply->readAll();
        // A read can end in the middle of a line. With "data: a\nda" in the buffer, the first line
        // is handled, start becomes 8 and "da" waits for the next read.
        qsizetype start = 0, nl;
        while ((nl = buffer.indexOf('\n', start)) >= 0) {
            const QByteArrayView line(buffer.constData() + start, nl - start);
            // Skips the blank lines between events and markers such as "data: [DONE]", which carry
            // no content field.
            if (line.startsWith("data:") && line.contains("\"content\"")) {
                if (t.pieces++ == 0)
                    t.firstMs = duration<double, std::milli>(Clock::now() - began).count();
            }
            start = nl + 1;
        }
        // Done once after the loop, because the views point into the buffer and removing line by
        // line would shift the remaining bytes each time.
        buffer.remove(0, start);
    });
    // finished also fires after a network error, so a broken reply ends the wait too, with fewer
    // pieces counted.
    QObject::connect(reply, &QNetworkReply::finished, [&] { done.resolve(); });
    co_await done;
    // The coroutine may be resumed from inside the reply's own finished signal, so the reply is
    // deleted later from the event loop, not here.
    reply->deleteLater();
    t.totalMs = duration<double, std::milli>(Clock::now() - began).count();
    co_return t;
}

QCoro::Task<int> measure(QString helper) {
    test::StandIn standIn({}, test::StandIn::Recording::Off);
    auto writeScript = [&](int pieces) {
        QJsonArray tokens;
        // The index wraps at 10, so each token has the same length however long the reply: "tok0 "
        // to "tok9 ", then "tok0 " again.
        for (int i = 0; i < pieces; ++i)
            tokens.append(QStringLiteral("tok%1 ").arg(i % 10));
        standIn.setScript(QJsonObject{{QStringLiteral("tokens"), tokens}});
    };

    LLMServer server(helper);
    // Declared after server and standIn, so it is destroyed before them.
    const std::unique_ptr<LLMRuntime> owned = test::standInRuntime(server, standIn, [] { return true; });
    LLMRuntime &runtime = *owned;
    QNetworkAccessManager network;
    // Keeps an application-wide proxy from sitting between the direct request and the loopback
    // server.
    network.setProxy(QNetworkProxy::NoProxy);

    // Short replies: first-text latency on a warm model.
    writeScript(8);
    // Stays in force through both measurements and is paired with release() near the end.
    runtime.hold();
    {
        const bench::WaitLimit limit("the first reply, which loads the model", minutes(2));
        (void)co_await throughRuntime(&runtime);
    }
    // The reply above is thrown away so that loading the model does not enter these samples.
    // Taking both paths in every round spreads any drift of the machine over both.
    const int rounds = 200;
    std::vector<double> viaRuntime, viaDirect;
    for (int i = 0; i < rounds; ++i) {
        const bench::WaitLimit limit("the short replies of round " + std::to_string(i), minutes(1));
        viaDirect.push_back((co_await direct(&network, server.baseUrl(), server.apiKey())).firstMs);
        viaRuntime.push_back((co_await throughRuntime(&runtime)).firstMs);
    }
    std::printf("first streamed text, %d short replies each, warm model:\n", rounds);
    std::printf("  direct HTTP : median %.3f ms, p90 %.3f ms\n", percentile(viaDirect, 0.5),
                percentile(viaDirect, 0.9));
    std::printf("  LLMRuntime  : median %.3f ms, p90 %.3f ms\n", percentile(viaRuntime, 0.5),
                percentile(viaRuntime, 0.9));
    std::printf("  added by the runtime: median %.3f ms (aim: under 5 ms)\n",
                percentile(viaRuntime, 0.5) - percentile(viaDirect, 0.5));
    row("LLM first streamed text vs direct HTTP", percentile(viaRuntime, 0.5), percentile(viaDirect, 0.5), "ms",
        Aim::addedUnder(5));

    // A long reply: throughput. The stand-in reads its script at launch, so restart it.
    const int pieces = 20000;
    writeScript(pieces);
    {
        const bench::WaitLimit limit("the language-model server to stop and start again", minutes(2));
        // The runtime has to go first after the stop: its request brings the server back, while
        // direct() merely posts to an address that must already answer.
        co_await server.terminate();
        (void)co_await throughRuntime(&runtime);
    }
    std::vector<double> rateRuntime, rateDirect;
    for (int i = 0; i < 9; ++i) {
        const bench::WaitLimit limit("the long replies of round " + std::to_string(i), minutes(2));
        // Address and key are asked for again in each round, so the values are those of the
        // restarted server.
        const Timing d = co_await direct(&network, server.baseUrl(), server.apiKey());
        const Timing r = co_await throughRuntime(&runtime);
        // The time includes the wait for the first piece. For example, 20000 pieces in 500 ms give
        // 40000 tokens/s.
        rateDirect.push_back(double(d.pieces) / (d.totalMs / 1000.0));
        rateRuntime.push_back(double(r.pieces) / (r.totalMs / 1000.0));
        // A short round is reported but stays in the median, its rate based on the pieces that did
        // arrive.
        if (d.pieces != pieces || r.pieces != pieces)
            std::printf("  (short read: direct %ld, runtime %ld)\n", d.pieces, r.pieces);
    }
    const double md = percentile(rateDirect, 0.5), mr = percentile(rateRuntime, 0.5);
    std::printf("long reply, %d tokens, median of 9:\n", pieces);
    std::printf("  direct HTTP : %.0f tokens/s\n", md);
    // With medians of 38000 and 40000 tokens/s this prints 95.0%, which meets the aim of more than
    // 0.9.
    std::printf("  LLMRuntime  : %.0f tokens/s (%.1f%% of direct; aim: within 10%%)\n", mr, 100.0 * mr / md);
    row("LLM long reply throughput vs direct HTTP", mr, md, "tok/s", Aim::ratioOver(0.9));

    runtime.release();
    const bench::WaitLimit limit("the language model to stop", minutes(1));
    co_await runtime.prepareToQuit();
    co_return 0;
}

} // namespace

int main(int argc, char **argv) {
    // Writing to a pipe or socket whose other end has closed then returns an error instead of
    // killing the benchmark, which stops a server midway.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QString helper = QStringLiteral(VELMORA_HELPERS_DIR "/") + QLatin1StringView(LLMServer::kExecutableName);
    // A first argument replaces the built-in helper path, so another server executable can be
    // measured.
    if (argc > 1)
        helper = QString::fromLocal8Bit(argv[1]);
    // Each wait inside has its own limit; this one is only the sum of theirs.
    return bench::run(measure(helper), minutes(30));
}
