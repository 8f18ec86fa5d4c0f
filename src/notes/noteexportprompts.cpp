#include "notes/noteexportprompts.h"

#include "ui/environment.h"
#include "ui/typography.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>

namespace velmora {

namespace {

// Standard dialogs are windows of their own and do not read the page's text size: give them
// the body font of the window they belong to.
void fitTextSize(QWidget *dialog, QWidget *parent) {
    if (parent)
        dialog->setFont(fontFor(Typography::Body, Environment::textSize(parent)));
}

// Puts the message above the dialog's own rows, as a folder panel shows it.
void addMessage(QFileDialog *dialog, const QString &message) {
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    auto *label = new QLabel(message, dialog);
    label->setObjectName(QStringLiteral("noteExportMessage"));
    label->setWordWrap(true);
    if (!grid) {
        dialog->layout()->addWidget(label);
        return;
    }
    struct Placed {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(0);
        placed.append(p);
    }
    grid->addWidget(label, 0, 0, 1, -1);
    for (const Placed &p : placed)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
}

// The folder list uses the dialog's width: the name takes what the size, type and date leave,
// and those are never cut short; the places beside it show their names whole.
void fitColumns(QFileDialog *dialog, double scale) {
    if (auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter"));
    auto *places = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    if (splitter && places) {
        int widest = 0;
        for (int row = 0; row < places->model()->rowCount(places->rootIndex()); ++row)
            widest =
                std::max(widest, places->sizeHintForIndex(places->model()->index(row, 0, places->rootIndex())).width());
        // Up to a third of the panel: a very long place name may still scroll.
        const int width = std::clamp(widest + 2 * places->frameWidth(), int(160 * scale), dialog->width() / 3);
        splitter->setSizes({width, std::max(0, dialog->width() - width)});
    }
}

} // namespace

void DialogNoteExportPrompts::askFolder(const QString &acceptLabel, const QString &message,
                                        std::function<void(std::optional<QString>)> done) {
    // Qt's own dialog: the portal's cannot show the message or rename its button.
    QWidget *parent = QApplication::activeWindow();
    // A short title: the explanation is shown inside, above the folders.
    auto *dialog = new QFileDialog(
        parent, QCoreApplication::translate("Notes", "Export All Notes", "Export folder panel window title"));
    dialog->setObjectName(QStringLiteral("noteExportFolderDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, acceptLabel);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    dialog->setDirectory(folder);
    // Only folders can be chosen: the file-type row would offer nothing.
    for (const char *name : {"fileTypeCombo", "fileTypeLabel"})
        if (auto *widget = dialog->findChild<QWidget *>(QLatin1String(name)))
            widget->hide();
    addMessage(dialog, message);
    fitTextSize(dialog, parent);
    // A window of its own reads the desktop's palette, not the program's: give it the program's
    // appearance, dark included.
    if (parent)
        Environment::applyAppearance(dialog, Environment::colorScheme(parent));
    // Room for the columns at larger text sizes, as at the standard one.
    const double scale = std::max(1.0, QFontInfo(dialog->font()).pixelSize() / 13.0);
    dialog->resize(QSize(int(680 * scale), int(460 * scale)));
    fitColumns(dialog, scale);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList folders = dialog->selectedFiles();
        if (result == QDialog::Accepted && !folders.isEmpty() && !folders.first().isEmpty())
            done(folders.first());
        else
            done(std::nullopt);
    });
    dialog->open();
}

void DialogNoteExportPrompts::showDone(const QString &message) {
    auto *box =
        new QMessageBox(QMessageBox::Information, message, message, QMessageBox::Ok, QApplication::activeWindow());
    box->setObjectName(QStringLiteral("noteExportDoneAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void DialogNoteExportPrompts::showFailure(const QString &message, const QString &detail) {
    auto *box = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::Ok, QApplication::activeWindow());
    box->setObjectName(QStringLiteral("noteExportFailedAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(detail);
    box->open();
}

} // namespace velmora
