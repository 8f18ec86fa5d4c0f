/*
 * Joins two facts into one answer on whether a text run may start: the server program's presence,
 * cached in m_serverFound, and the model's state, asked from the source at each query. The cached
 * half changes only through recheckServerProgram(), while store changes are passed on as
 * changed(). missing() can report nothing while isReady() is still false, as during a download
 * with no ready files yet.
 */
#include "workspace/textmodelreadiness.h"

#include <QFileInfo>

namespace velmora {

namespace {

// Work in progress counts as possibly having files, so no banner asks for a model that is already
// being fetched or checked.
bool mayHaveFiles(ModelStore::State::Kind kind) {
    switch (kind) {
    case ModelStore::State::Kind::Checking:
    case ModelStore::State::Kind::Downloading:
    case ModelStore::State::Kind::Verifying:
    case ModelStore::State::Kind::Ready: return true;
    case ModelStore::State::Kind::Failed:
    case ModelStore::State::Kind::Unavailable:
    case ModelStore::State::Kind::Canceled: break;
    }
    return false;
}

} // namespace

TextModelReadiness::TextModelReadiness(Source source, QObject *parent) : QObject(parent), m_source(std::move(source)) {
    if (m_source.serverProgram) {
        // Made absolute once, so a later change of working directory cannot point the check at
        // another file. With no program given, m_serverFound keeps its initial true and never
        // blocks a run.
        m_source.serverProgram = QFileInfo(*m_source.serverProgram).absoluteFilePath();
        m_serverFound = isRunnable(*m_source.serverProgram);
    }
}

TextModelReadiness::TextModelReadiness(ModelStore &store, QObject *parent)
    : TextModelReadiness(store, sourceOf(store), parent) {}

TextModelReadiness::TextModelReadiness(ModelStore &store, Source source, QObject *parent)
    : TextModelReadiness(std::move(source), parent) {
    connect(&store, &ModelStore::stateChanged, this, &TextModelReadiness::notifyChanged);
}

TextModelReadiness::Source TextModelReadiness::sourceOf(ModelStore &store) {
    // These callbacks hold the store by reference, so it must outlive the source and the object
    // using it.
    Source source{[&store] { return store.state(); }, [&store] { return store.readyFileURLs(); }};
    if (const std::optional<SystemModel> &own = store.systemModel(); own && own->package.isEmpty())
        source.ownFile = store.fileURLs().value(0);
    source.recheck = [&store] { store.check(); };
    return source;
}

bool TextModelReadiness::isRunnable(const QString &program) {
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable();
}

void TextModelReadiness::recheckServerProgram() {
    if (!m_source.serverProgram)
        return;
    const bool found = isRunnable(*m_source.serverProgram);
    if (found == m_serverFound)
        return;
    m_serverFound = found;
    emit changed();
}

void TextModelReadiness::recheckModel() {
    if (m_source.recheck)
        m_source.recheck();
}

std::optional<TextModelReadiness::OwnFileProblem> TextModelReadiness::ownFileProblem() const {
    // A missing server program comes first, so the user's file is not blamed while that is the
    // obstacle.
    if (!m_source.ownFile || !m_serverFound || !modelMissing())
        return std::nullopt;
    const ModelStore::State state = m_source.state();
    return OwnFileProblem{*m_source.ownFile,
                          state.kind == ModelStore::State::Kind::Failed && state.failure == ModelFailure::Unloadable};
}

bool TextModelReadiness::modelMissing() const {
    return !mayHaveFiles(m_source.state().kind);
}

TextModelReadiness::Missing TextModelReadiness::missing() const {
    if (!m_serverFound)
        return Missing::ServerProgram;
    return modelMissing() ? Missing::Model : Missing::Nothing;
}

bool TextModelReadiness::isReady() const {
    if (!m_serverFound || modelMissing())
        return false;
    // The state alone is not enough: none and an empty list both mean not ready.
    const std::optional<QStringList> files = m_source.readyFiles();
    return files && !files->isEmpty();
}

} // namespace velmora
