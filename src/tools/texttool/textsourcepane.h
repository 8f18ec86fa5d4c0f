#pragma once

#include "ui/workspacepane.h"
#include "workspace/workspacetool.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

class Button;
class StyledLabel;
class TextSourceEditor;
class TextToolRunButton;
class TextToolSession;
class ToolHandoff;

// A text tool's source pane: the text in an editor bound to the session, its count (against the
// tool's limit near it) and the storage note underneath, Clear and the run button in the
// header. The editor stays editable during a run: the text of the next run may be on its way.
class TextSourcePane : public WorkspacePane {
    Q_OBJECT
public:
    // The texts are asked for again whenever the in-app language changes.
    struct Description {
        WorkspaceTool tool = WorkspaceTool::Translate;
        // The header's title: a label with titleText, or the tool's own view (a language menu).
        std::function<QString()> titleText;
        QWidget *title = nullptr;
        TextToolRunButton *run = nullptr;
        std::function<QString()> placeholder;
        // The Clear button's title and tooltip.
        std::function<QString()> clear;
        // The count: "%Ln characters", and the count against the limit near it.
        std::function<QString(int n)> count;
        std::function<QString(const QString &count, const QString &limit)> countNearLimit;
    };

    TextSourcePane(Description description, TextToolSession &session, ToolHandoff &handoff, QWidget *parent = nullptr);

    // The count under the text: none when empty, the plain count below the kit's threshold, then
    // the count against the tool's limit.
    std::optional<QString> countNote(qint64 characters) const;

    TextSourceEditor *editor() const { return m_editor; }
    Button *clearButton() const { return m_clear; }
    TextToolRunButton *runButton() const { return m_run; }
    // The title label made from titleText; null for a tool's own title view.
    StyledLabel *titleLabel() const { return m_titleLabel; }
    // As shown.

    // The Clear action: empties the text and the result; nothing during a run.
    void clear();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Parts {
        QWidget *title = nullptr;
        StyledLabel *titleLabel = nullptr;
        TextSourceEditor *editor = nullptr;
        Button *clear = nullptr;
    };
    static Parts makeParts(const Description &description);
    TextSourcePane(Parts parts, Description description, TextToolSession &session, ToolHandoff &handoff,
                   QWidget *parent);

    void refreshText();
    void refreshClear();
    void refreshNotes();
    void retranslate();

    Description m_description;
    TextToolSession &m_session;
    StyledLabel *m_titleLabel;
    TextSourceEditor *m_editor;
    Button *m_clear;
    TextToolRunButton *m_run;
};

} // namespace velmora
