/*
 * Builds the window's menu bar and keeps its items in step with three things: the focused widget,
 * the updater and the language. Editing items know no particular field; they look up slots and
 * methods by name on whatever has the focus, both when clicked and when the Edit menu opens. The
 * updater's changed signal refreshes the update items, and a language change seen through an event
 * filter sets all texts again. The window and the updater are held by reference and must outlive
 * this object.
 */
#include "app/appcommands.h"

#include "app/updater.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <optional>

namespace velmora {

namespace {
// The focused text widget's editing slot, when it has one ("undo", "copy", …).
bool focusCan(const char *slot) {
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // The meta-object lists slots by full signature, so "undo" is looked up as "undo()"; a slot
    // that takes arguments is not found this way.
    const QByteArray signature = QByteArray(slot) + "()";
    return focus->metaObject()->indexOfSlot(signature.constData()) >= 0;
}

void sendToFocus(const char *slot) {
    // The check comes first because invoking a slot the widget lacks makes Qt print a warning.
    if (QWidget *focus = QApplication::focusWidget(); focus && focusCan(slot))
        QMetaObject::invokeMethod(focus, slot);
}

// Deletes the selection of the focused text field.
void deleteSelection() {
    // The casts turn a null focus into null, so without a focused widget nothing happens. The
    // cursor is a copy, but it edits the widget's own document.
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        line->del();
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        text->textCursor().removeSelectedText();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        plain->textCursor().removeSelectedText();
}

// What the focused widget answers to a question it may not know; none when it does not.
template <typename T>
std::optional<T> askFocus(const char *method) {
    QWidget *focus = QApplication::focusWidget();
    // Only methods known to the meta-object can answer, that is slots, signals and invokable ones
    // without arguments.
    if (!focus || focus->metaObject()->indexOfMethod(QByteArray(method) + "()") < 0)
        return std::nullopt;
    // The direct connection runs the method before the call returns, so the answer is filled in by
    // then. A method with another return type makes the call fail and counts as no answer.
    T answer{};
    // The return type by its registered name: the macro would name it "T".
    if (!QMetaObject::invokeMethod(focus, method, Qt::DirectConnection,
                                   QReturnArgument<T>(QMetaType::fromType<T>().name(), answer)))
        return std::nullopt;
    return answer;
}

bool focusIsReadOnly() {
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        return line->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return text->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return plain->isReadOnly();
    // No focus, or a widget of another kind, counts as read-only, which greys out every item that
    // would change text.
    return true;
}
} // namespace

// Items are created without text and get it from retranslate() at the end, so the wording is kept
// in one place.
AppCommands::AppCommands(QMainWindow &window, Updater &updater, Actions actions, QObject *parent)
    : QObject(parent), m_window(window), m_updater(updater), m_actions(std::move(actions)) {
    QMenuBar *bar = window.menuBar();
    m_file = bar->addMenu(QString());
    // The object name stays the same in every language, unlike the title, so the menu can be found
    // by it.
    m_file->setObjectName(QStringLiteral("fileMenu"));
    // The features' items go above these two: on Linux, Close and Quit end the File menu.
    m_fileEnd = m_file->addSeparator();
    // Goes through close(), so the window's close event can still refuse.
    m_close = m_file->addAction(QString(), &window, [&window] { window.close(); });
    m_close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    m_close->setObjectName(QStringLiteral("closeWindow"));
    m_quit = m_file->addAction(QString(), this, [this] { m_actions.quit(); });
    m_quit->setShortcut(QKeySequence::Quit);
    m_quit->setObjectName(QStringLiteral("quit"));

    m_edit = bar->addMenu(QString());
    m_edit->setObjectName(QStringLiteral("editMenu"));
    m_undo = m_edit->addAction(QString(), this, [] { sendToFocus("undo"); });
    m_undo->setShortcut(QKeySequence::Undo);
    m_redo = m_edit->addAction(QString(), this, [] { sendToFocus("redo"); });
    m_redo->setShortcut(QKeySequence::Redo);
    m_edit->addSeparator();
    m_cut = m_edit->addAction(QString(), this, [] { sendToFocus("cut"); });
    m_cut->setShortcut(QKeySequence::Cut);
    m_copy = m_edit->addAction(QString(), this, [] { sendToFocus("copy"); });
    m_copy->setShortcut(QKeySequence::Copy);
    m_paste = m_edit->addAction(QString(), this, [] { sendToFocus("paste"); });
    m_paste->setShortcut(QKeySequence::Paste);
    // Gets no shortcut, so the Delete key goes on reaching the focused field as an ordinary key
    // press.
    m_delete = m_edit->addAction(QString(), this, [] { deleteSelection(); });
    m_edit->addSeparator();
    m_selectAll = m_edit->addAction(QString(), this, [] { sendToFocus("selectAll"); });
    m_selectAll->setShortcut(QKeySequence::SelectAll);
    // The text widgets answer these keys themselves; the menu shows them and serves clicks.
    for (QAction *a : {m_undo, m_redo, m_cut, m_copy, m_paste, m_selectAll})
        a->setShortcutContext(Qt::WidgetShortcut);
    // The state is worked out just before the menu shows, so focus changes in between need no
    // tracking.
    connect(m_edit, &QMenu::aboutToShow, this, &AppCommands::refreshEditing);

    m_view = bar->addMenu(QString());
    m_view->setObjectName(QStringLiteral("viewMenu"));

    // Adding an item does not show the menu by itself; the feature that fills it also has to make
    // the menu's action visible.
    m_format = bar->addMenu(QString());
    m_format->setObjectName(QStringLiteral("formatMenu"));
    // Hidden until a feature fills it, so the bar never offers an empty menu.
    m_format->menuAction()->setVisible(false);

    m_help = bar->addMenu(QString());
    m_help->setObjectName(QStringLiteral("helpMenu"));
    m_about = m_help->addAction(QString(), this, [this] { m_actions.about(); });
    m_help->addSeparator();
    m_checkForUpdates = m_help->addAction(QString(), this, [this] { m_updater.checkForUpdates(); });
    m_checkForUpdates->setObjectName(QStringLiteral("checkForUpdates"));
    m_automaticChecks = m_help->addAction(QString());
    m_automaticChecks->setObjectName(QStringLiteral("automaticallyCheckForUpdates"));
    m_automaticChecks->setCheckable(true);
    // Listens to triggered, not toggled: setChecked() in followUpdater() emits toggled too, and
    // would send the updater's own state back to it as if the user had chosen it.
    connect(m_automaticChecks, &QAction::triggered, this,
            [this](bool on) { m_updater.setAutomaticallyChecksForUpdates(on); });
    connect(&m_updater, &Updater::changed, this, &AppCommands::followUpdater);
    // The signal reports later changes only, so the first state is fetched here.
    followUpdater();

    // Qt sends the language change to the window as an event, and the filter lets this object see
    // it without a window subclass.
    window.installEventFilter(this);
    retranslate();
}

bool AppCommands::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &m_window && event->type() == QEvent::LanguageChange)
        retranslate();
    // The event is not consumed, so the window still handles the language change itself.
    return QObject::eventFilter(watched, event);
}

void AppCommands::followUpdater() {
    m_checkForUpdates->setEnabled(m_updater.canCheckForUpdates());
    // Without a controller the toggle is greyed out but keeps showing the reported value.
    m_automaticChecks->setEnabled(m_updater.hasController());
    // The toggle shows what the framework reports, not what was clicked.
    m_automaticChecks->setChecked(m_updater.automaticallyChecksForUpdates());
}

void AppCommands::refreshEditing() {
    // Worked out once and applied to all items that change text; Copy and Select All do without
    // it, so they also work in read-only fields.
    const bool editable = !focusIsReadOnly();
    // A field keeping its own undo history says whether it has a step and names it.
    m_undo->setEnabled(editable && focusCan("undo") && askFocus<bool>("canUndo").value_or(true));
    // A plain QLineEdit has a redo slot but no canRedo method, so the missing answer counts as
    // true and the item stays enabled; a field that answers false greys it out.
    m_redo->setEnabled(editable && focusCan("redo") && askFocus<bool>("canRedo").value_or(true));
    // A field that cannot name its step and one that gives an empty name are treated alike: both
    // get the bare label.
    const QString undoName = askFocus<QString>("undoName").value_or(QString());
    const QString redoName = askFocus<QString>("redoName").value_or(QString());
    // A step named "Typing" reads "Undo Typing"; the whole phrase is translated with its
    // placeholder, so a language can put the name elsewhere.
    m_undo->setText(undoName.isEmpty()
                        ? QCoreApplication::translate("MenuBar", "Undo", "Edit menu item")
                        : QCoreApplication::translate("MenuBar", "Undo %1", "Edit menu item naming the step it undoes")
                              .arg(undoName));
    m_redo->setText(redoName.isEmpty()
                        ? QCoreApplication::translate("MenuBar", "Redo", "Edit menu item")
                        : QCoreApplication::translate("MenuBar", "Redo %1", "Edit menu item naming the step it redoes")
                              .arg(redoName));
    m_cut->setEnabled(editable && focusCan("cut"));
    m_copy->setEnabled(focusCan("copy"));
    m_paste->setEnabled(editable && focusCan("paste"));
    // There is no delete slot to ask for, so being able to cut stands for being able to delete.
    m_delete->setEnabled(editable && focusCan("cut"));
    m_selectAll->setEnabled(focusCan("selectAll"));
}

// Runs once from the constructor and again on each language change. Undo and Redo fall back to
// their bare labels here; refreshEditing() puts the step names back when the menu next opens.
void AppCommands::retranslate() {
    m_file->setTitle(QCoreApplication::translate("MenuBar", "&File", "Menu title"));
    m_close->setText(QCoreApplication::translate("MenuBar", "Close Window", "File menu item that closes the window"));
    m_quit->setText(QCoreApplication::translate("MenuBar", "Quit Velmora", "Menu item that quits the program"));
    m_edit->setTitle(QCoreApplication::translate("MenuBar", "&Edit", "Menu title"));
    m_undo->setText(QCoreApplication::translate("MenuBar", "Undo", "Edit menu item"));
    m_redo->setText(QCoreApplication::translate("MenuBar", "Redo", "Edit menu item"));
    m_cut->setText(QCoreApplication::translate("MenuBar", "Cut", "Edit menu item"));
    m_copy->setText(QCoreApplication::translate("MenuBar", "Copy", "Edit menu item"));
    m_paste->setText(QCoreApplication::translate("MenuBar", "Paste", "Edit menu item"));
    m_delete->setText(QCoreApplication::translate("MenuBar", "Delete", "Edit menu item"));
    m_selectAll->setText(QCoreApplication::translate("MenuBar", "Select All", "Edit menu item"));
    m_view->setTitle(QCoreApplication::translate("MenuBar", "&View", "Menu title"));
    // The mnemonic is the O, since File already uses the F.
    m_format->setTitle(QCoreApplication::translate("MenuBar", "F&ormat", "Menu title"));
    m_help->setTitle(QCoreApplication::translate("MenuBar", "&Help", "Menu title"));
    m_about->setText(QCoreApplication::translate("MenuBar", "About Velmora", "Help menu item"));
    // These two texts are looked up under another context than the rest; context, source text and
    // comment together select a translation, so changing one of them loses it.
    m_checkForUpdates->setText(
        QCoreApplication::translate("Localizable", "Check for Updates…", "Menu item that checks for a newer version"));
    m_automaticChecks->setText(QCoreApplication::translate("Localizable", "Automatically Check for Updates",
                                                           "Menu toggle for scheduled update checks"));
}

} // namespace velmora
