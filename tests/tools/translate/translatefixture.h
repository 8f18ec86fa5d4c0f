#pragma once

// A Translate session on the kit's text-tool fixture: the stand-in language-model server and,
// once attached, a real Library in the test's temporary home.

#include "tools/texttool/texttoolfixture.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatemeasurements.h"
#include "tools/translate/translatesession.h"

#include "text/wordcount.h"

namespace velmora::test {

class TranslateTest : public TextToolTest<TranslateSession> {
protected:
    // Starts a run of the text and waits until it has been recorded.
    void translate(const QString &text) { runText(text); }

    // The launch's preview state, put on each new session.
    std::optional<QString> previewState;

private:
    void sessionBuilt(TranslateSession &session) override {
        if (previewState)
            session.showPreview(TextToolPreview::look(TranslateFeature::previewSamples(), *previewState));
    }
};

} // namespace velmora::test
