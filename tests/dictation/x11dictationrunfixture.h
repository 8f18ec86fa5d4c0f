#pragma once

// A whole dictation run on the xcb platform of a private Xvfb (see x11main.cpp): the run
// fixture's stand-ins, with the real delivery through the X clipboard and XTest in place of the
// fake one. Without Xvfb the tests skip.

#include "dictationrunfixture.h"

#include "dictation/dictationdelivery.h"
#include "platform/accessibilitytrust.h"
#include "platform/clipboard.h"
#include "platform/keyboardstate.h"
#include "platform/keysender.h"

namespace velmora::test {

extern QString x11TestDisplay;

class X11DictationRunTest : public DictationRunTest {
protected:
    void SetUp() override {
        if (x11TestDisplay.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        DictationRunTest::SetUp();
        board = std::make_unique<QtClipboard>();
        DictationDelivery::Dependencies deps;
        deps.board = board.get();
        deps.keyboard = &keyboard;
        deps.trust = &trust;
        deps.secureInput = &secureInput;
        deps.keys = &keys;
        realDelivery = std::make_unique<DictationDelivery>(deps);
        delivery = realDelivery.get();
    }

    std::unique_ptr<QtClipboard> board;
    X11KeyboardState keyboard{x11TestDisplay};
    X11AccessibilityTrust trust{x11TestDisplay};
    X11SecureInput secureInput{x11TestDisplay};
    X11KeySender keys{x11TestDisplay};
    std::unique_ptr<DictationDelivery> realDelivery;
};

} // namespace velmora::test
