/*
 * Turns a stored task id into a UUID and builds the error that failed reads throw.
 */
#include "tools/texttool/draftfields.h"

#include "core/uuid.h"
#include "library/libraryerror.h"

namespace velmora {

namespace {

std::optional<QUuid> uuidFrom(const QString &text) {
    // A null id means the text was there but unreadable, so taskId() throws instead of reporting
    // no task.
    const QUuid id = parseUuid(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

} // namespace

std::optional<QUuid> DraftFields::taskId() const {
    return optionalRaw("taskId", &uuidFrom);
}

void DraftFields::fail(const char *key) const {
    throw LibraryDecodingError(
        QStringLiteral("%1: bad or missing \"%2\"").arg(QLatin1StringView(m_draft), QLatin1StringView(key)));
}

} // namespace velmora
