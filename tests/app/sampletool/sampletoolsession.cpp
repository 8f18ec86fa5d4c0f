/*
 * Gives the text tool kit what is particular to this tool: its fixed description, the form of its
 * draft and the request a run sends. The constructor passes describe() to the base and registers
 * two callbacks, one that gathers the session's state into a SampleToolDraft and one that puts a
 * draft back. toJson() and fromJson() carry that draft to and from its stored form. makeRun()
 * builds each request from the text the session holds at that moment.
 */
#include "sampletoolsession.h"

#include "core/uuid.h"
#include "tools/texttool/draftfields.h"

namespace velmora::test {

namespace {

TextToolDescription describe() {
    TextToolDescription description;
    description.tool = QStringLiteral("sampleTool");
    description.logName = QStringLiteral("Sample Tool");
    description.maxCharacters = 5000;
    description.historyUnavailableNote = [] { return QStringLiteral("Checks aren't being saved."); };
    description.draftSaveFailedNote = [] { return QStringLiteral("The text couldn't be saved."); };
    description.historySaveFailedNote = [] { return QStringLiteral("The check couldn't be saved."); };
    return description;
}

} // namespace

QJsonObject SampleToolDraft::toJson() const {
    // Text and result are written even when empty. The task and the cut mark are left out when
    // unset, so a missing key stands for no task and a result that isn't cut.
    QJsonObject o{{"text", text}, {"result", result}};
    if (taskId)
        o.insert("taskId", uuidString(*taskId));
    if (resultCut)
        o.insert("resultCut", true);
    return o;
}

SampleToolDraft SampleToolDraft::fromJson(const QJsonObject &object) {
    const DraftFields fields(object, "sampleTool draft");
    // The values fill the struct by position, so their order must match the order in which
    // SampleToolDraft declares its fields.
    return {fields.string("text"), fields.string("result"), fields.taskId(), fields.flag("resultCut")};
}

SampleToolSession::SampleToolSession(Dependencies dependencies, QObject *parent)
    : TextToolSession(describe(), std::move(dependencies), parent) {
    // The two callbacks mirror each other. A field added to the draft has to go into both, and
    // into toJson() and fromJson(), or it is lost between launches.
    useDraft<SampleToolDraft>(
        [this] {
            return SampleToolDraft{text(), result(), draftTaskId(), isCut()};
        },
        [this](const SampleToolDraft &draft) {
            setText(draft.text);
            setResult(draft.result);
            setTaskId(draft.taskId);
            setCut(draft.resultCut);
        });
}

// The text is read when the run is made: "abc" is sent as the one user message "Checked: abc". The
// reply is streamed and capped at 256 tokens.
TextToolRun SampleToolSession::makeRun() {
    TextToolRun run;
    // The stand-in server answers a request it has no rule for with its last message.
    run.request.messages = {LLMMessage{QStringLiteral("user"), QStringLiteral("Checked: ") + text()}};
    run.request.maxTokens = 256;
    run.request.stream = true;
    // Captures nothing, so it can be called after this function and even the session are gone; it
    // works from the reply and model name alone.
    run.measure = [](const StreamedReply::Result &reply, const QString &model) {
        return QJsonObject{{"resultCharacters", reply.text.size()}, {"textModel", model}};
    };
    return run;
}

} // namespace velmora::test
