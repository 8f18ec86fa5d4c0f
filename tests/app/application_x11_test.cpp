// Ctrl+K as the window receives it on X11, where the editors bind the same key to deleting to
// the end of the line: the Go menu's Quick Switcher must still open and close the switcher from
// a text field, the note editor and the switcher's own field, and leave their text alone.
#include "app/application.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "core/defaults.h"
#include "history/historyfeed.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherfield.h"
#include "support/testsupport.h"
#include "workspace/appnavigation.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

class ApplicationX11Test : public ::testing::Test {
protected:
    test::TempHome home;
    Defaults defaults{QString()};
    std::unique_ptr<Application> application;

    void SetUp() override {
        AppServices::Options options;
        options.libraryRoot = home.dataHome() + QStringLiteral("/com.velmora.app");
        options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        options.llmServerPath = test::helperPath(QStringLiteral("llm-helper"));
        options.speechHelperPath = test::helperPath(QStringLiteral("velmora-speech-helper"));
        application =
            std::make_unique<Application>(defaults, fakeAppPlatform(), std::move(options), Application::Options{});
        test::run(application->services().libraryHandedOff());
        application->window().show();
        application->window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&application->window()));
    }

    void TearDown() override {
        // The note typed into is saved as the window hides; that save ends here, not in flight
        // while the Library goes with the application.
        application->window().hide();
        test::run(application->services().feature<NotesFeature>()->store().flush());
        // The History reads the switcher started end before the Library goes.
        for (int i = 0; i < 3; ++i)
            test::run(application->services().history().recentTools(1));
    }

    template <class Editor>
    Editor *visible() const {
        for (Editor *editor : application->window().findChildren<Editor *>()) {
            if (editor->isVisible() && !qobject_cast<QuickSwitcherField *>(editor))
                return editor;
        }
        return nullptr;
    }

    // Ctrl+K in the widget opens the switcher with its field focused; Ctrl+K there closes it.
    void toggleFrom(QWidget *editor) {
        QuickSwitcher &switcher = application->services().quickSwitcher();
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(switcher.isOpen()) << editor->metaObject()->className();
        auto *field = application->window().findChild<QuickSwitcherField *>();
        ASSERT_NE(field, nullptr);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, "plan");
        field->setCursorPosition(0);
        QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
        EXPECT_FALSE(switcher.isOpen());
        EXPECT_EQ(switcher.query(), "plan");
    }
};

TEST_F(ApplicationX11Test, CtrlKTogglesTheSwitcherFromTextFieldsAndTheNoteEditor) {
    ASSERT_TRUE(QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine).contains(QKeySequence(Qt::CTRL | Qt::Key_K)))
        << "the tests run on the xcb platform of a private Xvfb";
    AppNavigation &navigation = application->services().navigation();
    navigation.open(WorkspacePage::notes());
    navigation.newNote();
    QTRY_VERIFY(visible<QLineEdit>() != nullptr);
    QLineEdit *search = visible<QLineEdit>();
    search->setText("kept");
    search->setCursorPosition(0);
    toggleFrom(search);
    EXPECT_EQ(search->text(), "kept");

    QTRY_VERIFY(visible<QTextEdit>() != nullptr);
    QTextEdit *editor = visible<QTextEdit>();
    QTest::keyClicks(editor, "kept");
    QTest::keyClick(editor, Qt::Key_Home);
    toggleFrom(editor);
    EXPECT_EQ(editor->toPlainText(), "kept");
}

// Keys typed while the window is busy (a key in a long note, say) reach it together once it is
// free, as the window system hands them on: those typed after Ctrl+K are the switcher's, not the
// note's behind it.
TEST_F(ApplicationX11Test, KeysTypedAfterCtrlKDuringAWaitGoToTheSwitcher) {
    AppNavigation &navigation = application->services().navigation();
    navigation.open(WorkspacePage::notes());
    navigation.newNote();
    QTRY_VERIFY(visible<QTextEdit>() != nullptr);
    QTextEdit *editor = visible<QTextEdit>();
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, "kept");
    QWindow *window = application->window().windowHandle();
    const auto queue = [&](int key, Qt::KeyboardModifiers modifiers, const QString &text) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, type, key,
                                                                                                 modifiers, text);
    };
    queue(Qt::Key_K, Qt::ControlModifier, QString());
    for (const QChar c : QStringLiteral("plan"))
        queue(Qt::Key_A + (c.unicode() - u'a'), Qt::NoModifier, QString(c));
    QuickSwitcher &switcher = application->services().quickSwitcher();
    EXPECT_TRUE(test::waitUntil([&] { return switcher.query() == QLatin1String("plan"); }))
        << switcher.query().toStdString();
    EXPECT_TRUE(switcher.isOpen());
    EXPECT_EQ(editor->toPlainText(), "kept");
}

} // namespace
