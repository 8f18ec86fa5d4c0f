#pragma once

#include "tools/texttool/texttoolpage.h"

namespace velmora {

class ToolHandoff;
class TextModelReadiness;
class TranslatePanes;
class TranslateSession;

// The Translate page: the text-tool page with the two panes as its body.
class TranslateView : public TextToolPage {
    Q_OBJECT
public:
    struct Services {
        TranslateSession *session = nullptr;
        TextModelReadiness *model = nullptr;
        ToolHandoff *handoff = nullptr;
        ToolPageServices workspace;
    };

    explicit TranslateView(Services services, QWidget *parent = nullptr);

    static QString bannerMessage();
    static QString bannerLink();

    TranslatePanes *panes() const;
};

} // namespace velmora
