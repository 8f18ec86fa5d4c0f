#include "core/uuid.h"

#include <gtest/gtest.h>

#include <QList>

using namespace velmora;

// The Library's form of a UUID is Qt's hyphenated text in upper case, for every digit in every
// position, and a prefix comes before it unchanged.
TEST(Uuid, TheTextIsQtsHyphenatedFormInUpperCase) {
    QList<QUuid> uuids{QUuid(), QUuid::fromString(u"ffffffff-ffff-ffff-ffff-ffffffffffff"),
                       QUuid::fromString(u"01234567-89ab-cdef-0123-456789abcdef"),
                       QUuid::fromString(u"fedcba98-7654-3210-fedc-ba9876543210")};
    for (int i = 0; i < 200; ++i)
        uuids.append(QUuid::createUuid());
    for (const QUuid &uuid : uuids) {
        const std::string expected = uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
        EXPECT_EQ(uuidString(uuid).toStdString(), expected);
        EXPECT_EQ(uuidString(uuid, QLatin1StringView("history-")).toStdString(), "history-" + expected);
        EXPECT_EQ(parseUuid(uuidString(uuid)), uuid);
    }
}
