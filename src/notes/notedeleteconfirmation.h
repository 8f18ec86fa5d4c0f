#pragma once
// The one question every request to delete a note passes through, on the Notes page and on
// Home: "Delete “Title”?" with Delete and Cancel. Only Delete removes the note.
#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace velmora {

class NotesStore;

class NoteDeleteConfirmation : public QObject {
    Q_OBJECT
public:
    NoteDeleteConfirmation(NotesStore &store, QWidget *window);

    // Asks about the note (its title from its text); a question already open is replaced.
    void ask(const QUuid &id);
    // The question while it is open.
    QMessageBox *dialog() const { return m_dialog; }
    std::optional<QUuid> pending() const { return m_pending; }

    static QString title(const QString &noteText);

signals:
    // The question closed, whatever the answer.
    void closed();

private:
    // A question may outlive the store (Home's cards are rebuilt apart from it).
    QPointer<NotesStore> m_store;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_dialog;
    std::optional<QUuid> m_pending;
};

} // namespace velmora
