#pragma once

#include <QString>

#include <optional>

namespace velmora {

// How a check ended: it handled every chunk (finished), some chunk failed (partial), or the user
// stopped it or cleared the page (stopped).
enum class ProofreadCheckEnd { Finished, Stopped, Partial };

// "finished", "stopped", "partial".
QString toString(ProofreadCheckEnd end);
// Exactly one of those three; any other text names none.
std::optional<ProofreadCheckEnd> proofreadCheckEndFromString(const QString &raw);

} // namespace velmora
