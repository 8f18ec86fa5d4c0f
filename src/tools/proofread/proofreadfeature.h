#pragma once

#include "workspace/feature.h"
#include "workspace/featureservices.h"

#include <memory>
#include <optional>

namespace velmora {

class ProofreadSession;
class TextModelReadiness;

// Proofread as the composition root registers it: one session for the whole run (in a sample
// state when one is set), its page, its Send to entry, its draft and History once the Library is
// handed over, and a quit that stops a running check and writes what is pending while the server
// still runs.
class ProofreadFeature : public Feature {
    Q_OBJECT
public:
    explicit ProofreadFeature(const FeatureServices &services, QObject *parent = nullptr);
    ~ProofreadFeature() override;

    ProofreadSession &session() const { return *m_session; }

    QString id() const override;
    const Logger &log() const override;
    std::optional<WorkspaceTool> tool() const override { return WorkspaceTool::Proofread; }
    QWidget *createPage(QWidget *parent) override;
    void addHandoffTarget(ToolHandoff::Targets &targets) override;
    QCoro::Task<> attach(std::shared_ptr<Library> library) override;
    bool flushesAtQuit() const override { return true; }
    bool completesTryATool() const override { return true; }
    QCoro::Task<> flush() override;
    std::optional<QString> unsavedWork() const override;
    QCoro::Task<> writeUnsavedWork() override;
    QWidget *createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                 QWidget *parent) override;
    std::optional<EntrySectionLabels> entrySectionLabels() const override;

private:
    FeatureServices m_services;
    std::optional<QString> m_preview;
    std::unique_ptr<ProofreadSession> m_session;
    // The sample state "missing" acts out an absent writing model on this page only.
    std::unique_ptr<TextModelReadiness> m_missingModel;
};

} // namespace velmora
