#include "tools/summarize/summarizefeature.h"

#include "library/library.h"
#include "llm/llmruntime.h"
#include "models/localmodels.h"
#include "tools/summarize/summarizeentrysections.h"
#include "tools/summarize/summarizelog.h"
#include "tools/summarize/summarizepreview.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarizeview.h"
#include "tools/texttool/texttoolpreview.h"

#include <QCoreApplication>

namespace velmora {

SummarizeFeature::SummarizeFeature(const FeatureServices &services, QObject *parent)
    : Feature(parent), m_services(services) {
    LocalModels *models = services.models;
    SummarizeSession::Dependencies summarize;
    summarize.llm = services.llm;
    summarize.textModelName = [models] {
        const std::vector<ModelManifest> &files = models->text().manifests();
        return files.empty() ? QString() : files.front().filename;
    };
    m_session = std::make_unique<SummarizeSession>(std::move(summarize));
    const std::optional<QString> preview = SummarizePreview::read(*services.defaults);
    if (preview)
        SummarizePreview::apply(*m_session, *preview);
    m_previewModel = TextToolPreview::pageModel(models->text(), preview);
    connect(m_session.get(), &SummarizeSession::historyChanged, this, &Feature::historyWritten);
}

SummarizeFeature::~SummarizeFeature() = default;

QString SummarizeFeature::id() const {
    return QStringLiteral("summarize");
}

const Logger &SummarizeFeature::log() const {
    return Log::summarize();
}

QWidget *SummarizeFeature::createPage(QWidget *parent) {
    SummarizeView::Services page;
    page.session = m_session.get();
    page.model = m_previewModel ? m_previewModel.get() : m_services.textModel;
    page.handoff = m_services.handoff;
    page.workspace = m_services.workspace;
    return new SummarizeView(page, parent);
}

void SummarizeFeature::addHandoffTarget(ToolHandoff::Targets &targets) {
    targets.insert(WorkspaceTool::Summarize, m_session.get());
}

QCoro::Task<> SummarizeFeature::attach(std::shared_ptr<Library> library) {
    co_await m_session->attach(std::move(library));
}

QCoro::Task<> SummarizeFeature::flush() {
    // A summary still streaming is stopped and recorded while the server still runs.
    co_await m_session->flush();
}

QWidget *SummarizeFeature::createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                               QWidget *parent) {
    return context.handoff ? new SummarizeEntrySections(detail, context.searchTerms, *context.handoff, parent)
                           : nullptr;
}

std::optional<EntrySectionLabels> SummarizeFeature::entrySectionLabels() const {
    return EntrySectionLabels{
        QCoreApplication::translate("Summarize", "Original", "History entry section with the text that was summarized"),
        QCoreApplication::translate("Summarize", "Summary", "History entry section with the summary")};
}

} // namespace velmora
