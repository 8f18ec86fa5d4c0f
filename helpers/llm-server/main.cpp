// llm-helper: a stand-in for the local language-model server.
//
// Started with the server's fixed command line and an environment of exactly LLAMA_API_KEY and
// LLAMA_SERVER_ROUTER_PORT, it serves GET /health, GET /metrics (llama-server's counts, of which
// "llamacpp:requests_processing": the chats it works on, each until its end or until it notices
// at its next piece that the client went away) and POST /v1/chat/completions (plain and
// streamed) on 127.0.0.1, checking the bearer key. What it answers is scripted by the model
// file: a JSON object with any of these keys (a file that is not such an object, like a real
// model, gives the defaults). It runs as llama-server does as a router's child (the variable
// LLAMA_SERVER_ROUTER_PORT, which the application always sets): SIGTERM ends it while it loads,
// but once it has answered healthy it ignores SIGTERM and leaves only when its standard input
// closes (with status 1). It takes the command line with or without the three draft-model
// options.
//
// Unscripted, it answers the way a writing model would: a request one of the tool rules below
// recognises gets the text of its tagged block back, changed so a person can see which tool ran;
// any other request gets its last message back.
//   cleanup         "<transcript>" then "Clean the speech-to-text transcript above.": the
//                   transcript with its first letter capitalised and a full stop at the end
//   translate       "<text>" then "Translate the text above from S to T.": "[T] " and the text
//   summarize       "Summarize the text in <text> ...": "Summary: " and the text's first
//                   sentence; "List the key points ...": each line of the text as a "- " bullet
//   proofread       a "You are a careful proofreader" system prompt: "<corrected>", a line
//                   break, the last <text> block with doubled words and doubled Japanese
//                   particles ("をを") dropped and its first letter capitalised, and a line
//                   break (where the stop string "</corrected>" stops)
//   compose         "Turn the spoken text in <text> into ...": the text between a greeting and
//                   a sign-off for an email (in Japanese for "Write in Japanese." and the
//                   business email), as "- " bullets for bullet points
//
//   reply           text of the reply (default: by the rules above)
//   echo            true: answer with the last message whatever it is (a model repeating its prompt)
//   tokens          the reply as explicit pieces (default: the reply split after each space)
//   repeat          send the pieces this many times (default 1)
//   readyDelayMs    /health answers 503 for this long after start; negative = never ready
//   tokenDelayMs    pause before each streamed piece
//   stallMs         pause before answering a chat request at all
//   finishReason    finish reason of the reply (default "stop"); "" sends none
//   httpStatus      answer chat requests with this status instead (e.g. 500)
//   apiKey          expect this key on chats instead of LLAMA_API_KEY (to provoke 401)
//   exitWhileLoading  the first N launches exit during loading (counted in <model>.count)
//   exitStatus      status of every scripted exit (default 7)
//   exitAfter       exit in the middle of a stream after N pieces
//   cutAfter        end the body after N pieces, without finish reason or end marker
//   dropMidLineAfter  after N pieces, send half a line and drop the connection
//   endlessLine     stream one "data:" line that never ends, 64 KiB a millisecond, until the client goes away
//   endlessLines    stream comment lines of 256 KiB (which carry no chunk) without end, as fast as
//                   the connection takes them, until the client goes away
//   endlessPieces   stream the reply's pieces as valid chunks over and over without end, as fast
//                   as the connection takes them (with tokenDelayMs, a round of them after each
//                   pause, as a model caught in a loop makes them), until the client goes away
//                   (the bytes written then are recorded in <path>.sent)
//   plainDropAfter  answer a plain request with its full Content-Length but drop the
//                   connection after this many bytes of the body
//   injectAfter / injectLine   write the raw line after N pieces (e.g. "data: {oops")
//   omitDone        end a finished stream without the "[DONE]" line
//   errorAfter      after N pieces send the real server's error line (a "data:" line whose
//                   chunk is {"error": {"code", "message", "type"}}) and end the body
//   errorCode / errorMessage   what that line carries (default 500 and "scripted failure")
//   noMtp           a model without MTP layers: the draft-model options make it exit at load
//                   with status 1, as the real server does
//   ignoreStop      a hung server: ignores SIGTERM and the end of its input; only SIGKILL ends it
//   crashIfStoppedBusy  as llama-server does now and then: when its input closes while it works on a
//                   chat, it dies of SIGSEGV (recorded in <path>.crashes first)
//   unloadable      a file it cannot load: writes llama-server's lines about it to standard error
//                   and exits with status 1 during loading
//   plainBody       answer plain requests with this raw body
//   plainFlood      answer plain requests with a body that never ends: the start of a reply, then
//                   its text 64 KiB at a time, as fast as the connection takes it, until the client
//                   goes away (the bytes written then are recorded in <path>.sent)
//   contextTokens   the model's context in tokens, each byte of the messages one token: a chat
//                   that does not fit gets llama-server's answer, status 400 with an
//                   "exceed_context_size_error"
//   metricsWaitForIdle  /metrics answers only once no chat is in progress, as llama-server's
//                   main loop takes a metrics task up only between its steps of work
//   recordTo        append one JSON line per launch (arguments, environment) to <path>.launches,
//                   each request body as one line to <path>.requests, a line per streamed piece
//                   sent to <path>.pieces, one per stream whose client went away to
//                   <path>.aborts, "input closed" to <path>.ends when it leaves because its
//                   input closed, and the bytes of a flooded plain reply or endless stream to
//                   <path>.sent

#include <httplib.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Script {
    std::optional<std::string> reply;
    bool echo = false;
    std::vector<std::string> tokens;
    int repeat = 1;
    long readyDelayMs = 0;
    long tokenDelayMs = 0;
    long stallMs = 0;
    std::string finishReason = "stop";
    int httpStatus = 200;
    std::optional<std::string> apiKey;
    int exitWhileLoading = 0;
    int exitStatus = 7;
    long exitAfter = -1;
    long cutAfter = -1;
    long dropMidLineAfter = -1;
    bool endlessLine = false;
    bool endlessLines = false;
    bool endlessPieces = false;
    long plainDropAfter = -1;
    long injectAfter = -1;
    std::string injectLine = "data: {oops";
    bool omitDone = false;
    long errorAfter = -1;
    int errorCode = 500;
    std::string errorMessage = "scripted failure";
    bool noMtp = false;
    bool ignoreStop = false;
    bool crashIfStoppedBusy = false;
    bool unloadable = false;
    std::optional<std::string> plainBody;
    bool plainFlood = false;
    long contextTokens = -1;
    bool metricsWaitForIdle = false;
    std::string recordTo;
};

Script readScript(const std::string &path) {
    Script s;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return s;
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1 << 20));
    if (!doc.isObject())
        return s;
    const QJsonObject o = doc.object();
    auto str = [&](const char *k, std::string &out) {
        if (o.contains(QLatin1String(k)))
            out = o.value(QLatin1String(k)).toString().toStdString();
    };
    auto num = [&](const char *k, auto &out) {
        if (o.contains(QLatin1String(k)))
            out = decltype(out + 0)(o.value(QLatin1String(k)).toDouble());
    };
    if (o.contains(QLatin1String("reply")))
        s.reply = o.value(QLatin1String("reply")).toString().toStdString();
    s.echo = o.value(QLatin1String("echo")).toBool();
    for (const auto &t : o.value(QLatin1String("tokens")).toArray())
        s.tokens.push_back(t.toString().toStdString());
    num("repeat", s.repeat);
    num("readyDelayMs", s.readyDelayMs);
    num("tokenDelayMs", s.tokenDelayMs);
    num("stallMs", s.stallMs);
    str("finishReason", s.finishReason);
    num("httpStatus", s.httpStatus);
    if (o.contains(QLatin1String("apiKey")))
        s.apiKey = o.value(QLatin1String("apiKey")).toString().toStdString();
    num("exitWhileLoading", s.exitWhileLoading);
    num("exitStatus", s.exitStatus);
    num("exitAfter", s.exitAfter);
    num("cutAfter", s.cutAfter);
    num("dropMidLineAfter", s.dropMidLineAfter);
    s.endlessLine = o.value(QLatin1String("endlessLine")).toBool();
    s.endlessLines = o.value(QLatin1String("endlessLines")).toBool();
    s.endlessPieces = o.value(QLatin1String("endlessPieces")).toBool();
    num("plainDropAfter", s.plainDropAfter);
    num("injectAfter", s.injectAfter);
    str("injectLine", s.injectLine);
    s.omitDone = o.value(QLatin1String("omitDone")).toBool();
    num("errorAfter", s.errorAfter);
    num("errorCode", s.errorCode);
    str("errorMessage", s.errorMessage);
    s.noMtp = o.value(QLatin1String("noMtp")).toBool();
    s.ignoreStop = o.value(QLatin1String("ignoreStop")).toBool();
    s.crashIfStoppedBusy = o.value(QLatin1String("crashIfStoppedBusy")).toBool();
    s.unloadable = o.value(QLatin1String("unloadable")).toBool();
    str("recordTo", s.recordTo);
    s.plainFlood = o.value(QLatin1String("plainFlood")).toBool();
    num("contextTokens", s.contextTokens);
    s.metricsWaitForIdle = o.value(QLatin1String("metricsWaitForIdle")).toBool();
    if (o.contains(QLatin1String("plainBody")))
        s.plainBody = o.value(QLatin1String("plainBody")).toString().toStdString();
    return s;
}

// The fixed command line: every argument but the two model paths and the port is checked. Without
// a draft model the three draft options are left out.
bool parseArguments(int argc, char **argv, std::string &model, std::string &draft, int &port) {
    static const char *expected[] = {"--model",
                                     nullptr,
                                     "--spec-draft-model",
                                     nullptr,
                                     "--spec-type",
                                     "draft-mtp",
                                     "--spec-draft-n-max",
                                     "3",
                                     "--ctx-size",
                                     "16384",
                                     "--parallel",
                                     "1",
                                     "--temp",
                                     "1.0",
                                     "--top-k",
                                     "64",
                                     "--top-p",
                                     "0.95",
                                     "--n-gpu-layers",
                                     "999",
                                     "--reasoning",
                                     "off",
                                     "--jinja",
                                     "--host",
                                     "127.0.0.1",
                                     "--port",
                                     nullptr,
                                     "--no-webui",
                                     "--no-slots",
                                     "--metrics"};
    std::vector<const char *> wanted(std::begin(expected), std::end(expected));
    if (argc == 25)
        wanted.erase(wanted.begin() + 2, wanted.begin() + 8);
    else if (argc != 31)
        return false;
    for (int i = 0; i + 1 < argc; ++i) {
        if (wanted[size_t(i)] && std::string(argv[i + 1]) != wanted[size_t(i)])
            return false;
    }
    model = argv[2];
    draft = argc == 31 ? argv[4] : "";
    char *end = nullptr;
    const long p = std::strtol(argv[argc - 4], &end, 10);
    if (*end != '\0' || p <= 0 || p > 65535)
        return false;
    port = int(p);
    return true;
}

std::string jsonString(const std::string &text) {
    const QByteArray quoted = QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return quoted.mid(1, quoted.size() - 2).toStdString();
}

std::vector<std::string> splitPieces(const std::string &text) {
    std::vector<std::string> pieces;
    std::string current;
    for (char c : text) {
        current += c;
        if (c == ' ') {
            pieces.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        pieces.push_back(current);
    return pieces;
}

void pause(long ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::mutex recordMutex;

// The chats being worked on, as llama-server's metrics count them.
std::atomic<int> chatsInProgress = 0;

// Counts one chat for as long as it lives.
struct ChatInProgress {
    ChatInProgress() { ++chatsInProgress; }
    ~ChatInProgress() { --chatsInProgress; }
    ChatInProgress(const ChatInProgress &) = delete;
    ChatInProgress &operator=(const ChatInProgress &) = delete;
};

// Appends one line to <recordTo><suffix>.
void record(const Script &script, const char *suffix, const std::string &line) {
    if (script.recordTo.empty())
        return;
    std::lock_guard lock(recordMutex);
    if (FILE *f = std::fopen((script.recordTo + suffix).c_str(), "a")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

void recordLaunch(const Script &script, int argc, char **argv) {
    if (script.recordTo.empty())
        return;
    QJsonArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QJsonArray environment;
    for (char **e = environ; *e; ++e)
        environment.append(QString::fromLocal8Bit(*e));
    QFile file(QString::fromStdString(script.recordTo + ".launches"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("arguments"), arguments},
                                             {QStringLiteral("environment"), environment}})
                       .toJson(QJsonDocument::Compact) +
                   '\n');
}

// Counts this launch in <model>.count and says whether it is one of those that exit.
bool exitsWhileLoading(const Script &script, const std::string &model) {
    if (script.exitWhileLoading <= 0)
        return false;
    const std::string counter = model + ".count";
    int launches = 0;
    if (FILE *f = std::fopen(counter.c_str(), "r")) {
        if (std::fscanf(f, "%d", &launches) != 1)
            launches = 0;
        std::fclose(f);
    }
    if (FILE *f = std::fopen(counter.c_str(), "w")) {
        std::fprintf(f, "%d\n", launches + 1);
        std::fclose(f);
    }
    return launches < script.exitWhileLoading;
}

// The tool rules: each recognises its tool's request and answers with the request's tagged text,
// lightly changed; none when the request is not its tool's.

// The text of the block that opens with the line <tag> at or after from and closes with the
// last line </tag> (the text itself may hold one).
std::optional<QString> taggedText(const QString &content, const QString &tag, qsizetype from = 0) {
    const QString opening = QLatin1Char('<') + tag + QStringLiteral(">\n");
    const qsizetype start = content.indexOf(opening, from);
    const qsizetype end = content.lastIndexOf(QStringLiteral("\n</") + tag + QLatin1Char('>'));
    if (start < 0 || end < start + opening.size())
        return std::nullopt;
    return content.mid(start + opening.size(), end - start - opening.size());
}

QString capitalised(QString text) {
    const qsizetype first = text.indexOf(QRegularExpression(QStringLiteral("\\S")));
    if (first >= 0)
        text[first] = text[first].toUpper();
    return text;
}

QString withFullStop(QString text) {
    static const QString marks = QStringLiteral(".!?\u3002");
    if (!text.isEmpty() && !marks.contains(text.back()))
        text += text.back().unicode() >= 0x3000 ? QStringLiteral("\u3002") : QStringLiteral(".");
    return text;
}

QString bullets(const QString &text, const QString &separator) {
    QStringList lines;
    for (const QString &part : text.split(QRegularExpression(separator), Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            lines.append(QStringLiteral("- ") + part.trimmed());
    }
    return lines.mid(0, 7).join(QLatin1Char('\n'));
}

using Rule = std::optional<QString> (*)(const QJsonArray &messages);

QString contentOf(const QJsonValue &message) {
    return message.toObject().value(QLatin1String("content")).toString();
}

std::optional<QString> cleanup(const QJsonArray &messages) {
    const QString content = contentOf(messages.last());
    if (!content.startsWith(QLatin1String("<transcript>\n")) ||
        !content.contains(QLatin1String("\n</transcript>\n\nClean the speech-to-text transcript above.")))
        return std::nullopt;
    const auto text = taggedText(content, QStringLiteral("transcript"));
    return text ? std::optional(withFullStop(capitalised(text->trimmed()))) : std::nullopt;
}

std::optional<QString> translate(const QJsonArray &messages) {
    const QString content = contentOf(messages.last());
    static const QRegularExpression instruction(
        QStringLiteral("\n</text>\n\nTranslate the text above from \\w+ to (\\w+)\\.\n"));
    QRegularExpressionMatch match;
    if (!content.startsWith(QLatin1String("<text>\n")) || content.lastIndexOf(instruction, &match) < 0)
        return std::nullopt;
    const auto text = taggedText(content.left(match.capturedEnd() - 1), QStringLiteral("text"));
    return text ? std::optional(QStringLiteral("[%1] %2").arg(match.captured(1), text->trimmed())) : std::nullopt;
}

std::optional<QString> summarize(const QJsonArray &messages) {
    const QString content = contentOf(messages.last());
    const bool keyPoints = content.startsWith(QLatin1String("List the key points of the text in <text>"));
    if (!keyPoints && !content.startsWith(QLatin1String("Summarize the text in <text>")))
        return std::nullopt;
    const auto text = taggedText(content, QStringLiteral("text"), content.indexOf(QLatin1String("\n\n<text>\n")));
    if (!text)
        return std::nullopt;
    if (keyPoints)
        return bullets(*text, QStringLiteral("\n"));
    const QString trimmed = text->trimmed();
    const qsizetype end = trimmed.indexOf(QRegularExpression(QStringLiteral("[.!?\u3002]")));
    return QStringLiteral("Summary: ") + (end < 0 ? trimmed : trimmed.left(end + 1));
}

std::optional<QString> proofread(const QJsonArray &messages) {
    if (!contentOf(messages.first()).startsWith(QLatin1String("You are a careful proofreader")))
        return std::nullopt;
    const auto text = taggedText(contentOf(messages.last()), QStringLiteral("text"));
    if (!text)
        return std::nullopt;
    static const QRegularExpression doubled(QStringLiteral("\\b(\\w+)( +\\1\\b)+"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression particle(QStringLiteral("([\u3092\u304c\u306b])\\1"));
    const QString corrected =
        QString(*text).replace(doubled, QStringLiteral("\\1")).replace(particle, QStringLiteral("\\1"));
    return QStringLiteral("<corrected>\n") + capitalised(corrected) + QLatin1Char('\n');
}

std::optional<QString> compose(const QJsonArray &messages) {
    const QString content = contentOf(messages.last());
    if (!content.startsWith(QLatin1String("Turn the spoken text in <text> into ")))
        return std::nullopt;
    const auto found = taggedText(content, QStringLiteral("text"), content.indexOf(QLatin1String("\n\n<text>\n")));
    if (!found)
        return std::nullopt;
    const QString text = found->trimmed();
    if (content.contains(QLatin1String(" into short bullet points")))
        return bullets(text, QStringLiteral("(?<=[.!?\u3002])\\s*|\n"));
    const bool japanese = content.contains(QLatin1String("\nWrite in Japanese.\n"));
    if (content.contains(QLatin1String(" into a Japanese business email")))
        return QStringLiteral("\u304a\u4e16\u8a71\u306b\u306a\u3063\u3066\u304a\u308a\u307e\u3059\u3002\n\n") + text +
               QStringLiteral("\n\n\u3088\u308d\u3057\u304f\u304a\u9858\u3044\u3044\u305f\u3057\u307e\u3059\u3002");
    return (japanese ? QStringLiteral("\u304a\u75b2\u308c\u69d8\u3067\u3059\u3002") : QStringLiteral("Hi,")) +
           QStringLiteral("\n\n") + text + QStringLiteral("\n\n") +
           (japanese ? QStringLiteral("\u3088\u308d\u3057\u304f\u304a\u9858\u3044\u3044\u305f\u3057\u307e\u3059\u3002")
                     : QStringLiteral("Best regards,"));
}

const Rule kRules[] = {cleanup, translate, summarize, proofread, compose};

std::string answer(const Script &script, const QJsonArray &messages) {
    if (script.reply)
        return *script.reply;
    if (!script.echo) {
        for (Rule rule : kRules) {
            if (const auto text = rule(messages))
                return text->toStdString();
        }
    }
    return contentOf(messages.last()).toStdString();
}

std::string chunk(const std::string &content, const std::string &finishReason) {
    std::string delta = content.empty() ? "{}" : "{\"content\":" + jsonString(content) + "}";
    const std::string finish = finishReason.empty() ? "null" : jsonString(finishReason);
    return "data: {\"choices\":[{\"index\":0,\"delta\":" + delta + ",\"finish_reason\":" + finish + "}]}\n\n";
}

} // namespace

int main(int argc, char **argv) {
    std::string model, draft;
    int port = 0;
    if (!parseArguments(argc, argv, model, draft, port)) {
        std::fprintf(stderr, "llm-helper: unexpected command line\n");
        return 64;
    }
    const char *key = std::getenv("LLAMA_API_KEY");
    const char *routerPort = std::getenv("LLAMA_SERVER_ROUTER_PORT");
    int variables = 0;
    for (char **e = environ; *e; ++e)
        ++variables;
    if (!key || !*key || !routerPort || std::string(routerPort) != "0" || variables != 2) {
        std::fprintf(stderr, "llm-helper: unexpected environment\n");
        return 65;
    }
    if (access(model.c_str(), R_OK) != 0 || (!draft.empty() && access(draft.c_str(), R_OK) != 0)) {
        std::fprintf(stderr, "llm-helper: model files not readable\n");
        return 66;
    }

    const Script script = readScript(model);
    // Before the launch is recorded, so a test that saw the record knows SIGTERM is ignored.
    if (script.ignoreStop)
        std::signal(SIGTERM, SIG_IGN);
    recordLaunch(script, argc, argv);
    if (exitsWhileLoading(script, model)) {
        pause(50);
        std::_Exit(script.exitStatus);
    }
    if (script.unloadable) {
        pause(50);
        std::fprintf(stderr,
                     "gguf_init_from_file_impl: invalid magic characters: 'x', expected 'GGUF'\n"
                     "llama_model_load: error loading model: llama_model_loader: failed to load model from %s\n"
                     "srv    load_model: failed to load model, '%s'\n"
                     "srv    operator(): cleaning up before exit...\n"
                     "main: exiting due to model loading error\n",
                     model.c_str(), model.c_str());
        std::_Exit(1);
    }
    if (script.noMtp && !draft.empty()) {
        pause(50);
        std::fprintf(stderr, "llm-helper: failed to create MTP context\n");
        std::_Exit(1);
    }

    // A router's child: the parent holds our standard input open for our whole life, and its end
    // (a stop, or the parent's crash) is the one way to make a loaded server leave.
    std::thread([&script] {
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        if (script.ignoreStop)
            return;
        if (script.crashIfStoppedBusy && chatsInProgress > 0) {
            record(script, ".crashes", "crashed while busy");
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
        }
        record(script, ".ends", "input closed");
        std::_Exit(1);
    }).detach();

    const std::string expectedAuth = "Bearer " + script.apiKey.value_or(key);
    const auto started = std::chrono::steady_clock::now();
    std::atomic<bool> loaded = false;
    auto isReady = [&] {
        if (loaded)
            return true;
        if (script.readyDelayMs < 0 ||
            std::chrono::steady_clock::now() - started < std::chrono::milliseconds(script.readyDelayMs))
            return false;
        // Loaded: from now on SIGTERM is ignored, before anyone can learn that we are ready.
        std::signal(SIGTERM, SIG_IGN);
        loaded = true;
        return true;
    };

    httplib::Server server;
    // Each streamed piece goes out at once, as a generating server sends it.
    server.set_tcp_nodelay(true);
    server.Get("/health", [&](const httplib::Request &, httplib::Response &res) {
        if (isReady()) {
            res.set_content("{\"status\":\"ok\"}", "application/json");
        } else {
            res.status = 503;
            res.set_content("{\"error\":{\"message\":\"Loading model\"}}", "application/json");
        }
    });

    server.Get("/metrics", [&](const httplib::Request &req, httplib::Response &res) {
        if (req.get_header_value("Authorization") != "Bearer " + std::string(key)) {
            res.status = 401;
            res.set_content("{\"error\":{\"message\":\"Invalid API Key\"}}", "application/json");
            return;
        }
        while (script.metricsWaitForIdle && chatsInProgress > 0)
            pause(10);
        res.set_content("# HELP llamacpp:requests_processing Number of requests processing\n"
                        "# TYPE llamacpp:requests_processing gauge\n"
                        "llamacpp:requests_processing " +
                            std::to_string(chatsInProgress.load()) +
                            "\n"
                            "# HELP llamacpp:requests_deferred Number of requests deferred\n"
                            "# TYPE llamacpp:requests_deferred gauge\n"
                            "llamacpp:requests_deferred 0\n",
                        "text/plain; version=0.0.4");
    });

    server.Post("/v1/chat/completions", [&](const httplib::Request &req, httplib::Response &res) {
        if (req.get_header_value("Authorization") != expectedAuth) {
            res.status = 401;
            res.set_content("{\"error\":{\"message\":\"Invalid API Key\"}}", "application/json");
            return;
        }
        // Until the handler returns, or a streamed body's last piece went out or failed.
        auto inProgress = std::make_shared<ChatInProgress>();
        record(script, ".requests", req.body);
        if (!isReady()) {
            res.status = 503;
            return;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
        const QJsonObject body = doc.object();
        const QJsonArray messages = body.value(QLatin1String("messages")).toArray();
        if (!doc.isObject() || messages.isEmpty()) {
            res.status = 400;
            res.set_content("{\"error\":{\"message\":\"messages required\"}}", "application/json");
            return;
        }
        long promptBytes = 0;
        for (const auto &m : messages)
            promptBytes += long(m.toObject().value(QLatin1String("content")).toString().toUtf8().size());
        if (script.contextTokens >= 0 && promptBytes >= script.contextTokens) {
            // llama-server's own words.
            res.status = 400;
            res.set_content("{\"error\":{\"code\":400,\"message\":\"request (" + std::to_string(promptBytes) +
                                " tokens) exceeds the available context size (" + std::to_string(script.contextTokens) +
                                " tokens), try increasing it\",\"type\":\"exceed_context_size_error\","
                                "\"n_prompt_tokens\":" +
                                std::to_string(promptBytes) + ",\"n_ctx\":" + std::to_string(script.contextTokens) +
                                "}}",
                            "application/json");
            return;
        }
        pause(script.stallMs);
        if (script.httpStatus != 200) {
            res.status = script.httpStatus;
            res.set_content("{\"error\":{\"message\":\"scripted failure\"}}", "application/json");
            return;
        }

        long promptTokens = 0;
        for (const auto &m : messages)
            promptTokens +=
                long(splitPieces(m.toObject().value(QLatin1String("content")).toString().toStdString()).size());
        const std::string reply = answer(script, messages);
        std::vector<std::string> once = script.tokens.empty() ? splitPieces(reply) : script.tokens;
        std::vector<std::string> pieces;
        for (int r = 0; r < std::max(1, script.repeat); ++r)
            pieces.insert(pieces.end(), once.begin(), once.end());
        const bool stream = body.value(QLatin1String("stream")).toBool();
        const bool usage =
            body.value(QLatin1String("stream_options")).toObject().value(QLatin1String("include_usage")).toBool();
        const std::string usageJson = "{\"prompt_tokens\":" + std::to_string(promptTokens) +
                                      ",\"completion_tokens\":" + std::to_string(pieces.size()) + "}";

        if (!stream && script.plainFlood) {
            res.set_chunked_content_provider(
                "application/json", [&script, inProgress](size_t, httplib::DataSink &sink) {
                    const std::string start =
                        "{\"choices\":[{\"index\":0,\"message\":{\"role\":\"assistant\",\"content\":\"";
                    const std::string block(65536, 'a');
                    long sent = 0;
                    if (sink.write(start.data(), start.size())) {
                        sent += long(start.size());
                        while (sink.write(block.data(), block.size()))
                            sent += long(block.size());
                    }
                    record(script, ".sent", std::to_string(sent));
                    return false;
                });
            return;
        }
        if (!stream) {
            std::string all;
            for (const auto &p : pieces)
                all += p;
            const std::string finish =
                script.finishReason.empty() ? "" : ",\"finish_reason\":" + jsonString(script.finishReason);
            const std::string content = script.plainBody.value_or(
                "{\"choices\":[{\"index\":0,\"message\":{\"role\":\"assistant\",\"content\":" + jsonString(all) + "}" +
                finish + "}],\"usage\":" + usageJson + "}");
            if (script.plainDropAfter < 0) {
                res.set_content(content, "application/json");
                return;
            }
            // The full length is announced, then the connection goes after part of the body.
            res.set_content_provider(content.size(), "application/json",
                                     [content, cut = std::min(size_t(script.plainDropAfter), content.size())](
                                         size_t, size_t, httplib::DataSink &sink) {
                                         // In pieces, as a server writes a body it produces.
                                         for (size_t at = 0; at < cut; at += 8000) {
                                             if (!sink.write(content.data() + at, std::min<size_t>(8000, cut - at)))
                                                 break;
                                         }
                                         return false;
                                     });
            return;
        }

        res.set_chunked_content_provider(
            "text/event-stream", [&script, pieces, usage, usageJson, inProgress](size_t, httplib::DataSink &sink) {
                auto send = [&](const std::string &text) {
                    if (sink.write(text.data(), text.size()))
                        return true;
                    record(script, ".aborts", "aborted");
                    return false;
                };
                if (script.endlessLine) {
                    const std::string block(65536, 'a');
                    if (!send("data: "))
                        return false;
                    // A block a millisecond, as a server writes what it makes: Qt's HTTP thread
                    // reads a chunked body for as long as the socket has bytes, so a peer that
                    // always outruns it is never let go of.
                    while (send(block))
                        pause(1);
                    return false;
                }
                if (script.endlessLines) {
                    const std::string block = ":" + std::string(262144, 'f') + "\n";
                    // As fast as the connection takes it: a reader that falls behind for a
                    // moment always finds more waiting.
                    while (send(block)) {
                    }
                    return false;
                }
                if (script.endlessPieces) {
                    std::string round;
                    for (const auto &piece : pieces)
                        round += chunk(piece, {});
                    long sent = 0;
                    for (;;) {
                        pause(script.tokenDelayMs);
                        if (!sink.write(round.data(), round.size()))
                            break;
                        sent += long(round.size());
                    }
                    record(script, ".sent", std::to_string(sent));
                    return false;
                }
                // What happens before piece i (i == the number of pieces: before the end);
                // false when the stream is over.
                auto before = [&](long i) {
                    if (i == script.exitAfter)
                        std::_Exit(script.exitStatus);
                    if (i == script.cutAfter) {
                        sink.done();
                        return false;
                    }
                    if (i == script.dropMidLineAfter) {
                        const std::string line = chunk("half", {});
                        send(line.substr(0, line.size() / 2));
                        return false;
                    }
                    if (i == script.injectAfter && !send(script.injectLine + "\n\n"))
                        return false;
                    if (i == script.errorAfter) {
                        send("data: {\"error\":{\"code\":" + std::to_string(script.errorCode) +
                             ",\"message\":" + jsonString(script.errorMessage) + ",\"type\":\"server_error\"}}\n\n");
                        sink.done();
                        return false;
                    }
                    return true;
                };
                for (size_t i = 0; i < pieces.size(); ++i) {
                    if (!before(long(i)))
                        return long(i) == script.cutAfter || long(i) == script.errorAfter;
                    pause(script.tokenDelayMs);
                    if (!send(chunk(pieces[i], {})))
                        return false;
                    record(script, ".pieces", std::to_string(i));
                }
                if (!before(long(pieces.size())))
                    return long(pieces.size()) == script.cutAfter || long(pieces.size()) == script.errorAfter;
                send(chunk({}, script.finishReason));
                if (usage)
                    send("data: {\"choices\":[],\"usage\":" + usageJson + "}\n\n");
                if (!script.omitDone)
                    send("data: [DONE]\n\n");
                sink.done();
                return true;
            });
    });

    if (!server.listen("127.0.0.1", port)) {
        std::fprintf(stderr, "llm-helper: cannot listen on port %d\n", port);
        return 69;
    }
    return 0;
}
