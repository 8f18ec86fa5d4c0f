#pragma once

#include "tools/texttool/texttoolfeature.h"
#include "tools/texttool/texttoolpage.h"

namespace velmora {

class TranslatePanes;

// The Translate page: the text-tool page with the two panes as its body.
class TranslateView : public TextToolPage {
    Q_OBJECT
public:
    // What the page is built with: the kit's, on this tool's session.
    using Services = TextToolFeature::Page;

    explicit TranslateView(Services services, QWidget *parent = nullptr);

    TranslatePanes *panes() const;
};

} // namespace velmora
