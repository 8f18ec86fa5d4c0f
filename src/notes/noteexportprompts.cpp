#include "notes/noteexportprompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace velmora {

void DialogNoteExportPrompts::askFolder(const QString &acceptLabel, const QString &message,
                                        std::function<void(std::optional<QString>)> done) {
    // Qt's own dialog: the portal's cannot show the message or rename its button.
    auto *dialog = new QFileDialog(QApplication::activeWindow(), message);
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
