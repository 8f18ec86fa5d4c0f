#pragma once

#include "home/homenote.h"
#include "ui/button.h"

#include <QMessageBox>
#include <QPointer>

#include <optional>

class QMenu;

namespace velmora {

class AppNavigation;
class NoteDeleteConfirmation;
class NotesStore;
class StyledLabel;
class ToolHandoff;

// The card of one note on Home: its title, a few lines of the rest and the date of its last
// change. A click opens the note; a right click offers Copy, Send to and Delete…, which asks
// first.
class HomeNoteCard : public Button {
    Q_OBJECT
public:
    struct Services {
        NotesStore *notes = nullptr;
        AppNavigation *navigation = nullptr;
        ToolHandoff *handoff = nullptr;
    };

    HomeNoteCard(HomeNote note, Services services, QWidget *parent = nullptr);

    const HomeNote &note() const { return m_note; }
    // Whether the card was made of this note as it is: the same text and time of change.
    bool shows(const LibraryNote &note) const;
    StyledLabel *titleLabel() const { return m_title; }
    StyledLabel *excerptLabel() const { return m_excerpt; }
    StyledLabel *dateLabel() const { return m_date; }

    QMenu *createContextMenu();
    // Delete…: the note, if the store still holds it, waits in deleting() while the user decides.
    void askToDelete();
    const std::optional<LibraryNote> &deleting() const { return m_deleting; }
    QMessageBox *confirmation() const;

protected:
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    HomeNote m_note;
    QPointer<NotesStore> m_notes;
    QPointer<AppNavigation> m_navigation;
    QPointer<ToolHandoff> m_handoff;
    StyledLabel *m_title;
    StyledLabel *m_excerpt;
    StyledLabel *m_date;
    std::optional<LibraryNote> m_deleting;
    // The question every note's deletion asks, made at the first Delete….
    QPointer<NoteDeleteConfirmation> m_asker;
};

} // namespace velmora
