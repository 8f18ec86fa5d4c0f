// A whole dictation into another X client: the key, the recording, the stand-ins, and the real
// paste through the X clipboard and XTest.

#include "pastetarget.h"
#include "x11dictationrunfixture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Pastes into a second X client.
class PasteRunTest : public X11DictationRunTest {
protected:
    void SetUp() override {
        X11DictationRunTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(target.take(QStringLiteral("ready")));
    }

    PasteTarget target;
};

TEST_F(PasteRunTest, ADictationIsPastedIntoTheFocusedProgram) {
    target.send(QStringLiteral("own UTF8_STRING=") + QString::fromLatin1(QByteArray("kept").toHex()));
    ASSERT_TRUE(target.take(QStringLiteral("owned")));
    dictate();
    EXPECT_EQ(target.take(QStringLiteral("pasted")),
              QStringLiteral("pasted ") + QString::fromLatin1(QByteArray("Hello there. ").toHex()));
    EXPECT_EQ(coordinator->failure(), std::nullopt);
    EXPECT_EQ(onlyRun().measurements<DictationMeasurements>()->delivery, DictationMeasurements::Delivery::Pasted);
    EXPECT_EQ(target.read(QStringLiteral("UTF8_STRING")), QByteArrayLiteral("kept"));
    EXPECT_TRUE(dictationLog().value(0).startsWith(QStringLiteral("Paste read ")));
    EXPECT_TRUE(dictationLog().value(1).endsWith(QStringLiteral("delivery pasted")));
}

} // namespace
