#pragma once

#include "tools/texttool/textsourcepane.h"

namespace velmora {

class SummarizeSession;
class TextModelReadiness;

// The Summarize page's left pane: the kit's source pane with the text to summarize, titled
// "Text", and the Summarize button. The editor keeps no focus the window hands it on its own
// when the page opens (the kit's editor reads the focus reason); a click or a key gives it for
// good.
class SummarizeTextPane : public TextSourcePane {
    Q_OBJECT
public:
    SummarizeTextPane(SummarizeSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                      QWidget *parent = nullptr);

    // The count under the text: none when empty, "%n characters" below 4,500, then the count
    // against 5,000.
    static std::optional<QString> countNote(qint64 characters);
    // Why texts or summaries are not being saved, when they are not.
    static std::optional<QString> storageNote(const SummarizeSession &session);
};

} // namespace velmora
