// Delivery into another X client on a private X server: the clipboard is X11's CLIPBOARD through
// QClipboard, the chord goes through XTest to the window with the keyboard focus.

#include "dictation/dictationdelivery.h"

#include "core/log.h"
#include "platform/accessibilitytrust.h"
#include "platform/clipboard.h"
#include "platform/keyboardstate.h"
#include "platform/keysender.h"
#include "platform/secureinput.h"
#include "support/testsupport.h"

#include "pastetarget.h"
#include "x11testclient.h"

#include <QClipboard>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace velmora::test {
// Names the X server for these tests. An empty name means there is none, and both fixtures below
// skip on it.
extern QString x11TestDisplay;
}

namespace {

// The target is an X client of its own, so the tests see what another program would get. The
// members are built before SetUp() can skip, so their constructors also run with an empty display
// name.
class X11DeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (x11TestDisplay.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(target.take(QStringLiteral("ready")));
    }

    // Built on first use so that a test can set timing beforehand. The value is copied here, so a
    // change after the first call no longer reaches the delivery.
    DictationDelivery &delivery() {
        if (!m_delivery) {
            DictationDelivery::Dependencies deps;
            deps.board = &board;
            deps.keyboard = &keyboard;
            deps.trust = &trust;
            deps.secureInput = &secureInput;
            deps.keys = &keys;
            deps.timing = timing;
            m_delivery = std::make_unique<DictationDelivery>(deps);
        }
        return *m_delivery;
    }

    // Waits for the delivery to end and gives its result. The condition passed in agrees each
    // time, so it is never the reason for a false result.
    bool deliver(const QString &text) {
        return run(delivery().deliver(text, [] { return true; }, {}));
    }

    // The target owns the clipboard with these targets; returns once Velmora has seen the change.
    void targetOwns(const QList<QPair<QString, QByteArray>> &entries, bool silent = false) {
        // Read before the command goes out: the change may be noticed while the reply is awaited,
        // and a count taken after that would already include it, so the wait below would run out.
        const qint64 before = board.changeCount();
        QString command = silent ? QStringLiteral("own-silent") : QStringLiteral("own");
        // Hex keeps spaces and zero bytes in the data from breaking up the space-separated
        // command: "earlier" as UTF8_STRING is sent as UTF8_STRING=6561726c696572.
        for (const auto &[type, bytes] : entries)
            command += QLatin1Char(' ') + type + QLatin1Char('=') + QString::fromLatin1(bytes.toHex());
        target.send(command);
        ASSERT_TRUE(target.take(QStringLiteral("owned")));
        ASSERT_TRUE(waitUntil([&] { return board.changeCount() != before; }));
    }

    PasteTarget target;
    QtClipboard board;
    X11KeyboardState keyboard{x11TestDisplay};
    X11AccessibilityTrust trust{x11TestDisplay};
    X11SecureInput secureInput{x11TestDisplay};
    X11KeySender keys{x11TestDisplay};
    DictationDelivery::Timing timing;
    LogCapture log;

private:
    // Declared last and so destroyed first, before the board, keyboard, trust, secure input and
    // key sender whose addresses it was given.
    std::unique_ptr<DictationDelivery> m_delivery;
};

TEST_F(X11DeliveryTest, TheTextArrivesWithItsSpaceAndTheEarlierClipboardComesBackByteForByte) {
    // Since 31 is odd, i * 31 % 256 takes each byte value once in 256 steps, here 16 times over.
    // The data thus holds zero bytes, line ends and invalid UTF-8, which a conversion to text on
    // the way would damage.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 4096; ++i)
        png += char(i * 31 % 256);
    const QList<QPair<QString, QByteArray>> earlier{
        {QStringLiteral("UTF8_STRING"), QStringLiteral("Grüße, 世界").toUtf8()},
        {QStringLiteral("text/html"), QByteArrayLiteral("<p>Gr&uuml;&szlig;e</p>")},
        {QStringLiteral("image/png"), png},
        {QStringLiteral("application/x-velmora-test"), QByteArray("\x00\x01\x02\xff\x00", 5)}};
    targetOwns(earlier);

    EXPECT_TRUE(deliver(QStringLiteral("Hello world")));
    const std::optional<QString> pasted = target.take(QStringLiteral("pasted"), 1s);
    ASSERT_TRUE(pasted);
    // The delivery adds the space at the end: 11 characters go in and 12 arrive.
    EXPECT_EQ(*pasted, QStringLiteral("pasted ") + QString::fromLatin1(QByteArray("Hello world ").toHex()));
    const QStringList lines = log.messages(QStringLiteral("dictation"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Paste read "))) << lines[0].toStdString();

    // Velmora now serves the earlier contents, exactly.
    EXPECT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
    for (const auto &[type, bytes] : earlier)
        EXPECT_EQ(target.read(type), bytes) << type.toStdString();
    // Nothing of the paste is left, not even its markers.
    target.send(QStringLiteral("targets"));
    const std::optional<QString> targets = target.take(QStringLiteral("targets"));
    ASSERT_TRUE(targets);
    EXPECT_FALSE(targets->contains(QStringLiteral("org.nspasteboard"))) << targets->toStdString();
    EXPECT_FALSE(targets->contains(QStringLiteral("x-kde-passwordManagerHint")));
}

TEST_F(X11DeliveryTest, ThePromiseCarriesTheMarkersWhileItIsOnTheClipboard) {
    // Has to be set before delivery() is first called. As the target ignores the paste, this wait
    // is the time in which the test can look at the promise.
    timing.unread = 1s;
    target.send(QStringLiteral("ignore-paste on"));
    ASSERT_TRUE(target.take(QStringLiteral("ok")));
    bool done = false;
    // The pointers are parameters and not captures: the coroutine keeps copies of its parameters,
    // while the lambda object is gone at the end of this statement. The task starts at once and
    // runs on whenever the test waits.
    auto delivering = [](DictationDelivery *d, bool *done) -> QCoro::Task<> {
        co_await d->deliver(QStringLiteral("secretive"), [] { return true; }, {});
        *done = true;
    }(&delivery(), &done);
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->ownsClipboard(); }));
    target.send(QStringLiteral("targets"));
    const std::optional<QString> targets = target.take(QStringLiteral("targets"));
    ASSERT_TRUE(targets);
    for (const char *marker : {"org.nspasteboard.TransientType", "org.nspasteboard.ConcealedType",
                               "org.nspasteboard.AutoGeneratedType", "x-kde-passwordManagerHint", "UTF8_STRING"})
        EXPECT_TRUE(targets->contains(QLatin1String(marker))) << marker;
    EXPECT_EQ(target.read(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    // The type is listed among the targets above but has no data; its presence is the whole
    // message.
    EXPECT_EQ(target.read(QStringLiteral("org.nspasteboard.ConcealedType")), QByteArray());
    // The coroutine writes to the local done, so the test must not return before it has ended.
    ASSERT_TRUE(waitUntil([&] { return done; }, 20s));
}

TEST_F(X11DeliveryTest, TextThatIsNeverPastedStaysOnTheClipboard) {
    timing.unread = 700ms;
    targetOwns({{QStringLiteral("UTF8_STRING"), "earlier"}});
    target.send(QStringLiteral("ignore-paste on"));
    ASSERT_TRUE(target.take(QStringLiteral("ok")));
    EXPECT_FALSE(deliver(QStringLiteral("not lost")));
    EXPECT_EQ(log.messages(QStringLiteral("dictation")), QStringList{QStringLiteral("Paste not read before timeout")});
    // The text stays as it was dictated, without the space a paste adds, and the earlier contents
    // are not put back over it.
    EXPECT_EQ(target.read(QStringLiteral("UTF8_STRING")), QByteArrayLiteral("not lost"));
    target.send(QStringLiteral("targets"));
    EXPECT_FALSE(target.take(QStringLiteral("targets"))->contains(QStringLiteral("ConcealedType")));
}

TEST_F(X11DeliveryTest, NothingIsPastedWhileAPasswordPromptHoldsTheKeyboard) {
    targetOwns({{QStringLiteral("UTF8_STRING"), "earlier"}});
    X11TestClient prompt(x11TestDisplay);
    ASSERT_TRUE(prompt.grabKeyboard());
    EXPECT_FALSE(deliver(QStringLiteral("not for the password field")));
    // The clipboard was never touched: the target still owns what it had.
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
    EXPECT_EQ(target.read(QStringLiteral("UTF8_STRING")), QByteArrayLiteral("earlier"));
    prompt.ungrabKeyboard();
    // The same delivery object works again once the grab is gone, so a refusal leaves nothing
    // behind that blocks the next one.
    EXPECT_TRUE(deliver(QStringLiteral("now")));
    EXPECT_TRUE(target.take(QStringLiteral("pasted")));
}

TEST_F(X11DeliveryTest, AConcealedClipboardIsLeftEmpty) {
    // The hint marks the earlier text as a secret. The paste itself goes ahead, but afterwards
    // that text is not put back.
    targetOwns({{QStringLiteral("UTF8_STRING"), "hunter2"}, {QStringLiteral("x-kde-passwordManagerHint"), "secret"}});
    EXPECT_TRUE(deliver(QStringLiteral("hello")));
    ASSERT_TRUE(target.take(QStringLiteral("pasted")));
    target.send(QStringLiteral("read UTF8_STRING"));
    EXPECT_TRUE(target.take(QStringLiteral("none UTF8_STRING")));
}

TEST_F(X11DeliveryTest, AnOwnerThatNeverAnswersStopsTheDeliveryBeforeAnythingIsWritten) {
    // The silent owner still announces its ownership, so the change count moves and targetOwns()
    // returns, though the data cannot be fetched.
    targetOwns({{QStringLiteral("UTF8_STRING"), "unreachable"}}, true);
    EXPECT_FALSE(deliver(QStringLiteral("hello")));
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
    // The target still owns the clipboard and was sent no chord.
    target.send(QStringLiteral("ignore-paste off"));
    ASSERT_TRUE(target.take(QStringLiteral("ok")));
    // A paste report has its hex after the word, so it is searched for inside the joined lines;
    // "lost" is compared with whole lines.
    EXPECT_FALSE(target.seen.join(QLatin1Char('|')).contains(QStringLiteral("pasted")));
    EXPECT_FALSE(target.seen.contains(QStringLiteral("lost")));
}

// ---------------------------------------------------------------------------------------------

class X11KeyboardStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (x11TestDisplay.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        m_display = XOpenDisplay(x11TestDisplay.toLocal8Bit().constData());
        ASSERT_TRUE(m_display);
    }
    // Also runs after a skipped SetUp(), when there is no connection to close.
    void TearDown() override {
        if (m_display)
            XCloseDisplay(m_display);
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, sym), down, CurrentTime);
        // Waits until the server has handled the event. Without it the key could still sit in this
        // connection's buffer while the state under test asks over its own.
        XSync(m_display, False);
    }
    Display *m_display = nullptr;
};

TEST_F(X11KeyboardStateTest, HeldModifiersCountButLockKeysDoNot) {
    X11KeyboardState state(x11TestDisplay);
    EXPECT_TRUE(state.modifiersReleased());
    for (KeySym sym : {XK_Shift_L, XK_Control_R, XK_Alt_L, XK_Super_L}) {
        key(sym, true);
        EXPECT_FALSE(state.modifiersReleased()) << XKeysymToString(sym);
        key(sym, false);
        EXPECT_TRUE(state.modifiersReleased()) << XKeysymToString(sym);
    }
    // Num Lock held down, and Num Lock switched on, are no held modifier.
    key(XK_Num_Lock, true);
    EXPECT_TRUE(state.modifiersReleased());
    key(XK_Num_Lock, false);
    EXPECT_TRUE(state.modifiersReleased());
    // The lock state lives in the server and outlasts this connection, so a second press switches
    // Num Lock back.
    key(XK_Num_Lock, true);
    key(XK_Num_Lock, false);
}

TEST(X11WithoutDisplayTest, NoDisplayMeansNoChordAndNothingHeld) {
    X11KeySender keys(QStringLiteral(":4093"));
    EXPECT_EQ(keys.preparePasteChord(), std::nullopt);
    X11KeyboardState state(QStringLiteral(":4093"));
    // With no display the modifiers count as released, so a caller is not left waiting for them;
    // the missing chord above is what reports the failure.
    EXPECT_TRUE(state.modifiersReleased());
}

} // namespace
