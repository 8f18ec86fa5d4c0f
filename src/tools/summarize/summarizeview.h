#pragma once

#include "tools/texttool/texttoolfeature.h"
#include "tools/texttool/texttoolpage.h"

namespace velmora {

class SummarizePanes;

// The Summarize page: the text-tool page with the two panes as its body.
class SummarizeView : public TextToolPage {
    Q_OBJECT
public:
    // What the page is built with: the kit's, on this tool's session.
    using Services = TextToolFeature::Page;

    explicit SummarizeView(Services services, QWidget *parent = nullptr);

    SummarizePanes *panes() const;
};

} // namespace velmora
