#pragma once

// A model that repeats its prompt must not write into the user's document: this tells a reply
// that carries the request's own scaffolding (a tag of its tagged blocks, or one of its
// instruction lines) from one that only carries the user's text, which may hold anything.

#include "llm/chatwire.h"

#include <QString>

namespace velmora {

struct PromptEcho {
    // Whether the reply holds a tag or an instruction line of the request that the user's text
    // (the contents of the request's tagged blocks) does not hold itself. Tags the request's
    // assistant messages show as the answer's form (such as "<corrected>") are expected.
    static bool carries(const QString &reply, const LLMChatRequest &request);
};

} // namespace velmora
