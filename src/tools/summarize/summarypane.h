#pragma once

#include "tools/texttool/texttoolresultpane.h"

namespace velmora {

class EmptyStateIcon;
class StyledLabel;
class SummarizeSession;
class SummaryLanguageMenu;
class SummaryStylePills;

// The Summarize page's right pane: the kit's result pane with the style pills and the language
// menu as its title, what the chosen style makes before a summary exists as its empty stage, and
// the failure of a run that produced nothing as its own stage.
class SummaryPane : public TextToolResultPane {
    Q_OBJECT
public:
    SummaryPane(SummarizeSession &session, ToolHandoff &handoff, QWidget *parent = nullptr);

    SummaryStylePills *stylePills() const { return m_parts.pills; }
    SummaryLanguageMenu *languageMenu() const { return m_parts.language; }
    EmptyStateIcon *emptyIcon() const { return m_parts.icon; }
    StyledLabel *emptyTitle() const { return m_parts.emptyTitle; }
    StyledLabel *emptyDescription() const { return m_parts.emptyDescription; }
    StyledLabel *failedText() const { return m_parts.failed; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Parts {
        QWidget *title = nullptr;
        SummaryStylePills *pills = nullptr;
        SummaryLanguageMenu *language = nullptr;
        QWidget *empty = nullptr;
        EmptyStateIcon *icon = nullptr;
        StyledLabel *emptyTitle = nullptr;
        StyledLabel *emptyDescription = nullptr;
        QWidget *failedStage = nullptr;
        StyledLabel *failed = nullptr;
    };
    static Parts makeParts(SummarizeSession &session);
    static Description describe(const Parts &parts);
    SummaryPane(Parts parts, SummarizeSession &session, ToolHandoff &handoff, QWidget *parent);

    void refreshEmpty();
    // A run too long for the model says so; any other failure says to try again.
    void refreshFailed();
    void retranslate();

    Parts m_parts;
    SummarizeSession &m_session;
};

} // namespace velmora
