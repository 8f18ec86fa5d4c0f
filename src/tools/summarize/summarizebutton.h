#pragma once

#include "tools/texttool/texttoolrunbutton.h"

namespace velmora {

class SummarizeSession;
class TextModelReadiness;

// Summarize's run button: "Summarize", or "Stop" while a summary runs.
class SummarizeButton : public TextToolRunButton {
    Q_OBJECT
public:
    SummarizeButton(SummarizeSession &session, TextModelReadiness &model, QWidget *parent = nullptr);
};

} // namespace velmora
