#pragma once

#include "core/error.h"

#include <QObject>
#include <QString>

namespace velmora {

// The failure of a model download or check; the user texts are LocalModels::message's.
// Unloadable: the files are in place but the program that uses them cannot load them.
// Gives the enumerators their stored and logged names (core/enumname.h).
struct ModelFailureNames {
    Q_GADGET
public:
    enum class ModelFailure { Network, Server, Unavailable, InvalidResponse, Checksum, Space, FileSystem, Unloadable };
    Q_ENUM(ModelFailure)
};
using ModelFailure = ModelFailureNames::ModelFailure;

// "network", "server", … as log lines and state descriptions show it.
QString toString(ModelFailure failure);

// The one error the local models throw of their own; log lines read "Velmora.ModelFailure 3".
class ModelFailureError : public Error {
public:
    static constexpr const char *kDomain = "Velmora.ModelFailure";
    explicit ModelFailureError(ModelFailure kind);
    ModelFailure kind() const { return m_kind; }

private:
    ModelFailure m_kind;
};

} // namespace velmora
