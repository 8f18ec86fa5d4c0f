/*
 * Passes only changes of the held state to the model, so its holds and releases stay paired.
 */
#include "llm/modelhold.h"

#include "llm/llmruntime.h"

namespace velmora {

ModelHold::~ModelHold() {
    release();
}

void ModelHold::set(bool held) {
    if (m_held == held)
        return;
    m_held = held;
    if (!m_model)
        return;
    if (held)
        m_model->hold();
    else
        m_model->release();
}

} // namespace velmora
