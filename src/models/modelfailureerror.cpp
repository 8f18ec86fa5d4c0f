/*
 * Builds the error from a failure kind: its number becomes the code, its enumerator name the text.
 */
#include "models/modelfailureerror.h"

#include "core/enumname.h"

namespace velmora {

QString toString(ModelFailure failure) {
    return enumName(failure);
}

ModelFailureError::ModelFailureError(ModelFailure kind)
    : Error(QString::fromLatin1(kDomain), qint64(kind), toString(kind)), m_kind(kind) {}

} // namespace velmora
