/*
 * Decoding is strict: a missing text or one that is not a JSON string throws, while an empty
 * string passes.
 */
#include "notes/quicknotedraft.h"

#include "library/libraryerror.h"

namespace velmora {

QuickNoteDraft QuickNoteDraft::fromJson(const QJsonObject &json) {
    const QJsonValue text = json.value(QStringLiteral("text"));
    if (!text.isString())
        throw LibraryDecodingError(QStringLiteral("quick note draft without text"));
    return {text.toString()};
}

} // namespace velmora
