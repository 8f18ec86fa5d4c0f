#pragma once

// The roads every text tool's page is measured on, beside a plain text editor in the same process:
// a keystroke until the loop is idle, and the first streamed text on screen.

#include "benchfigures.h"
#include "firsttextclock.h"

#include "tools/texttool/texttoolsession.h"

#include <QPlainTextEdit>

#include <string>
#include <vector>

namespace velmora::bench {

struct Beside {
    std::vector<double> ours;
    std::vector<double> reference;
};

// Keys typed into the page's editor and into the plain one in alternating rounds, after a few to
// warm each.
inline Beside typeBeside(QWidget *editor, QWidget *plain, int keys) {
    type(editor, 20);
    type(plain, 20);
    Beside figures;
    for (int round = 0; round < 4; ++round) {
        const std::vector<double> p = type(editor, keys / 4);
        const std::vector<double> r = type(plain, keys / 4);
        figures.ours.insert(figures.ours.end(), p.begin(), p.end());
        figures.reference.insert(figures.reference.end(), r.begin(), r.end());
    }
    return figures;
}

// From the moment the session is handed the first token (the clock's callback arms pageFrame) to
// the end of the frame that shows it, beside the plain editor given the same first text. The
// first two runs load the model and warm the caches and are left out. A run that does not show
// its text ends the benchmark.
inline Beside firstTextOnScreen(TextToolSession &session, FrameWatch &pageFrame, QPlainTextEdit *plain,
                                const QString &firstText, int runs) {
    FrameWatch plainFrame(plain->viewport());
    Beside figures;
    for (int i = 0; i < runs + 2; ++i) {
        pageFrame.done = false;
        session.start();
        waitFor("run " + std::to_string(i) + " to show its first text and end",
                [&] { return pageFrame.done && !session.isRunning(); });
        settle();
        plain->clear();
        settle();
        plainFrame.arm();
        plain->setPlainText(firstText);
        waitFor("the plain editor's frame with the first text", [&] { return plainFrame.done; });
        settle();
        if (i >= 2) {
            figures.ours.push_back(pageFrame.ms);
            figures.reference.push_back(plainFrame.ms);
        }
    }
    return figures;
}

} // namespace velmora::bench
