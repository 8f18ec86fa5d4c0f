#pragma once

#include "text/textcount.h"
#include "ui/workspacepane.h"
#include "workspace/workspacetool.h"

#include <QStringList>

#include <functional>
#include <optional>

class QStackedWidget;

namespace velmora {

class CopyButton;
class ResultTextView;
class SendToButton;
class StageEntrance;
class TextToolSession;
class ToolHandoff;

// A text tool's result pane: the tool's title, and as its body one of three stages: the tool's
// view before a result exists, its view of a run that produced nothing, or the result itself
// (streaming, then editable, with Send to on a selection). Copy and Send to act on a finished
// result only, and take the source with it; the notes say a run is going, a result was cut short
// or edited.
class TextToolResultPane : public WorkspacePane {
    Q_OBJECT
public:
    enum class Stage { Empty, Failed, Text };

    // The texts are asked for again whenever the in-app language changes.
    struct Description {
        WorkspaceTool tool = WorkspaceTool::Translate;
        QWidget *title = nullptr;
        QWidget *empty = nullptr;
        // None: the empty stage stands for a failed run too.
        QWidget *failed = nullptr;
        // The stages change through the kit's entrance (a fade and a rise).
        bool animated = false;
        // The file name Send to gives the result.
        std::function<QString()> fileName;
        // The note during a run; none shows no note then.
        std::function<QString()> runningNote;
        std::function<QString()> cutNote;
        std::function<QString()> editedNote;
        // The footer's count for the session's state, given the result's length once measured (a
        // finished result's only); none shows none.
        std::function<std::optional<QString>(const TextToolSession &session, const std::optional<TextLength> &length)>
            count;
        // How the count measures the result (none measures nothing), and in which language (none:
        // the one recognised).
        TextCount::Measure measure;
        std::function<std::optional<QString>(const TextToolSession &session)> countLanguage;
    };

    TextToolResultPane(Description description, TextToolSession &session, ToolHandoff &handoff,
                       QWidget *parent = nullptr);

    // A result is there and no run is under way.
    static bool hasResult(const TextToolSession &session);
    static Stage stage(const TextToolSession &session);
    // What a tool's failed stage says of a run that failed because its text is too long for the
    // model, in the in-app language.
    static QString tooLongText();
    // The note on a result cut because the writing model's answer ran past any answer's length.
    static QString pastAnyAnswerText();
    // The notes for the session's state.
    QStringList notes(const TextToolSession &session) const;
    using WorkspacePane::notes;

    Stage shownStage() const { return m_stage; }
    QWidget *stageView(Stage stage) const;
    ResultTextView *resultView() const { return m_resultView; }
    CopyButton *copyButton() const { return m_copy; }
    SendToButton *sendToButton() const { return m_sendTo; }
    // The count of the result: measured once for each finished result, never while it streams.
    const TextCount &resultCount() const { return *m_resultCount; }

    // Reads the session again (the tool calls it when its count depends on more than the result).
    void refresh();

signals:
    // The pane has read the session again: a tool updates its own stages' texts.
    void refreshed();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Parts {
        QStackedWidget *stages = nullptr;
        CopyButton *copy = nullptr;
        SendToButton *sendTo = nullptr;
    };
    static Parts makeParts(ToolHandoff &handoff);
    TextToolResultPane(Parts parts, Description description, TextToolSession &session, ToolHandoff &handoff,
                       QWidget *parent);

    void showStage(Stage stage);
    void retranslate();
    void showCount();

    Description m_description;
    TextToolSession &m_session;
    QStackedWidget *m_stages;
    ResultTextView *m_resultView;
    CopyButton *m_copy;
    SendToButton *m_sendTo;
    StageEntrance *m_entrance;
    TextCount *m_resultCount;
    Stage m_stage = Stage::Empty;
};

} // namespace velmora
