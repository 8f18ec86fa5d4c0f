/*
 * Fits one text tool into the workspace by combining the callbacks in its description with a
 * session it owns. The constructor settles the preview state first, so that createPage can later
 * hand the page either the preview's model or the shared one. Attaching, flushing and writing
 * unsaved work are forwarded to the session, whose history signal is passed on as the feature's
 * own. The History callbacks are optional, and a missing one yields an empty answer.
 */
#include "tools/texttool/texttoolfeature.h"

#include "core/defaults.h"
#include "library/library.h"
#include "llm/llmruntime.h"
#include "models/localmodels.h"
#include "tools/texttool/texttoolpreview.h"

namespace velmora {

TextToolFeature::TextToolFeature(Description description, std::unique_ptr<TextToolSession> session,
                                 const FeatureServices &services, QObject *parent)
    : Feature(parent), m_description(std::move(description)), m_services(services), m_session(std::move(session)) {
    // Only a stored value starts a preview: with no key, or a key that was never set, m_preview
    // stays empty and the session is left as it was.
    if (const SettingKey<QString> *key = m_description.previewState; key && services.defaults->contains(key->name)) {
        m_preview = services.defaults->get(*key);
        if (m_description.previewLook)
            m_session->showPreview(m_description.previewLook(*m_session, *m_preview));
    }
    m_previewModel = TextToolPreview::pageModel(services.models->text(), m_preview);
    connect(m_session.get(), &TextToolSession::historyChanged, this, &Feature::historyWritten);
}

TextToolFeature::~TextToolFeature() = default;

TextToolSession::Dependencies TextToolFeature::sessionDependencies(const FeatureServices &services) {
    // The callback keeps this pointer, not the services reference, which may be gone when it runs.
    // It asks for the name on each call, and the models object must outlive it.
    LocalModels *models = services.models;
    TextToolSession::Dependencies dependencies;
    dependencies.llm = services.llm;
    dependencies.textModelName = [models] { return models->textModelName(); };
    return dependencies;
}

QWidget *TextToolFeature::createPage(QWidget *parent) {
    Page page;
    page.session = m_session.get();
    page.model = m_previewModel ? m_previewModel.get() : m_services.textModel;
    page.handoff = m_services.handoff;
    page.workspace = m_services.workspace;
    return m_description.makePage(page, parent);
}

void TextToolFeature::addHandoffTarget(ToolHandoff::Targets &targets) {
    if (const std::optional<WorkspaceTool> own = tool())
        targets.insert(*own, m_session.get());
}

QCoro::Task<> TextToolFeature::attach(std::shared_ptr<Library> library) {
    co_await m_session->attach(std::move(library));
}

QCoro::Task<> TextToolFeature::writeUnsavedWork() {
    auto writing = m_session->writeUnsaved();
    co_await std::move(writing);
}

QCoro::Task<> TextToolFeature::flush() {
    // A run still streaming is stopped and recorded while the server still runs.
    co_await m_session->flush();
}

std::optional<QString> TextToolFeature::historyPlaceholder(const HistoryEntry &) const {
    if (!m_description.historyPlaceholder)
        return std::nullopt;
    return m_description.historyPlaceholder();
}

QWidget *TextToolFeature::createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                              QWidget *parent) {
    // The builder takes the hand-off by reference, so a context without one gets no sections.
    if (!context.handoff || !m_description.makeEntrySections)
        return nullptr;
    return m_description.makeEntrySections(detail, context.searchTerms, *context.handoff, parent);
}

std::optional<EntrySectionLabels> TextToolFeature::entrySectionLabels() const {
    if (!m_description.entrySectionLabels)
        return std::nullopt;
    return m_description.entrySectionLabels();
}

} // namespace velmora
