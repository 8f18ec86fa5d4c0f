#pragma once

#include "workspace/feature.h"
#include "workspace/featureservices.h"

#include <memory>

namespace velmora {

class TranslateSession;
class TextModelReadiness;

// Translate as the composition root registers it: one session for the whole run, its page, its
// Send to entry, its draft and History once the Library is handed over, and a quit that ends a
// running translation and writes what is pending while the server still runs.
class TranslateFeature : public Feature {
    Q_OBJECT
public:
    explicit TranslateFeature(const FeatureServices &services, QObject *parent = nullptr);
    ~TranslateFeature() override;

    TranslateSession &session() const { return *m_session; }

    QString id() const override;
    const Logger &log() const override;
    std::optional<WorkspaceTool> tool() const override { return WorkspaceTool::Translate; }
    QWidget *createPage(QWidget *parent) override;
    void addHandoffTarget(ToolHandoff::Targets &targets) override;
    QCoro::Task<> attach(std::shared_ptr<Library> library) override;
    bool flushesAtQuit() const override { return true; }
    QCoro::Task<> flush() override;
    std::optional<QString> historyPlaceholder(const HistoryEntry &entry) const override;
    QWidget *createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                 QWidget *parent) override;
    std::optional<EntrySectionLabels> entrySectionLabels() const override;

private:
    FeatureServices m_services;
    std::unique_ptr<TranslateSession> m_session;
    // The preview "missing" acts out an absent writing model on this page only.
    std::unique_ptr<TextModelReadiness> m_previewModel;
};

} // namespace velmora
