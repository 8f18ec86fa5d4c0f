#pragma once

// The Summarize page's services around a session on the stand-in server: the workspace's
// navigation and hand-off with stand-ins for notes and prompts, and a writing model whose state
// the test sets. The launch's preview state, when set, is put on each new session.

#include "tools/texttool/texttoolfixture.h"

#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarizeview.h"
#include "tools/texttool/texttoolpreview.h"
#include "workspace/handofffakes.h"
#include "workspace/pinnedtools.h"

#include <QLocale>

namespace velmora::test {

class SummarizePageTest : public TextToolTest<SummarizeSession>, protected HandoffFakes {
protected:
    SummarizePageTest() : HandoffFakes(false) {}

    // Counts group their digits as the interface's language does: English here, whatever the
    // machine's own locale.
    void SetUp() override {
        TextToolTest<SummarizeSession>::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The readiness the page sees; built at first use with the test's preview state.
    TextModelReadiness &model() {
        if (!m_model) {
            m_model = std::make_unique<TextModelReadiness>(
                TextToolPreview::modelSource({[this] { return modelState; },
                                              [this]() -> std::optional<QStringList> {
                                                  if (!modelFiles)
                                                      return std::nullopt;
                                                  return QStringList{writer.model()};
                                              }},
                                             previewState));
        }
        return *m_model;
    }
    SummarizeView::Services services() {
        SummarizeView::Services s;
        s.session = &session();
        s.model = &model();
        s.workspace.navigation = &navigation;
        s.workspace.pins = &pins;
        s.handoff = &handoff;
        return s;
    }

    void setModelState(ModelStore::State state, bool files) {
        modelState = state;
        modelFiles = files;
        model().notifyChanged();
    }

    // A new session and model with the current preview state.
    void relaunchPage() {
        resetSession();
        m_model.reset();
    }

    void TearDown() override {
        m_model.reset();
        TextToolTest<SummarizeSession>::TearDown();
        QLocale::setDefault(m_locale);
    }

    std::optional<QString> previewState;
    PinnedTools pins{defaults};
    ModelStore::State modelState{ModelStore::State::Kind::Ready};
    bool modelFiles = true;

private:
    void sessionBuilt(SummarizeSession &session) override {
        if (previewState)
            session.showPreview(SummarizeFeature::previewLook(session, *previewState));
    }

    std::unique_ptr<TextModelReadiness> m_model;
    const QLocale m_locale;
};

} // namespace velmora::test
