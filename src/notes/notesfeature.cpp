#include "notes/notesfeature.h"

#include "core/log.h"

#include <QPointer>

namespace velmora {

NotesFeature::NotesFeature(const Defaults &defaults, QObject *parent)
    : Feature(parent), m_store(std::make_unique<NotesStore>(defaults)) {}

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

} // namespace velmora
