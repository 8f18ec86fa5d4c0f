#pragma once

#include "notes/noteexportprompts.h"
#include "notes/notesstore.h"
#include "notes/notesview.h"
#include "workspace/feature.h"

#include <memory>

namespace velmora {

class Defaults;

// Notes as the composition root registers it: the one notes store for the whole run, loaded
// last, after every other feature has been given the Library, and flushed last at quit, after
// the text tools and before the language-model server stops. Every note write outcome counts
// as a History write, so Home and the quick switcher reload.
class NotesFeature : public Feature {
    Q_OBJECT
public:
    // prompts: the windows of the export; none for the desktop's own.
    explicit NotesFeature(const Defaults &defaults, std::unique_ptr<NoteExportPrompts> prompts = {},
                          QObject *parent = nullptr);
    ~NotesFeature() override;

    NotesStore &store() const { return *m_store; }
    // What the Notes page is built with (the store is this feature's own); without it the
    // feature shows no page and no Format menu.
    void setPage(NotesView::Services page);

    QString id() const override;
    std::optional<WorkspacePage> ownPage() const override;
    QWidget *createPage(QWidget *parent) override;
    QWidget *createListToggle(QWidget *parent) override;
    WorkspaceNotes *workspaceNotes() override { return m_store.get(); }
    const Logger &log() const override;
    QCoro::Task<> attach(std::shared_ptr<Library> library) override;
    bool flushesAtQuit() const override { return true; }
    QCoro::Task<> flush() override;
    std::optional<QString> unsavedWork() const override;
    QCoro::Task<> writeUnsavedWork() override;
    // "New Note" and "Export All Notes…" in the File menu, and the Format menu's items.
    QList<AppCommand> commands() override;

    // Bold, Italic, the paragraph styles and Divider, for the note editor with the focus.
    static QList<AppCommand> formatCommands(NoteEditorFocus &focus);

private:
    std::unique_ptr<NotesStore> m_store;
    std::unique_ptr<NoteExportPrompts> m_prompts;
    std::optional<NotesView::Services> m_page;
};

} // namespace velmora
