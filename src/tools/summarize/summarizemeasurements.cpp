#include "tools/summarize/summarizemeasurements.h"

#include "core/jsonfield.h"
#include "library/texttaskhistory.h"
#include "text/wordcount.h"

#include <QJsonDocument>

namespace velmora {

using namespace jsonfield;

namespace {

using End = SummarizeMeasurements::End;

constexpr End kEnds[] = {End::Finished, End::Truncated, End::Stopped, End::TimedOut, End::Failed};

qint64 wholeMilliseconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

} // namespace

QString toString(End end) {
    switch (end) {
    case End::Finished: return QStringLiteral("finished");
    case End::Truncated: return QStringLiteral("truncated");
    case End::Stopped: return QStringLiteral("stopped");
    case End::TimedOut: return QStringLiteral("timedOut");
    case End::Failed: return QStringLiteral("failed");
    }
    return {};
}

std::optional<End> summarizeEndFromString(const QString &raw) {
    for (End end : kEnds)
        if (toString(end) == raw)
            return end;
    return std::nullopt;
}

End summarizeEnd(const StreamedReply::End &end) {
    switch (end.kind) {
    case StreamedReply::End::Kind::Finished: return End::Finished;
    case StreamedReply::End::Kind::Truncated: return End::Truncated;
    case StreamedReply::End::Kind::Stopped: return End::Stopped;
    case StreamedReply::End::Kind::TimedOut: return End::TimedOut;
    case StreamedReply::End::Kind::Failed: return End::Failed;
    }
    return End::Failed;
}

SummarizeMeasurements SummarizeMeasurements::measure(const Start &start, const StreamedReply::Result &reply,
                                                     const QString &model) {
    SummarizeMeasurements m;
    m.style = start.style;
    m.languageChoice = start.languageChoice;
    m.sourceLanguage = start.detected;
    m.outputLanguage = start.outputLanguage;
    m.sourceCharacters = countCharacters(start.text);
    m.sourceWords = countWords(start.text, start.detected);
    m.resultCharacters = countCharacters(reply.text);
    m.resultWords = countWords(reply.text, start.outputLanguage);
    m.countVersion = kCountVersion;
    m.end = summarizeEnd(reply.end);
    m.promptTokens = reply.promptTokens;
    m.completionTokens = reply.completionTokens;
    if (reply.firstText)
        m.firstTextMs = wholeMilliseconds(*reply.firstText);
    m.summarizeMs = wholeMilliseconds(reply.duration);
    m.textModel = model;
    return m;
}

QJsonObject SummarizeMeasurements::toJson() const {
    QJsonObject o;
    const auto put = [&o](const char *key, const auto &value) { jsonfield::write(o, QLatin1StringView(key), value); };
    const auto putRaw = [&o](const char *key, const auto &value) {
        if (value)
            o.insert(QLatin1StringView(key), toString(*value));
    };
    putRaw("style", style);
    putRaw("languageChoice", languageChoice);
    put("sourceLanguage", sourceLanguage);
    put("outputLanguage", outputLanguage);
    put("sourceCharacters", sourceCharacters);
    put("sourceWords", sourceWords);
    put("resultCharacters", resultCharacters);
    put("resultWords", resultWords);
    put("countVersion", countVersion);
    putRaw("end", end);
    put("promptTokens", promptTokens);
    put("completionTokens", completionTokens);
    put("firstTextMs", firstTextMs);
    put("summarizeMs", summarizeMs);
    put("textModel", textModel);
    return o;
}

std::optional<SummarizeMeasurements> SummarizeMeasurements::fromJson(const QJsonObject &o) {
    SummarizeMeasurements m;
    const Read reads[] = {
        readRaw(o, QLatin1StringView("style"), m.style, &summaryStyleFromString),
        readRaw(o, QLatin1StringView("languageChoice"), m.languageChoice, &summaryLanguageFromString),
        readString(o, QLatin1StringView("sourceLanguage"), m.sourceLanguage),
        readString(o, QLatin1StringView("outputLanguage"), m.outputLanguage),
        readInteger(o, QLatin1StringView("sourceCharacters"), m.sourceCharacters),
        readInteger(o, QLatin1StringView("sourceWords"), m.sourceWords),
        readInteger(o, QLatin1StringView("resultCharacters"), m.resultCharacters),
        readInteger(o, QLatin1StringView("resultWords"), m.resultWords),
        readInteger(o, QLatin1StringView("countVersion"), m.countVersion),
        readRaw(o, QLatin1StringView("end"), m.end, &summarizeEndFromString),
        readInteger(o, QLatin1StringView("promptTokens"), m.promptTokens),
        readInteger(o, QLatin1StringView("completionTokens"), m.completionTokens),
        readInteger(o, QLatin1StringView("firstTextMs"), m.firstTextMs),
        readInteger(o, QLatin1StringView("summarizeMs"), m.summarizeMs),
        readString(o, QLatin1StringView("textModel"), m.textModel),
    };
    for (Read read : reads)
        if (read == Read::WrongType)
            return std::nullopt;
    return m;
}

QString SummarizeMeasurements::encoded() const {
    return measurementsJson(toJson());
}

std::optional<SummarizeMeasurements> SummarizeMeasurements::decode(const QString &json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

} // namespace velmora
