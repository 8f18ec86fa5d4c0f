#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velmora {

// What the text hand-off asks of a writing tool's session (Translate, Summarize, Proofread).
class TextHandoffTarget {
public:
    virtual ~TextHandoffTarget() = default;
    // Stops a running run and completes only once that run has ended and been recorded; then
    // flushes pending History edits, shows the text with an empty result and, when start is
    // true, starts a run.
    virtual QCoro::Task<> receive(QString text, bool start) = 0;
    // Writes the page's draft at once and completes when it is stored. True when the draft now
    // holds what the page shows, or the page keeps no draft (no Library: the sender keeps none
    // either); false when the write failed, so the sender must keep its copy.
    virtual QCoro::Task<bool> keepDraft() = 0;
};

} // namespace velmora
