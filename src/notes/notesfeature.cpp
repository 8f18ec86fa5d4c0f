#include "notes/notesfeature.h"

#include "core/log.h"
#include "notes/noteexport.h"
#include "notes/noteslog.h"

#include <QPointer>

namespace velmora {

NotesFeature::NotesFeature(const Defaults &defaults, std::unique_ptr<NoteExportPrompts> prompts, QObject *parent)
    : Feature(parent), m_store(std::make_unique<NotesStore>(defaults)),
      m_prompts(prompts ? std::move(prompts) : std::make_unique<DialogNoteExportPrompts>()) {}

NotesFeature::~NotesFeature() = default;

QString NotesFeature::id() const {
    return QStringLiteral("notes");
}

const Logger &NotesFeature::log() const {
    return Log::notes();
}

QCoro::Task<> NotesFeature::attach(std::shared_ptr<Library> library) {
    const QPointer<NotesFeature> self(this);
    auto loading = m_store->load(std::move(library), NotesStore::kInterval, NoteSaver::continuousSleep(), [self] {
        if (self)
            emit self->historyWritten();
    });
    co_await std::move(loading);
}

QCoro::Task<> NotesFeature::flush() {
    auto flushing = m_store->flush();
    co_await std::move(flushing);
}

QList<AppCommand> NotesFeature::commands() {
    AppCommand exportAll;
    exportAll.id = QStringLiteral("notes.exportAll");
    exportAll.menu = AppCommand::Menu::File;
    exportAll.title = &NoteExport::menuTitle;
    NotesStore *store = m_store.get();
    NoteExportPrompts *prompts = m_prompts.get();
    exportAll.run = [store, prompts] { NoteExport::exportAll(*store, *prompts); };
    exportAll.enabled = [store] { return NoteExport::canExport(*store); };
    return {exportAll};
}

} // namespace velmora
