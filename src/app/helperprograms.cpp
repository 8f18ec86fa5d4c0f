/*
 * Chooses each path separately, an empty one counting as not given: with only llmServer given,
 * speechHelper still comes from the defaults.
 */
#include "app/helperprograms.h"

#include "llm/llmserver.h"
#include "speech/speechhelperclient.h"

namespace velmora {

HelperPrograms HelperPrograms::configured(const Defaults &defaults, const HelperPrograms &given) {
    return {given.speechHelper.isEmpty() ? SpeechHelperClient::configuredExecutablePath(defaults) : given.speechHelper,
            given.llmServer.isEmpty() ? LLMServer::executablePath(defaults) : given.llmServer};
}

} // namespace velmora
