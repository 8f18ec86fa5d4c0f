/*
 * Records URLs instead of opening them and answers with the preset succeeds flag.
 */
#pragma once

#include "platform/urlopener.h"

namespace velmora {

class FakeUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override {
        opened.append(url);
        return succeeds;
    }
    QList<QUrl> opened;
    bool succeeds = true;
};

} // namespace velmora
