#include "tools/translate/translatefeature.h"

#include "library/library.h"
#include "llm/llmruntime.h"
#include "models/localmodels.h"
#include "tools/texttool/texttoolpreview.h"
#include "tools/translate/translateentrysections.h"
#include "tools/translate/translatelog.h"
#include "tools/translate/translatepreview.h"
#include "tools/translate/translatesession.h"
#include "tools/translate/translateview.h"

#include <QCoreApplication>

namespace velmora {

TranslateFeature::TranslateFeature(const FeatureServices &services, QObject *parent)
    : Feature(parent), m_services(services) {
    LocalModels *models = services.models;
    TranslateSession::Dependencies translate;
    translate.llm = services.llm;
    translate.textModelName = [models] {
        const std::vector<ModelManifest> &files = models->text().manifests();
        return files.empty() ? QString() : files.front().filename;
    };
    m_session = std::make_unique<TranslateSession>(std::move(translate));
    const std::optional<QString> preview = TranslatePreview::read(*services.defaults);
    if (preview)
        TranslatePreview::apply(*m_session, *preview);
    m_previewModel = TextToolPreview::pageModel(models->text(), preview);
    connect(m_session.get(), &TranslateSession::historyChanged, this, &Feature::historyWritten);
}

TranslateFeature::~TranslateFeature() = default;

QString TranslateFeature::id() const {
    return QStringLiteral("translate");
}

const Logger &TranslateFeature::log() const {
    return Log::translate();
}

QWidget *TranslateFeature::createPage(QWidget *parent) {
    TranslateView::Services page;
    page.session = m_session.get();
    page.model = m_previewModel ? m_previewModel.get() : m_services.textModel;
    page.handoff = m_services.handoff;
    page.workspace = m_services.workspace;
    return new TranslateView(page, parent);
}

void TranslateFeature::addHandoffTarget(ToolHandoff::Targets &targets) {
    targets.insert(WorkspaceTool::Translate, m_session.get());
}

QCoro::Task<> TranslateFeature::attach(std::shared_ptr<Library> library) {
    co_await m_session->attach(std::move(library));
}

QCoro::Task<> TranslateFeature::flush() {
    // A translation still streaming is stopped and recorded while the server still runs.
    co_await m_session->flush();
}

std::optional<QString> TranslateFeature::historyPlaceholder(const HistoryEntry &) const {
    return QCoreApplication::translate("Workspace", "Translation failed.",
                                       "History preview of a Translate entry without text");
}

QWidget *TranslateFeature::createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                               QWidget *parent) {
    return context.handoff ? new TranslateEntrySections(detail, context.searchTerms, *context.handoff, parent)
                           : nullptr;
}

std::optional<EntrySectionLabels> TranslateFeature::entrySectionLabels() const {
    return EntrySectionLabels{
        QCoreApplication::translate("Translate", "Original", "History entry section with the text that was translated"),
        QCoreApplication::translate("Translate", "Translation", "History entry section with the translated text")};
}

} // namespace velmora
