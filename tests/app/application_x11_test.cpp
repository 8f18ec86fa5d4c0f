// Ctrl+K as the window receives it on X11, where the editors bind the same key to deleting to
// the end of the line: the Go menu's Quick Switcher must still open and close the switcher from
// a text field, the note editor and the switcher's own field, and leave their text alone. And the
// safety questions as the X server shows them.
#include "app/appcommands.h"
#include "app/application.h"
#include "app/applifetime.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "app/standinoptions.h"
#include "core/defaults.h"
#include "history/historyfeed.h"
#include "library/library.h"
#include "notes/notedeleteconfirmation.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherfield.h"
#include "support/testsupport.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatesession.h"
#include "ui/environment.h"
#include "ui/textsize.h"
#include "ui/uisettings.h"
#include "workspace/appnavigation.h"
#include "workspace/sidebar.h"
#include "workspace/slideoverpanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

class ApplicationX11Test : public ::testing::Test {
protected:
    test::TempHome home;
    Defaults defaults{QString()};
    std::unique_ptr<Application> application;

    void SetUp() override {
        application = std::make_unique<Application>(defaults, fakeAppPlatform(), test::standInOptions(home),
                                                    Application::Options{});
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

// The first frame on the screen is the window as it opens, not held up by what it shows only
// later: the sidebar that slides over a narrow window is built once that frame is out, before
// anyone asks for it.
TEST(ApplicationFirstFrameX11Test, TheSlidingSidebarIsBuiltOnceTheFirstFrameIsOut) {
    test::TempHome home;
    Defaults defaults{QString()};
    Application application(defaults, fakeAppPlatform(), test::standInOptions(home), Application::Options{});
    test::run(application.services().libraryHandedOff());
    auto *panel = application.window().findChild<SlideOverPanel *>();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->findChild<Sidebar *>(), nullptr) << "built with the window";

    // Whether the sliding sidebar was there when the window's first paint began.
    struct FirstPaint : QObject {
        QWidget *window = nullptr;
        SlideOverPanel *panel = nullptr;
        std::optional<bool> slidingSidebarBuilt;
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (!slidingSidebarBuilt && event->type() == QEvent::Paint && watched->isWidgetType() &&
                static_cast<QWidget *>(watched)->window() == window)
                slidingSidebarBuilt = panel->findChild<Sidebar *>() != nullptr;
            return false;
        }
    } firstPaint;
    firstPaint.window = &application.window();
    firstPaint.panel = panel;
    qApp->installEventFilter(&firstPaint);
    application.launch();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&application.window()));
    ASSERT_TRUE(test::waitUntil([&] { return firstPaint.slidingSidebarBuilt.has_value(); }));
    qApp->removeEventFilter(&firstPaint);
    EXPECT_FALSE(*firstPaint.slidingSidebarBuilt) << "the first frame waited for the sliding sidebar";
    EXPECT_TRUE(test::waitUntil([&] { return panel->findChild<Sidebar *>() != nullptr; }));
    application.window().hide();
}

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

// Busy threads on every core while they live, as a loaded machine has.
class Load {
public:
    Load() {
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~Load() {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    Load(const Load &) = delete;
    Load &operator=(const Load &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Whether the X server shows the window as it draws itself: its text and buttons, not an empty
// frame. The screen's copy is read from the server; the box's own drawing from the widget.
bool shownAsDrawn(QWidget *window) {
    if (!window->windowHandle() || !window->windowHandle()->isExposed())
        return false;
    const QImage onScreen =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !onScreen.isNull() && onScreen.size() == drawn.size() && onScreen == drawn;
}

// A safety question can be read as soon as it shows, on a loaded machine: the X server's copy of
// the quit question's window (asked from the File menu, or by closing the window, which quits
// where there is no tray) and of a note's delete confirmation shows what the box draws, with its
// text and buttons, at the standard and the largest text size. The question stands over its
// window, and "Don't Quit" leaves the window on screen.
TEST_F(ApplicationX11Test, SafetyQuestionsArePaintedOnScreenUnderLoad) {
    AppServices &services = application->services();
    test::run(services.library()->write([](SQLite::Database &db) {
        db.exec("CREATE TEMP TRIGGER refuse_draft BEFORE INSERT ON draft BEGIN SELECT RAISE(ABORT, 'full'); END");
    }));
    services.feature<TranslateFeature>()->session().setText(QStringLiteral("Bonjour"));
    ASSERT_TRUE(test::waitUntil([&] { return services.feature<TranslateFeature>()->unsavedWork().has_value(); }));
    const std::optional<QUuid> note = services.feature<NotesFeature>()->store().create(QStringLiteral("Groceries"));
    ASSERT_TRUE(note);
    MainWindow &window = application->window();
    QAction *quit = nullptr;
    for (QAction *item : application->commands().fileMenu()->actions())
        if (item->objectName() == QLatin1String("quit"))
            quit = item;
    ASSERT_NE(quit, nullptr);

    for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
        defaults.set(kTextSize, toString(size));
        for (const char *road : {"menu", "close", "delete"}) {
            SCOPED_TRACE(std::string(road) + " " + toString(size).toStdString());
            QPointer<QMessageBox> box;
            {
                const Load load;
                if (road == std::string("delete")) {
                    auto *asker = new NoteDeleteConfirmation(services.feature<NotesFeature>()->store(), &window);
                    asker->ask(*note);
                    box = window.findChild<QMessageBox *>(QStringLiteral("noteDeleteConfirmation"));
                } else {
                    if (road == std::string("close"))
                        window.close();
                    else
                        quit->trigger();
                    ASSERT_TRUE(test::waitUntil([&] { return application->quitQuestion() != nullptr; }));
                    box = application->quitQuestion();
                }
                ASSERT_TRUE(box);
                EXPECT_TRUE(test::waitUntil([&] { return box && box->isVisible() && shownAsDrawn(box); }, 20s));
            }
            ASSERT_TRUE(box);
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(Environment::textSize(box), size);
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == QLatin1String("Don't Quit") || button->text() == QLatin1String("Cancel"))
                    button->click();
            }
            // Gone, not only hidden: a quit asked meanwhile would only raise it again.
            ASSERT_TRUE(test::waitUntil([&] { return !box; }));
            EXPECT_FALSE(application->lifetime().isTerminating());
            EXPECT_TRUE(test::waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
        }
    }
    EXPECT_TRUE(services.feature<NotesFeature>()->store().containsNote(*note));
}

} // namespace
