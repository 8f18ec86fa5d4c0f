/*
 * Opens the export folder panel through DialogNoteExportPrompts and inspects the QFileDialog that
 * comes up, found by its object name among the application's top-level widgets. HOME points at a
 * temporary folder for the run, so the panel lists known contents. Each text size gets its own
 * window, panel and answer, and the panel is dismissed before the next size starts.
 */
#include "notes/noteexportprompts.h"

#include "support/testsupport.h"
#include "ui/environment.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Gives null when no such window is visible. The visibility check passes over a panel that was
// dismissed but not yet deleted, which matters on the second text size.
QFileDialog *openFolderDialog() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("noteExportFolderDialog") && widget->isVisible())
            return qobject_cast<QFileDialog *>(widget);
    return nullptr;
}

// The folder panel over a dark program at each text size: a short title, the program's dark
// colours, and its columns and places read whole, the folder names taking the width left.
TEST(NoteExportPromptsTest, TheFolderPanelIsDarkWithAShortTitleAndShowsItsColumnsWhole) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Documents/A folder with a rather long name for its column"));
    for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
        SCOPED_TRACE(toString(size).toStdString());
        QWidget window;
        Environment::applyAppearance(&window, ColorScheme::Dark);
        Environment::setTextSize(&window, size);
        window.resize(900, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        DialogNoteExportPrompts prompts;
        // The outer optional tells whether the callback ran, the inner one whether a folder was
        // chosen. A single optional could not tell "not answered yet" from "cancelled".
        std::optional<std::optional<QString>> answer;
        prompts.askFolder(QStringLiteral("Export"), QStringLiteral("Each note is saved as a Markdown file."),
                          [&](std::optional<QString> folder) { answer = folder; });
        QFileDialog *dialog = openFolderDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export All Notes"));
        EXPECT_EQ(Environment::colorScheme(dialog), ColorScheme::Dark);

        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        // QFileDialog's model reads folders in the background, so the rows arrive after the panel
        // opens. Measuring earlier would see only the headings.
        ASSERT_TRUE(test::waitUntil([&] { return list->model()->rowCount(list->rootIndex()) > 0; }));
        QHeaderView *header = list->header();
        // What a column's cells ask for.
        const auto needs = [&](int column) {
            // Starts from the heading's own width, so a column with short cells must still fit its
            // title.
            int widest = header->sectionSizeHint(column);
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                widest = std::max(widest, list->sizeHintForIndex(list->model()->index(row, column, root)).width());
            return widest;
        };
        // The visible columns must fill the viewport exactly, with neither a gap nor sideways
        // scrolling. Column 0, the names, is exempt from the width check because it takes what the
        // others leave, and the long folder name may not fit.
        const auto fits = [&] {
            int total = 0;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                total += header->sectionSize(i);
                if (i > 0 && header->sectionSize(i) < needs(i))
                    return false;
            }
            return total == list->viewport()->width();
        };
        EXPECT_TRUE(test::waitUntil(fits));
        auto *places = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
        ASSERT_NE(places, nullptr);
        EXPECT_GE(places->viewport()->width(), places->sizeHintForColumn(0));
        // Cancelling must answer before reject() returns: the outer optional is then set and the
        // inner one is empty.
        dialog->reject();
        ASSERT_TRUE(answer);
        EXPECT_FALSE(*answer);
    }
    qputenv("HOME", oldHome);
}

} // namespace
