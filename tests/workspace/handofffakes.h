#pragma once

// The tool hand-off over fakes: the notes, the writing model's readiness, the tools that take
// text, the save prompts, the browser and the clipboard. Fixtures derive from it to use the
// members by name.

#include "core/defaults.h"
#include "platform/clipboard.h"
#include "platform/fakeclipboard.h"
#include "platform/fakeurlopener.h"
#include "platform/urlopener.h"
#include "workspace/appnavigation.h"
#include "workspace/toolhandoff.h"
#include "workspacefakes.h"

namespace velmora::test {

struct HandoffFakes {
    // withTools: Translate, Summarize and Proofread take the text handed to them; without, their
    // pages open empty, as before their sessions are built.
    explicit HandoffFakes(bool withTools = true)
        : handoff(navigation, notes, textModel,
                  withTools ? ToolHandoff::Targets{{WorkspaceTool::Translate, &translateTarget},
                                                   {WorkspaceTool::Summarize, &summarizeTarget},
                                                   {WorkspaceTool::Proofread, &proofreadTarget}}
                            : ToolHandoff::Targets{},
                  prompts, urls, clipboard) {}

    Defaults defaults{QString()};
    FakeNotes notes;
    AppNavigation navigation{defaults, notes};
    FakeReadiness textModel;
    FakeTextTool translateTarget;
    FakeTextTool summarizeTarget;
    FakeTextTool proofreadTarget;
    FakePrompts prompts;
    FakeUrlOpener urls;
    FakeClipboard clipboard;
    ToolHandoff handoff;
};

} // namespace velmora::test
