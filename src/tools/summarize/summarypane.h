#pragma once

#include "ui/workspacepane.h"

#include <QStringList>

#include <optional>

class QStackedWidget;

namespace velmora {

class CopyButton;
class EmptyStateIcon;
class ResultTextView;
class SendToButton;
class StageEntrance;
class StyledLabel;
class SummarizeSession;
class SummaryLanguageMenu;
class SummaryStylePills;
class ToolHandoff;

// The Summarize page's right pane: the style pills and the language menu as its title, and one of
// three stages as its body: what the chosen style makes before a summary exists, the failure of
// a run that produced nothing, or the summary itself (streaming, then editable). Copy and Send to
// act on a finished summary only.
class SummaryPane : public WorkspacePane {
    Q_OBJECT
public:
    enum class Stage { Empty, Failed, Text };

    SummaryPane(SummarizeSession &session, ToolHandoff &handoff, QWidget *parent = nullptr);

    // A summary is there and no run is under way.
    static bool hasResult(const SummarizeSession &session);
    static Stage stage(const SummarizeSession &session);
    // The pane's notes: "Summarizing…" during a run; for a finished summary, whether it was cut
    // short and whether the user edited it.
    static QStringList notes(const SummarizeSession &session);

    Stage shownStage() const { return m_stage; }
    QWidget *stageView(Stage stage) const;
    SummaryStylePills *stylePills() const { return m_pills; }
    SummaryLanguageMenu *languageMenu() const { return m_language; }
    EmptyStateIcon *emptyIcon() const { return m_icon; }
    StyledLabel *emptyTitle() const { return m_emptyTitle; }
    StyledLabel *emptyDescription() const { return m_emptyDescription; }
    StyledLabel *failedText() const { return m_failed; }
    ResultTextView *resultView() const { return m_resultView; }
    CopyButton *copyButton() const { return m_copy; }
    SendToButton *sendToButton() const { return m_sendTo; }
    // As shown.
    QStringList shownNotes() const { return m_notes; }
    std::optional<QString> shownCount() const { return m_count; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Parts {
        QWidget *title = nullptr;
        SummaryStylePills *pills = nullptr;
        SummaryLanguageMenu *language = nullptr;
        QStackedWidget *stages = nullptr;
        CopyButton *copy = nullptr;
        SendToButton *sendTo = nullptr;
    };
    static Parts makeParts(SummarizeSession &session, ToolHandoff &handoff);
    SummaryPane(Parts parts, SummarizeSession &session, ToolHandoff &handoff, QWidget *parent);

    QWidget *makeEmptyStage();
    QWidget *makeFailedStage();
    void refresh();
    void refreshEmpty();
    void showStage(Stage stage);
    void retranslate();

    SummarizeSession &m_session;
    SummaryStylePills *m_pills;
    SummaryLanguageMenu *m_language;
    QStackedWidget *m_stages;
    EmptyStateIcon *m_icon = nullptr;
    StyledLabel *m_emptyTitle = nullptr;
    StyledLabel *m_emptyDescription = nullptr;
    StyledLabel *m_failed = nullptr;
    ResultTextView *m_resultView = nullptr;
    CopyButton *m_copy;
    SendToButton *m_sendTo;
    StageEntrance *m_entrance;
    Stage m_stage = Stage::Empty;
    QStringList m_notes;
    std::optional<QString> m_count;
};

} // namespace velmora
