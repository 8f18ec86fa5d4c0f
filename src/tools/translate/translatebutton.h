#pragma once

#include "tools/texttool/texttoolrunbutton.h"

namespace velmora {

class TextModelReadiness;
class TranslateSession;

// Translate's run button: "Translate", or "Stop" while a translation runs.
class TranslateButton : public TextToolRunButton {
    Q_OBJECT
public:
    TranslateButton(TranslateSession &session, TextModelReadiness &model, QWidget *parent = nullptr);
};

} // namespace velmora
