#pragma once

// A small tool as a new feature is added: its own folder and one line in the composition
// root's list of features. It takes text sent from elsewhere (in the place of a catalogue tool
// no feature builds yet, Humanize), records each text as a run in History, and has a page with a Recent section, a
// settings pane and a command.

#include "workspace/feature.h"
#include "workspace/featureservices.h"
#include "workspace/texthandofftarget.h"

#include <QStringList>

#include <vector>

namespace velmora::test {

class SampleTool : public Feature, public TextHandoffTarget {
    Q_OBJECT
public:
    explicit SampleTool(const FeatureServices &services, QObject *parent = nullptr);

    QString id() const override { return QStringLiteral("humanize"); }
    const Logger &log() const override;
    std::optional<WorkspaceTool> tool() const override { return WorkspaceTool::Humanize; }
    QWidget *createPage(QWidget *parent) override;
    void addHandoffTarget(ToolHandoff::Targets &targets) override { targets.insert(WorkspaceTool::Humanize, this); }
    QCoro::Task<> attach(std::shared_ptr<Library> library) override;
    bool flushesAtQuit() const override { return true; }
    QCoro::Task<> flush() override;
    std::optional<QString> historyPlaceholder(const HistoryEntry &entry) const override;
    QList<SettingsPage> settingsPages() const override;
    QList<AppCommand> commands() override;

    // Records the text as a run (once the Library is attached).
    QCoro::Task<> receive(QString text, bool check) override;
    // It keeps no draft: a text is as safe as its run in History.
    QCoro::Task<bool> keepDraft() override { co_return true; }

    QStringList received;
    int flushes = 0;
    int commandRuns = 0;

private:
    QCoro::Task<> record(QString text);

    FeatureServices m_services;
    std::shared_ptr<Library> m_library;
    // Every write not yet awaited, so flush() leaves none running.
    std::vector<QCoro::Task<>> m_writing;
};

} // namespace velmora::test
