#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

// How a check ended: it handled every chunk (finished), some chunk failed (partial), or the user
// stopped it or cleared the page (stopped).
// Gives the enumerators their stored and logged names (core/enumname.h).
struct ProofreadCheckEndNames {
    Q_GADGET
public:
    enum class ProofreadCheckEnd { Finished, Stopped, Partial };
    Q_ENUM(ProofreadCheckEnd)
};
using ProofreadCheckEnd = ProofreadCheckEndNames::ProofreadCheckEnd;

// "finished", "stopped", "partial".
QString toString(ProofreadCheckEnd end);
// Exactly one of those three; any other text names none.
std::optional<ProofreadCheckEnd> proofreadCheckEndFromString(const QString &raw);

} // namespace velmora
