/*
 * Asks before a note is removed, without blocking the caller: ask looks the note up and opens a
 * message box, and the handler for its finished signal does the removing. m_dialog and m_pending
 * describe the open question and are cleared together when it closes.
 */
#include "notes/notedeleteconfirmation.h"

#include "notes/notesstore.h"
#include "notes/notesummary.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace velmora {

NoteDeleteConfirmation::NoteDeleteConfirmation(NotesStore &store, QWidget *window)
    : QObject(window), m_store(&store), m_window(window) {}

QString NoteDeleteConfirmation::title(const QString &noteText) {
    return QCoreApplication::translate("Notes", "Delete “%1”?",
                                       "Delete note confirmation; placeholder is the note title")
        .arg(NoteSummary::title(noteText));
}

void NoteDeleteConfirmation::ask(const QUuid &id) {
    QString text;
    bool found = false;
    if (!m_store)
        return;
    for (const LibraryNote &note : m_store->notes()) {
        if (note.id == id) {
            text = note.text;
            found = true;
        }
    }
    // Returns before the old dialog is closed, so an unknown id leaves an open question as it is.
    if (!found)
        return;
    if (m_dialog)
        m_dialog->close();
    // Set after the close above, whose handler resets it for the old question.
    m_pending = id;
    auto *dialog = new QMessageBox(m_window);
    dialog->setObjectName(QStringLiteral("noteDeleteConfirmation"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setText(title(text));
    dialog->setInformativeText(
        QCoreApplication::translate("Notes", "This can't be undone.", "Delete note confirmation message"));
    QPushButton *remove = dialog->addButton(
        QCoreApplication::translate("Notes", "Delete", "Delete confirmation button"), QMessageBox::DestructiveRole);
    dialog->addButton(QMessageBox::Cancel);
    dialog->setDefaultButton(QMessageBox::Cancel);
    m_dialog = dialog;
    const QPointer<NoteDeleteConfirmation> self(this);
    connect(dialog, &QMessageBox::finished, this, [self, dialog, remove, id] {
        if (!self)
            return;
        const bool confirmed = dialog->clickedButton() == remove;
        // Clears the state only if it still belongs to this dialog. The id was captured by value,
        // so Delete removes the note this question named, whatever is pending now.
        if (self->m_dialog == dialog) {
            self->m_pending.reset();
            self->m_dialog = nullptr;
        }
        if (confirmed && self->m_store)
            self->m_store->remove(id);
        emit self->closed();
    });
    dialog->open();
}

} // namespace velmora
