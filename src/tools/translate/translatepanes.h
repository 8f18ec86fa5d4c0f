#pragma once

#include "tools/texttool/textsourceeditor.h"
#include "tools/texttool/textsourcepane.h"
#include "tools/texttool/texttoolcount.h"
#include "tools/texttool/texttoolpanes.h"
#include "tools/texttool/texttoolresultpane.h"
#include "tools/translate/translatelanguage.h"

#include <optional>
#include <utility>

namespace velmora {

class Button;
class CopyButton;
class LanguageMenu;
class OptionPills;
class ResultTextView;
class SendToButton;
class StyledLabel;
class SwapButton;
class ToolHandoff;
class TextModelReadiness;
class TranslateSession;

// The working area of the Translate page: the kit's source pane and result pane side by side,
// the language menus as their titles, with the swap button between their headers. Every control
// reads the session and calls one of its operations; the panes keep nothing of their own beyond
// the editor's focus.
class TranslatePanes : public TextToolPanes {
    Q_OBJECT
public:
    static constexpr int kGap = TextToolCount::kPaneGap;

    TranslatePanes(TranslateSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                   QWidget *parent = nullptr);

    // The widths of the source and the result pane for the width offered to both.
    static std::pair<int, int> paneWidths(int width);
    // How far the swap button sits below the top of the panes: 6 or 8.
    int swapOffset() const;

    // The texts the panes show, from the session's state.
    static QString sourceTitle(const TranslateSession &session);
    // The result's word count, given its words once counted.
    static std::optional<QString> resultCountLabel(const TranslateSession &session,
                                                   const std::optional<TextLength> &length);
    // The language the result's words are counted in: the target's.
    static QString countLanguage(const TranslateSession &session);
    static QString emptyResultText(const TranslateSession &session);
    // The result is there and no run is under way.
    static bool canAct(const TranslateSession &session);

    TextSourcePane *sourcePane() const { return m_sourcePane; }
    TextToolResultPane *resultPane() const { return m_resultPane; }
    TextSourceEditor *editor() const { return m_sourcePane->editor(); }
    LanguageMenu *sourceMenu() const { return m_sourceMenu; }
    LanguageMenu *targetMenu() const { return m_targetMenu; }
    OptionPills *tonePills() const { return m_tones; }
    Button *clearButton() const { return m_sourcePane->clearButton(); }
    TextToolRunButton *translateButton() const { return m_sourcePane->runButton(); }
    SwapButton *swapButton() const { return m_swap; }
    ResultTextView *resultView() const { return m_resultPane->resultView(); }
    StyledLabel *emptyResult() const { return m_emptyResult; }
    CopyButton *copyButton() const { return m_resultPane->copyButton(); }
    SendToButton *sendToButton() const { return m_resultPane->sendToButton(); }
    // The source pane's footer notes and count, and the result pane's, as shown.
    QStringList sourceNotes() const { return m_sourcePane->notes(); }
    QStringList resultNotes() const { return m_resultPane->notes(); }
    std::optional<QString> sourceCount() const { return m_sourcePane->count(); }
    std::optional<QString> resultCount() const { return m_resultPane->count(); }

protected:
    void placed(const QRect &inner) override;
    void changeEvent(QEvent *event) override;

private:
    struct Parts {
        LanguageMenu *sourceMenu = nullptr;
        LanguageMenu *targetMenu = nullptr;
        OptionPills *tones = nullptr;
        StyledLabel *emptyResult = nullptr;
        TextSourcePane *source = nullptr;
        TextToolResultPane *result = nullptr;
    };
    static Parts makeParts(TranslateSession &session, TextModelReadiness &model, ToolHandoff &handoff);
    TranslatePanes(Parts parts, TranslateSession &session, QWidget *parent);

    void refreshSource();
    void refreshResult();
    void retranslate();
    void pickSource(std::optional<TranslateLanguage> language);

    TranslateSession &m_session;
    LanguageMenu *m_sourceMenu;
    LanguageMenu *m_targetMenu;
    OptionPills *m_tones;
    StyledLabel *m_emptyResult;
    TextSourcePane *m_sourcePane;
    TextToolResultPane *m_resultPane;
    SwapButton *m_swap = nullptr;
};

} // namespace velmora
