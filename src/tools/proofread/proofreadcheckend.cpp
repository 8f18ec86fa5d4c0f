/*
 * Turns a check's end into its name and back through the shared enum helpers.
 */
#include "tools/proofread/proofreadcheckend.h"

#include "core/enumname.h"

namespace velmora {

QString toString(ProofreadCheckEnd end) {
    return enumName(end);
}

std::optional<ProofreadCheckEnd> proofreadCheckEndFromString(const QString &raw) {
    return enumFromName<ProofreadCheckEnd>(raw);
}

} // namespace velmora
