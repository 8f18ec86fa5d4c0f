#pragma once

#include <QString>
#include <QUuid>

namespace velmora {

// A UUID as the Library stores it: upper-case, hyphenated, no braces; after prefix when one is
// given. Written in one allocation: lists make one for each of tens of thousands of rows.
QString uuidString(const QUuid &uuid, QLatin1StringView prefix = {});
QString newUuidString();
// Parses any textual UUID form; a null QUuid when it is not one.
QUuid parseUuid(const QString &text);

} // namespace velmora
