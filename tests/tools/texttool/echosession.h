/*
 * Defines a minimal concrete text tool for tests to drive through TextToolSession. The constructor
 * hands the base a description and two draft callbacks, one that captures the session's state as
 * an EchoDraft and one that puts it back. When a run is made, makeRun() builds the request from
 * the current text, while the public fields let a test forbid starting and count the runs that
 * started and ended.
 */
#pragma once

// A small tool that is only the kit's description: it asks the writing model to echo its text,
// keeps a draft of text and result, measures the text's length and takes at most 20 characters.

#include "tools/texttool/texttoolsession.h"

#include "library/libraryerror.h"
#include "text/characters.h"

#include <QJsonObject>

namespace velmora::test {

struct EchoDraft {
    QString text;
    QString result;
    std::optional<QUuid> taskId;

    // Without a task the key is left out rather than written as null, because fromJson() goes by
    // contains().
    QJsonObject toJson() const {
        QJsonObject o{{"text", text}, {"result", result}};
        if (taskId)
            o.insert("taskId", taskId->toString(QUuid::WithoutBraces));
        return o;
    }
    // Text is required, but a missing or non-string result reads as an empty string.
    static EchoDraft fromJson(const QJsonObject &o) {
        if (!o.value("text").isString())
            throw LibraryDecodingError(QStringLiteral("no text"));
        EchoDraft d{o.value("text").toString(), o.value("result").toString(), std::nullopt};
        if (o.contains("taskId"))
            d.taskId = QUuid(o.value("taskId").toString());
        return d;
    }
};

class EchoSession : public TextToolSession {
public:
    explicit EchoSession(Dependencies deps) : TextToolSession(describe(), std::move(deps)) {
        useDraft<EchoDraft>(
            [this] {
                return EchoDraft{text(), result(), taskId()};
            },
            [this](const EchoDraft &d) {
                setText(d.text);
                setResult(d.result);
                setTaskId(d.taskId);
            });
    }

    // A plain field: changing it notifies nobody, so a test that expects a button to follow must
    // change it before something that does, such as setText().
    bool allowed = true;
    int started = 0;
    int ended = 0;

protected:
    TextToolRun makeRun() override {
        TextToolRun run;
        run.request.messages = {LLMMessage{QStringLiteral("user"), QStringLiteral("Echo: ") + text()}};
        run.request.maxTokens = 64;
        run.request.stream = true;
        run.inputLanguage = QStringLiteral("en");
        run.outputLanguage = QStringLiteral("en");
        run.measurementsVersion = 3;
        // The source count is captured when the run is made, so later edits of the text cannot
        // alter it; the reply is counted when measure is called.
        run.measure = [characters = textCharacters()](const StreamedReply::Result &reply, const QString &model) {
            return QJsonObject{{"sourceCharacters", characters},
                               {"resultCharacters", countCharacters(reply.text)},
                               {"textModel", model}};
        };
        return run;
    }
    bool mayStart() const override { return allowed; }
    void runStarted() override { ++started; }
    void runEnded(const StreamedReply::Result &) override { ++ended; }

private:
    // Static because it runs before the base class is constructed.
    static TextToolDescription describe() {
        TextToolDescription d;
        d.tool = QStringLiteral("echo");
        d.logName = QStringLiteral("Echo");
        d.maxCharacters = 20;
        d.historyUnavailableNote = [] { return QStringLiteral("no history"); };
        d.draftSaveFailedNote = [] { return QStringLiteral("no draft"); };
        d.historySaveFailedNote = [] { return QStringLiteral("not recorded"); };
        return d;
    }
};

} // namespace velmora::test
