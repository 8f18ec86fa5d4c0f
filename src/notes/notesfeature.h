#pragma once

#include "notes/noteexportprompts.h"
#include "notes/notesstore.h"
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

    QString id() const override;
    const Logger &log() const override;
    QCoro::Task<> attach(std::shared_ptr<Library> library) override;
    bool flushesAtQuit() const override { return true; }
    QCoro::Task<> flush() override;
    // "Export All Notes…" in the File menu.
    QList<AppCommand> commands() override;

private:
    std::unique_ptr<NotesStore> m_store;
    std::unique_ptr<NoteExportPrompts> m_prompts;
};

} // namespace velmora
