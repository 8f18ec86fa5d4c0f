/*
 * Pins down the JSON exchanged with a chat server in both directions: encoding a request, decoding
 * a whole reply, and decoding a streamed reply line by line. Requests are compared byte for byte,
 * so key order and number formatting count as part of the contract. Failures are told apart by
 * type, kind, domain or status, because a broken reply, an undecodable body and an error reported
 * by the server must not be confused. The stream decoder keeps state between lines, so its tests
 * feed a fresh decoder in order and then check both the returned pieces and the accumulated
 * fields.
 */
#include "llm/chatwire.h"
#include "llm/llmservererror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace velmora;

namespace {

LLMChatRequest userRequest(const QString &text) {
    LLMChatRequest r;
    r.messages = {{QStringLiteral("user"), text}};
    return r;
}

// True only when f throws an LLMServerError of the given kind. A normal return, another kind and
// an unrelated exception all give false, so a caller needs just one EXPECT_TRUE.
bool failsWith(const std::function<void()> &f, LLMServerError::Kind kind) {
    try {
        f();
    } catch (const LLMServerError &e) {
        return e.kind() == kind;
    } catch (...) {
        return false;
    }
    return false;
}

} // namespace

TEST(ChatRequestEncoding, KeysInFixedOrderAndOnlyWhenSet) {
    struct Case {
        const char *name;
        LLMChatRequest request;
        QByteArray body;
    };
    LLMChatRequest full = userRequest(QStringLiteral("Hi"));
    full.messages.append({QStringLiteral("assistant"), QStringLiteral("Yo")});
    // Zero is a set value, not an absent one: the expected body carries "temperature":0, with no
    // decimal point.
    full.temperature = 0;
    full.maxTokens = 1000;
    full.stop = QStringList{QStringLiteral("\n\n"), QStringLiteral("END")};
    // Streaming also adds stream_options with include_usage, which the plain requests must not
    // contain; their bodies end with "stream":false, written out even though it is the default
    // here.
    full.stream = true;
    LLMChatRequest emptyStop = userRequest(QStringLiteral("x"));
    // A list that is set but empty must stay distinct from no list at all. It encodes as
    // "stop":[], while the minimal request has no stop key.
    emptyStop.stop = QStringList{};
    emptyStop.temperature = 0.7;
    // The quote, backslash, tab and U+0001 must go out as JSON escapes, while the accented,
    // Japanese and emoji characters go out as raw UTF-8 and the slash stays unescaped.
    LLMChatRequest escapes = userRequest(QStringLiteral("a\"b\\c\td\u0001 é 日本 😀 /"));
    // The expected bodies are raw string literals, so the \n\n in the stop list is the JSON escape
    // as sent, not two line feeds. Adjacent literals join into one body.
    const std::vector<Case> cases = {
        {"minimal plain", userRequest(QStringLiteral("Hello")),
         R"({"messages":[{"role":"user","content":"Hello"}],"stream":false})"},
        {"every field, streamed", full,
         R"({"messages":[{"role":"user","content":"Hi"},{"role":"assistant","content":"Yo"}],"temperature":0,)"
         R"("max_tokens":1000,"stop":["\n\n","END"],"stream":true,"stream_options":{"include_usage":true}})"},
        {"empty stop list is kept", emptyStop,
         R"({"messages":[{"role":"user","content":"x"}],"temperature":0.7,"stop":[],"stream":false})"},
        {"escapes", escapes,
         QByteArray(R"({"messages":[{"role":"user","content":"a\"b\\c\td\u0001 )") +
             QStringLiteral("é 日本 😀 /").toUtf8() + R"("}],"stream":false})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.request.encode(), c.body) << c.name;
}

TEST(ChatRequestEncoding, NonFiniteTemperatureIsAnEncodingFailure) {
    LLMChatRequest r = userRequest(QStringLiteral("x"));
    // JSON has no way to write NaN, so encode() has to throw instead of producing a body that no
    // parser would accept.
    r.temperature = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(r.encode(), Error);
}

TEST(ChatReplyDecoding, ReadsFirstChoiceAndUsage) {
    struct Case {
        const char *name;
        QByteArray body;
        // The values are content, finish reason, prompt tokens and completion tokens, in that
        // order. An empty {} in the last three means that the server sent no value.
        LLMChatReply reply;
    };
    // Content is kept exactly, so " Hi " keeps its spaces, and a second choice or an unknown key
    // such as id is passed over. The two usage counts are independent: a body with only
    // completion_tokens 9 leaves the prompt count unset.
    const std::vector<Case> cases = {
        {"full",
         R"({"choices":[{"message":{"content":" Hi "},"finish_reason":"stop"},{"message":{"content":"no"}}],)"
         R"("usage":{"prompt_tokens":3,"completion_tokens":2},"id":"x"})",
         {QStringLiteral(" Hi "), QStringLiteral("stop"), 3, 2}},
        {"no finish reason, no usage",
         R"({"choices":[{"message":{"content":"a"}}]})",
         {QStringLiteral("a"), {}, {}, {}}},
        {"null finish reason",
         R"({"choices":[{"message":{"content":"a"},"finish_reason":null}]})",
         {QStringLiteral("a"), {}, {}, {}}},
        {"empty content is a reply",
         R"({"choices":[{"message":{"content":""},"finish_reason":"length"}]})",
         {QString(), QStringLiteral("length"), {}, {}}},
        {"partial usage",
         R"({"choices":[{"message":{"content":"a"}}],"usage":{"completion_tokens":9}})",
         {QStringLiteral("a"), {}, {}, 9}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LLMChatReply::fromData(c.body), c.reply) << c.name;
}

TEST(ChatReplyDecoding, MissingChoiceOrContentIsAProtocolViolation) {
    // These bodies have the right outer shape but nothing to answer with: no choice, no content
    // key, or null content. An empty content string is different and is accepted as a reply in the
    // test above.
    for (const QByteArray &body : {QByteArray(R"({"choices":[]})"), QByteArray(R"({"choices":[{"message":{}}]})"),
                                   QByteArray(R"({"choices":[{"message":{"content":null}}]})")}) {
        EXPECT_TRUE(failsWith([&] { LLMChatReply::fromData(body); }, LLMServerError::Kind::ProtocolViolation))
            << body.constData();
    }
}

TEST(ChatReplyDecoding, BodiesOfAnotherShapeFailWithTheDecodingError) {
    // Here the syntax or the shape is wrong: a required key is absent, a value has the wrong type,
    // or a token count is not a whole number, such as 1.5. Note the border with the test above: a
    // choice without a message belongs here, while a message without content is a protocol
    // violation.
    for (const QByteArray &body :
         {QByteArray("not json"), QByteArray(R"({"id":1})"), QByteArray(R"({"choices":[{"finish_reason":"stop"}]})"),
          QByteArray(R"({"choices":[{"message":{"content":5}}]})"),
          QByteArray(R"({"choices":[{"message":{"content":"a"}}],"usage":{"prompt_tokens":"3"}})"),
          QByteArray(R"({"choices":[{"message":{"content":"a"}}],"usage":{"prompt_tokens":1.5}})"),
          QByteArray(R"([1])")}) {
        try {
            LLMChatReply::fromData(body);
            ADD_FAILURE() << "accepted " << body.constData();
        } catch (const LLMServerError &) {
            ADD_FAILURE() << "protocol violation for " << body.constData();
        } catch (const Error &e) {
            // The domain is what identifies a decoding error, since catching Error alone would
            // accept other failures too.
            EXPECT_EQ(e.domain(), QStringLiteral("Velmora.DecodingError")) << body.constData();
        }
    }
}

namespace {

// One sequence of stream lines and the state the decoder must hold afterwards. That state is
// checked even when a line fails, so a failing case lists what the earlier lines built up.
struct DecoderCase {
    const char *name;
    std::vector<QByteArray> lines;
    QStringList pieces; // texts returned, in order
    QString content;
    std::optional<QString> finishReason;
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    bool done = false;
    // The default of -1 is no valid index and means that no line may throw; failedAt in the loop
    // starts from the same value.
    int failsAtLine = -1; // index of the line that throws protocolViolation
};

// Splices t into the JSON without escaping, so t must not contain quotes, backslashes or control
// characters.
QByteArray text(const char *t) {
    return QByteArray(R"(data: {"choices":[{"delta":{"content":")") + t + R"("},"finish_reason":null}]})";
}

} // namespace

// A line counts only if it starts exactly with data: or error:, so a leading space or capitals
// make it ignored. White space around the payload is trimmed, including Unicode spaces such as
// U+00A0. What remains is either exactly [DONE] or JSON, which is why [done] fails. An empty
// object fails as well, yet choices may be absent when usage is present.
TEST(StreamDecoder, LineGrammar) {
    // Text is appended, even after a finish reason, and empty content yields no piece. The last
    // non-null finish reason wins: length, stop, null ends as stop. Usage counts are replaced one
    // by one, so 12 and 34 followed by a completion count of 40 become 12 and 40. Only the marker
    // sets isDone; a finish reason does not.
    const std::vector<DecoderCase> cases = {
        {"text, finish with usage, marker",
         {text("Hel"), text("lo"), R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})",
          R"(data: {"choices":[],"usage":{"prompt_tokens":12,"completion_tokens":34}})", "data: [DONE]"},
         {QStringLiteral("Hel"), QStringLiteral("lo")},
         QStringLiteral("Hello"),
         QStringLiteral("stop"),
         12,
         34,
         true},
        {"marker without space, with tabs and spaces", {"data:[DONE]"}, {}, {}, {}, {}, {}, true},
        {"marker padded", {"data: \t [DONE] \t"}, {}, {}, {}, {}, {}, true},
        {"marker padded with Unicode white space",
         {QStringLiteral("data:\u00a0[DONE]\u2003").toUtf8()},
         {},
         {},
         {},
         {},
         {},
         true},
        {"chunk padded with Unicode white space",
         {QStringLiteral("data:\u3000{\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\u00a0").toUtf8()},
         {QStringLiteral("x")},
         QStringLiteral("x"),
         {},
         {},
         {},
         false},
        {"marker in other case is JSON and fails", {"data: [done]"}, {}, {}, {}, {}, {}, false, 0},
        {"ignored lines",
         {"", ": comment", "event: message", " data: [DONE]", "DATA: x", "id: 3"},
         {},
         {},
         {},
         {},
         {},
         false},
        {"empty object fails", {"data: {}"}, {}, {}, {}, {}, {}, false, 0},
        {"empty choices yields nothing", {R"(data: {"choices":[]})"}, {}, {}, {}, {}, {}, false},
        {"empty delta, no delta, null finish reason change nothing",
         {R"(data: {"choices":[{"delta":{"content":""}}]})", R"(data: {"choices":[{}]})",
          R"(data: {"choices":[{"delta":{},"finish_reason":null}]})"},
         {},
         {},
         {},
         {},
         {},
         false},
        {"only the first choice counts",
         {R"(data: {"choices":[{"delta":{"content":"a"}},{"delta":{"content":"b"},"finish_reason":"stop"}]})"},
         {QStringLiteral("a")},
         QStringLiteral("a"),
         {},
         {},
         {},
         false},
        {"later usage replaces only what it carries",
         {R"(data: {"choices":[],"usage":{"prompt_tokens":12,"completion_tokens":34}})",
          R"(data: {"usage":{"completion_tokens":40}})"},
         {},
         {},
         {},
         12,
         40,
         false},
        {"later finish reason wins, null never clears",
         {R"(data: {"choices":[{"finish_reason":"length"}]})", R"(data: {"choices":[{"finish_reason":"stop"}]})",
          R"(data: {"choices":[{"finish_reason":null}]})"},
         {},
         {},
         QStringLiteral("stop"),
         {},
         {},
         false},
        {"text after the finish reason still counts",
         {R"(data: {"choices":[{"delta":{"content":"a"},"finish_reason":"length"}]})", text("b")},
         {QStringLiteral("a"), QStringLiteral("b")},
         QStringLiteral("ab"),
         QStringLiteral("length"),
         {},
         {},
         false},
        {"error line fails even after text",
         {text("a"), "error: {\"message\":\"boom\"}"},
         {QStringLiteral("a")},
         QStringLiteral("a"),
         {},
         {},
         {},
         false,
         1},
        {"undecodable payload",
         {text("a"), "data: {oops"},
         {QStringLiteral("a")},
         QStringLiteral("a"),
         {},
         {},
         {},
         false,
         1},
        {"wrong type", {R"(data: {"choices":[{"delta":{"content":7}}]})"}, {}, {}, {}, {}, {}, false, 0},
        {"choices not an array", {R"(data: {"choices":{}})"}, {}, {}, {}, {}, {}, false, 0},
        {"unicode text",
         {R"(data: {"choices":[{"delta":{"content":"日本\u00e9"}}]})"},
         {QStringLiteral("日本é")},
         QStringLiteral("日本é"),
         {},
         {},
         {},
         false},
    };
    for (const auto &c : cases) {
        LLMStreamDecoder decoder;
        QStringList pieces;
        int failedAt = -1;
        for (int i = 0; i < int(c.lines.size()); ++i) {
            try {
                // feed() gives a piece only for a line that carried text. Usage chunks, the marker
                // and ignored lines return an empty optional and must add nothing to the list.
                if (auto piece = decoder.feed(c.lines[i]))
                    pieces.append(*piece);
            } catch (const LLMServerError &e) {
                // Bad JSON inside a stream is a protocol violation, unlike bad JSON in a whole
                // reply body, which raises the decoding error.
                EXPECT_EQ(e.kind(), LLMServerError::Kind::ProtocolViolation) << c.name;
                failedAt = i;
                // Stopping here keeps the state as the failed line left it, so the checks below
                // can show that the earlier text survived.
                break;
            }
        }
        // Compared for every case, so a line that should fail but is accepted shows up as -1
        // against the expected index.
        EXPECT_EQ(failedAt, c.failsAtLine) << c.name;
        EXPECT_EQ(pieces, c.pieces) << c.name;
        EXPECT_EQ(decoder.content, c.content) << c.name;
        EXPECT_EQ(decoder.finishReason, c.finishReason) << c.name;
        EXPECT_EQ(decoder.promptTokens, c.promptTokens) << c.name;
        EXPECT_EQ(decoder.completionTokens, c.completionTokens) << c.name;
        EXPECT_EQ(decoder.isDone, c.done) << c.name;
    }
}

TEST(StreamDecoder, AFailedLineLeavesTheDecoderAsItWas) {
    LLMStreamDecoder decoder;
    decoder.feed(
        R"(data: {"choices":[{"delta":{"content":"a"},"finish_reason":"length"}],"usage":{"prompt_tokens":1}})");
    // Usage and text decode fine, but the second choice has the wrong shape.
    EXPECT_THROW(decoder.feed(R"(data: {"choices":[{"delta":{"content":"b"},"finish_reason":"stop"},5],)"
                              R"("usage":{"prompt_tokens":9}})"),
                 LLMServerError);
    // If the chunk were applied field by field, these would read "ab", "stop" and 9. The whole
    // chunk must therefore decode before any member changes.
    EXPECT_EQ(decoder.content, QStringLiteral("a"));
    EXPECT_EQ(decoder.finishReason, QStringLiteral("length"));
    EXPECT_EQ(decoder.promptTokens, 1);
}

TEST(StreamDecoder, TheServersErrorChunkIsAServerErrorWithItsMessage) {
    struct Case {
        const char *line;
        // Taken from a numeric code in the error object. A missing code, or one like "x", falls
        // back to 500.
        int status;
        // A message that is not a string becomes empty, and an error that is itself a plain string
        // serves as the message.
        QString message;
    };
    const std::vector<Case> cases = {
        // As the server sends it when it fails in the middle of a reply.
        {R"(data: {"error":{"code":500,"message":"the context is full","type":"server_error"}})", 500,
         QStringLiteral("the context is full")},
        {R"(data: {"error":{"code":400,"message":"bad","type":"invalid_request_error"}})", 400, QStringLiteral("bad")},
        {R"(data: {"error":{"message":"no code"}})", 500, QStringLiteral("no code")},
        {R"(data: {"error":{"code":"x","message":7}})", 500, QString()},
        {R"(data: {"error":"in words"})", 500, QStringLiteral("in words")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        LLMStreamDecoder decoder;
        // Text goes in first so that the checks after the failure can show it is kept.
        decoder.feed(text("a"));
        try {
            decoder.feed(c.line);
            ADD_FAILURE() << "no failure";
        } catch (const LLMServerError &e) {
            // The expected error is built from the status alone, so equality does not cover the
            // server's message, which needs its own check.
            EXPECT_EQ(e, LLMServerError::http(c.status));
            EXPECT_EQ(e.serverMessage(), c.message);
        }
        EXPECT_EQ(decoder.content, QStringLiteral("a"));
        EXPECT_FALSE(decoder.finishReason);
    }
}
