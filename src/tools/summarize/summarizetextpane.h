#pragma once

#include "ui/workspacepane.h"

#include <QStringList>

#include <optional>

namespace velmora {

class Button;
class StyledLabel;
class SummarizeButton;
class SummarizeSession;
class TextModelReadiness;
class TextSourceEditor;
class ToolHandoff;

// The Summarize page's left pane: the text to summarize in an editor bound to the session, its
// count and storage note underneath, Clear and the Summarize button in the header. The editor
// keeps no focus the window hands it on its own when the page opens (the kit's editor reads the
// focus reason); a click or a key gives it for good.
class SummarizeTextPane : public WorkspacePane {
    Q_OBJECT
public:
    SummarizeTextPane(SummarizeSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                      QWidget *parent = nullptr);

    // The count under the text: none when empty, "%n characters" below 4,500, then the count
    // against 5,000.
    static std::optional<QString> countNote(qint64 characters);
    // Why texts or summaries are not being saved, when they are not.
    static std::optional<QString> storageNote(const SummarizeSession &session);

    TextSourceEditor *editor() const { return m_parts.editor; }
    Button *clearButton() const { return m_parts.clear; }
    SummarizeButton *summarizeButton() const { return m_parts.run; }
    StyledLabel *titleLabel() const { return m_parts.title; }
    // As shown.
    std::optional<QString> shownCount() const { return m_count; }
    QStringList shownNotes() const { return m_notes; }

    // The Clear action: empties the text and the summary; nothing during a run.
    void clear();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Parts {
        StyledLabel *title = nullptr;
        TextSourceEditor *editor = nullptr;
        Button *clear = nullptr;
        SummarizeButton *run = nullptr;
    };
    static Parts makeParts(SummarizeSession &session, TextModelReadiness &model);
    SummarizeTextPane(Parts parts, SummarizeSession &session, ToolHandoff &handoff, QWidget *parent);

    void refreshText();
    void refreshClear();
    void refreshNotes();
    void retranslate();

    Parts m_parts;
    SummarizeSession &m_session;
    std::optional<QString> m_count;
    QStringList m_notes;
};

} // namespace velmora
