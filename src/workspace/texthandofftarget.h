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
};

} // namespace velmora
