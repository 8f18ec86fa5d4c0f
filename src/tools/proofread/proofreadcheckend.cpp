#include "tools/proofread/proofreadcheckend.h"

namespace velmora {

QString toString(ProofreadCheckEnd end) {
    switch (end) {
    case ProofreadCheckEnd::Finished: return QStringLiteral("finished");
    case ProofreadCheckEnd::Stopped: return QStringLiteral("stopped");
    case ProofreadCheckEnd::Partial: return QStringLiteral("partial");
    }
    return {};
}

std::optional<ProofreadCheckEnd> proofreadCheckEndFromString(const QString &raw) {
    for (ProofreadCheckEnd end : {ProofreadCheckEnd::Finished, ProofreadCheckEnd::Stopped, ProofreadCheckEnd::Partial})
        if (toString(end) == raw)
            return end;
    return std::nullopt;
}

} // namespace velmora
