#pragma once

#include "tools/texttool/texttoolpage.h"

namespace velmora {

class ProofreadPanes;
class ProofreadSession;
class TextModelReadiness;
class ToolHandoff;

// The Proofread page: the text-tool page with the text and suggestions panes as its body.
class ProofreadView : public TextToolPage {
    Q_OBJECT
public:
    struct Services {
        ProofreadSession *session = nullptr;
        TextModelReadiness *model = nullptr;
        ToolHandoff *handoff = nullptr;
        ToolPageServices workspace;
        // The sample state that acts out a missing writing model.
        bool modelMissing = false;
    };

    explicit ProofreadView(Services services, QWidget *parent = nullptr);

    ProofreadPanes *panes() const;
};

} // namespace velmora
