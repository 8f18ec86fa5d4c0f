/*
 * Checks how Locale1SystemLocale turns locale entries into preferred languages and how it follows
 * changes announced over D-Bus. The table-driven cases call languagesOf() directly and need no
 * bus. The fixture starts a private bus, exports a fake locale service on one connection and hands
 * the watcher another, so each change crosses the bus as a PropertiesChanged signal. The fake
 * object's entries answer property reads, while announce() decides what the signal itself carries,
 * and the two can differ on purpose.
 */
#include "platform/systemlocale.h"

#include "support/testsupport.h"

#include "privatebus.h"

#include <QDBusMessage>
#include <QSignalSpy>

using namespace velmora;

namespace {

// The locale service as far as the watcher reads it: its "Locale" list.
class FakeLocale1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.locale1")
    Q_PROPERTY(QStringList Locale READ locale)
public:
    QStringList locale() const { return entries; }
    QStringList entries;
};

// The name becomes the test's suffix, so it must be unique and hold only characters GoogleTest
// accepts in names.
struct LanguagesCase {
    const char *name;
    QStringList entries;
    QStringList languages;
};

class LocaleEntriesTest : public ::testing::TestWithParam<LanguagesCase> {};

TEST_P(LocaleEntriesTest, TheLanguageEntriesInTheirOrderOfPrecedence) {
    EXPECT_EQ(Locale1SystemLocale::languagesOf(GetParam().entries), GetParam().languages);
}

// LANGUAGE is a colon-separated list that outranks LANG: "ja:en_GB:" gives ja, then en_GB, and the
// empty piece after the last colon is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleEntriesTest,
    ::testing::Values(
        LanguagesCase{"Lang", {"LANG=ja_JP.UTF-8"}, {"ja_JP.UTF-8"}},
        LanguagesCase{"MessagesOverLang", {"LANG=en_US.UTF-8", "LC_MESSAGES=ja_JP.UTF-8"}, {"ja_JP.UTF-8"}},
        LanguagesCase{"AllOverMessages", {"LC_MESSAGES=en_GB.UTF-8", "LC_ALL=ja_JP.UTF-8"}, {"ja_JP.UTF-8"}},
        LanguagesCase{"LanguageListFirst", {"LANG=en_US.UTF-8", "LANGUAGE=ja:en_GB:"}, {"ja", "en_GB"}},
        LanguagesCase{"FormatsAloneNameNoLanguage", {"LC_TIME=ja_JP.UTF-8"}, {}},
        LanguagesCase{"PosixNamesNoLanguage", {"LANG=C.UTF-8"}, {}},
        LanguagesCase{"Malformed", {"LANG", "=ja", ""}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

class SystemLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() also keeps the test body from running, so no test meets an
        // unregistered service.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(system.isRunning());
        service = system.connect(QStringLiteral("locale1"));
        ASSERT_TRUE(service.registerService(QString::fromLatin1(Locale1SystemLocale::kService)));
        // Exporting the properties lets the watcher read Locale over the bus, which it needs when
        // a signal only invalidates it.
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/locale1"), &locale1,
                                           QDBusConnection::ExportAllProperties));
    }

    // Sent by hand because QtDBus does not emit PropertiesChanged for exported properties.
    void announce(const QVariantMap &changed, const QStringList &invalidated) {
        QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/locale1"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("PropertiesChanged"));
        message.setArguments({QStringLiteral("org.freedesktop.locale1"), changed, invalidated});
        ASSERT_TRUE(service.send(message));
    }

    // Declared first so that it is destroyed last, after the exported object and the service's
    // connection handle.
    test::PrivateBus system{QStringLiteral("system")};
    FakeLocale1 locale1;
    QDBusConnection service{QString()};
};

} // namespace

// A change of the system's language reaches the program whether the service sends the new list
// or only says it changed; a change that names no other language is no change.
TEST_F(SystemLocaleTest, FollowsTheLocaleServiceWhetherItSendsTheListOrOnlyInvalidatesIt) {
    Locale1SystemLocale locale(system.connect(QStringLiteral("app")));
    QSignalSpy changed(&locale, &SystemLocale::changed);
    // Before start() the answer is Qt's own list.
    const QStringList atStart = locale.preferredLanguages();
    EXPECT_EQ(atStart, QLocale::system().uiLanguages());
    locale.start();

    // The fake's entries are still empty here, so ja_JP can only come from the signal.
    announce({{QStringLiteral("Locale"), QStringList{QStringLiteral("LANG=ja_JP.UTF-8")}}}, {});
    ASSERT_TRUE(changed.wait(test::kPatienceMs));
    EXPECT_EQ(locale.preferredLanguages(), QStringList{QStringLiteral("ja_JP.UTF-8")});

    // Set before the announcement, because the signal carries just the property's name and the
    // watcher must read the value back.
    locale1.entries = {QStringLiteral("LANG=ja_JP.UTF-8"), QStringLiteral("LC_MESSAGES=en_GB.UTF-8")};
    announce({}, {QStringLiteral("Locale")});
    ASSERT_TRUE(changed.wait(test::kPatienceMs));
    EXPECT_EQ(locale.preferredLanguages(), QStringList{QStringLiteral("en_GB.UTF-8")});

    // Another interface's change, and a list that names the same language, change nothing; the
    // next real change shows they were read and passed over.
    QDBusMessage other = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/locale1"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("PropertiesChanged"));
    other.setArguments({QStringLiteral("org.freedesktop.hostname1"),
                        QVariantMap{{QStringLiteral("Locale"), QStringList{QStringLiteral("LANG=de_DE.UTF-8")}}},
                        QStringList()});
    ASSERT_TRUE(service.send(other));
    announce({{QStringLiteral("Locale"), QStringList{QStringLiteral("LC_MESSAGES=en_GB.UTF-8")}}}, {});
    announce({{QStringLiteral("Locale"), QStringList{QStringLiteral("LANG=ja_JP.UTF-8")}}}, {});
    ASSERT_TRUE(changed.wait(test::kPatienceMs));
    // One change for the sent list, one for the invalidation and one for the final ja_JP.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(locale.preferredLanguages(), QStringList{QStringLiteral("ja_JP.UTF-8")});
}

#include "systemlocale_test.moc"
