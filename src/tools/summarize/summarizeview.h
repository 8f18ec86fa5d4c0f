#pragma once

#include "tools/texttool/texttoolpage.h"

namespace velmora {

class SummarizePanes;
class SummarizeSession;
class TextModelReadiness;
class ToolHandoff;

// The Summarize page: the text-tool page with the two panes as its body.
class SummarizeView : public TextToolPage {
    Q_OBJECT
public:
    struct Services {
        SummarizeSession *session = nullptr;
        TextModelReadiness *model = nullptr;
        ToolHandoff *handoff = nullptr;
        ToolPageServices workspace;
    };

    explicit SummarizeView(Services services, QWidget *parent = nullptr);

    SummarizePanes *panes() const;
};

} // namespace velmora
