#pragma once

#include "core/settingkey.h"
#include "tools/texttool/texttoolpreview.h"
#include "tools/texttool/texttoolsession.h"
#include "workspace/feature.h"
#include "workspace/featureservices.h"

#include <functional>
#include <memory>

namespace velmora {

class TextModelReadiness;

// A text tool as the composition root registers it, built from what the tool says about itself
// (its session's description and this feature's):
// one session for the whole run, its page, its Send to entry, its draft and History once the
// Library is handed over, its History placeholder and sections, its preview states, and a quit
// that ends a running run and writes what is pending while the server still runs.
class TextToolFeature : public Feature {
    Q_OBJECT
public:
    // What a tool's page is built with.
    struct Page {
        TextToolSession *session = nullptr;
        // The writing model as this page sees it (a preview may act out a missing one).
        TextModelReadiness *model = nullptr;
        ToolHandoff *handoff = nullptr;
        ToolPageServices workspace;
    };

    struct Description {
        // The setting that fills the page with a sample state for the gallery and the
        // screenshots; none for a tool without one. Read once, when the feature is built.
        const SettingKey<QString> *previewState = nullptr;
        // The look of a sample state, most often the kit's states on the tool's samples
        // (TextToolPreview::look); it may set the session's own options first.
        std::function<TextToolSession::PreviewLook(TextToolSession &session, const QString &state)> previewLook;
        std::function<QWidget *(const Page &page, QWidget *parent)> makePage;
        // What a History card shows for a run without text; none for the workspace's wording.
        std::function<QString()> historyPlaceholder;
        // The body of a History entry page for one of its runs, and its sections' titles.
        std::function<QWidget *(const HistoryEntryDetail &detail, const QStringList &searchTerms, ToolHandoff &handoff,
                                QWidget *parent)>
            makeEntrySections;
        std::function<EntrySectionLabels()> entrySectionLabels;
    };

    // The description's parts for a tool whose view takes the Page and whose History sections
    // take (detail, search terms, hand-off).
    template <class View>
    static auto page() {
        return [](const Page &page, QWidget *parent) -> QWidget * { return new View(page, parent); };
    }
    template <class Sections>
    static auto entrySections() {
        return [](const HistoryEntryDetail &detail, const QStringList &searchTerms, ToolHandoff &handoff,
                  QWidget *parent) -> QWidget * { return new Sections(detail, searchTerms, handoff, parent); };
    }
    // The kit's sample states on the tool's samples.
    static auto preview(TextToolPreview::Samples samples) {
        return [samples = std::move(samples)](TextToolSession &, const QString &state) {
            return TextToolPreview::look(samples, state);
        };
    }

    TextToolFeature(Description description, std::unique_ptr<TextToolSession> session, const FeatureServices &services,
                    QObject *parent = nullptr);
    ~TextToolFeature() override;

    // What every tool's session is built with: the shared runtime and the writing model's name.
    static TextToolSession::Dependencies sessionDependencies(const FeatureServices &services);

    TextToolSession &textSession() const { return *m_session; }
    // The sample state the page shows; none outside the gallery and the screenshots.
    const std::optional<QString> &previewState() const { return m_preview; }

    // The session's tool key (History rows' tool, the draft's row, the quit step's name) and log.
    QString id() const override { return m_session->description().tool; }
    const Logger &log() const override { return m_session->log(); }
    // The catalogue tool of the same stored name.
    std::optional<WorkspaceTool> tool() const override { return workspaceToolFromString(id()); }
    QWidget *createPage(QWidget *parent) override;
    void addHandoffTarget(ToolHandoff::Targets &targets) override;
    QCoro::Task<> attach(std::shared_ptr<Library> library) override;
    bool flushesAtQuit() const override { return true; }
    QCoro::Task<> flush() override;
    std::optional<QString> unsavedWork() const override { return m_session->unsavedWork(); }
    QCoro::Task<> writeUnsavedWork() override;
    bool completesTryATool() const override { return true; }
    std::optional<QString> historyPlaceholder(const HistoryEntry &entry) const override;
    // The kit's result pane draws list lines' "- " as bullets.
    bool historyBullets() const override { return true; }
    QWidget *createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                 QWidget *parent) override;
    std::optional<EntrySectionLabels> entrySectionLabels() const override;

private:
    Description m_description;
    FeatureServices m_services;
    std::unique_ptr<TextToolSession> m_session;
    std::optional<QString> m_preview;
    // The preview "missing" acts out an absent writing model on this page only.
    std::unique_ptr<TextModelReadiness> m_previewModel;
};

} // namespace velmora
