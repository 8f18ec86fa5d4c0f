#include "workspace/textmodelreadiness.h"

namespace velmora {

namespace {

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

TextModelReadiness::TextModelReadiness(Source source, QObject *parent) : QObject(parent), m_source(std::move(source)) {}

TextModelReadiness::TextModelReadiness(ModelStore &store, QObject *parent)
    : TextModelReadiness(store, sourceOf(store), parent) {}

TextModelReadiness::TextModelReadiness(ModelStore &store, Source source, QObject *parent)
    : TextModelReadiness(std::move(source), parent) {
    connect(&store, &ModelStore::stateChanged, this, &TextModelReadiness::notifyChanged);
}

TextModelReadiness::Source TextModelReadiness::sourceOf(ModelStore &store) {
    return {[&store] { return store.state(); }, [&store] { return store.readyFileURLs(); }};
}

bool TextModelReadiness::showsBanner() const {
    return !mayHaveFiles(m_source.state().kind);
}

bool TextModelReadiness::isReady() const {
    if (!mayHaveFiles(m_source.state().kind))
        return false;
    const std::optional<QStringList> files = m_source.readyFiles();
    return files && !files->isEmpty();
}

} // namespace velmora
