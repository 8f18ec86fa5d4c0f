/*
 * Wires Proofread into the workspace. The constructor creates the one ProofreadSession, and the
 * page, the handoff target, the Library attachment and the writing of pending work all go through
 * it. Pages therefore share its state and do not own it. History entry sections are built from the
 * recorded entry alone, without the session.
 */
#include "tools/proofread/proofreadfeature.h"

#include "tools/proofread/proofreadentrysections.h"
#include "tools/texttool/texttoolpreview.h"

#include "library/library.h"
#include "llm/llmruntime.h"
#include "models/localmodels.h"
#include "tools/proofread/proofreadlog.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtext.h"
#include "tools/proofread/proofreadview.h"
#include "workspace/textmodelreadiness.h"

namespace velmora {

ProofreadFeature::ProofreadFeature(const FeatureServices &services, QObject *parent)
    : Feature(parent), m_services(services), m_preview(ProofreadSession::previewState(*services.defaults)) {
    LocalModels *models = services.models;
    ProofreadSession::Dependencies deps;
    deps.llm = services.llm;
    deps.spelling = services.spelling;
    // Asks for the name at each call, so a model chosen later is picked up. It captures the models
    // pointer rather than the services reference, which is only sure to be valid during
    // construction.
    deps.textModelName = [models] { return models->textModelName(); };
    deps.acceptName = &ProofreadText::acceptStep;
    deps.ignoreName = &ProofreadText::ignoreStep;
    m_session = std::make_unique<ProofreadSession>(std::move(deps));
    m_session->applyPreviewState(m_preview);
    m_missingModel = TextToolPreview::pageModel(models->text(), m_preview);
}

ProofreadFeature::~ProofreadFeature() = default;

QString ProofreadFeature::id() const {
    return QStringLiteral("proofread");
}

const Logger &ProofreadFeature::log() const {
    return Log::proofread();
}

QWidget *ProofreadFeature::createPage(QWidget *parent) {
    ProofreadView::Services page;
    page.session = m_session.get();
    // The sample readiness, when there is one, takes the place of the real one for this page;
    // modelMissing below follows from the same pointer, so the two always agree.
    page.model = m_missingModel ? m_missingModel.get() : m_services.textModel;
    page.handoff = m_services.handoff;
    page.workspace = m_services.workspace;
    page.modelMissing = m_missingModel != nullptr;
    return new ProofreadView(page, parent);
}

void ProofreadFeature::addHandoffTarget(ToolHandoff::Targets &targets) {
    // The target is the session, which exists from construction on, so registering it needs no
    // page.
    targets.insert(WorkspaceTool::Proofread, m_session.get());
}

QCoro::Task<> ProofreadFeature::attach(std::shared_ptr<Library> library) {
    QPointer<ProofreadFeature> self(this);
    // The guarded pointer is null once the feature is destroyed, so a write reported after that
    // emits nothing.
    auto attaching = m_session->attach(std::move(library), ProofreadSession::kEditDelay, [self] {
        if (self)
            emit self->historyWritten();
    });
    co_await std::move(attaching);
}

QCoro::Task<> ProofreadFeature::flush() {
    // A check still running is stopped and recorded while the server still runs.
    co_await m_session->flush();
}

std::optional<QString> ProofreadFeature::unsavedWork() const {
    return m_session->unsavedWork();
}

QCoro::Task<> ProofreadFeature::writeUnsavedWork() {
    auto writing = m_session->writeUnsaved();
    co_await std::move(writing);
}

QWidget *ProofreadFeature::createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                               QWidget *parent) {
    // The sections take the handoff by reference, so without one none can be built and the caller
    // gets null.
    return context.handoff ? new ProofreadEntrySections(detail, context.searchTerms, *context.handoff, parent)
                           : nullptr;
}

std::optional<EntrySectionLabels> ProofreadFeature::entrySectionLabels() const {
    return EntrySectionLabels{ProofreadText::original(), ProofreadText::corrected()};
}

} // namespace velmora
