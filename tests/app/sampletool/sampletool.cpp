#include "sampletool.h"

#include "library/library.h"
#include "library/texttaskhistory.h"
#include "workspace/toolrecentsection.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace velmora::test {

SampleTool::SampleTool(const FeatureServices &services, QObject *parent) : Feature(parent), m_services(services) {}

const Logger &SampleTool::log() const {
    static const Logger logger("sampleTool");
    return logger;
}

QWidget *SampleTool::createPage(QWidget *parent) {
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("sampleToolPage"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(received.value(received.size() - 1), page));
    const ToolPageServices &workspace = m_services.workspace;
    layout->addWidget(new ToolRecentSection(WorkspaceTool::Humanize, *workspace.recent, *workspace.navigation,
                                            *workspace.cards, page));
    return page;
}

QCoro::Task<> SampleTool::attach(std::shared_ptr<Library> library) {
    m_library = std::move(library);
    co_return;
}

QCoro::Task<> SampleTool::receive(QString text, bool) {
    received.append(text);
    log().notice("Received %ld characters", {text.size()});
    if (m_library && m_library->status().isReady())
        m_writing.push_back(record(text));
    co_return;
}

QCoro::Task<> SampleTool::record(QString text) {
    TextTaskHistory::Run run;
    run.input = text;
    run.output = text.toUpper();
    // The write runs on past a tool that is gone before it ends.
    QPointer<SampleTool> self(this);
    co_await TextTaskHistory(m_library, id()).record(run, std::nullopt);
    if (self)
        emit self->historyWritten();
}

QCoro::Task<> SampleTool::flush() {
    ++flushes;
    auto writing = std::move(m_writing);
    m_writing.clear();
    for (QCoro::Task<> &write : writing)
        co_await std::move(write);
}

std::optional<QString> SampleTool::historyPlaceholder(const HistoryEntry &) const {
    return QStringLiteral("Nothing checked.");
}

QList<SettingsPage> SampleTool::settingsPages() const {
    SettingsPage page;
    page.id = QStringLiteral("sampleTool");
    page.position = 35;
    page.title = [] { return QStringLiteral("Sample Tool"); };
    page.symbol = QStringLiteral("checkmark");
    page.attention = [this] { return received.isEmpty() ? 1 : 0; };
    page.makePane = [](QWidget *parent) { return new QLabel(QStringLiteral("Sample settings"), parent); };
    return {page};
}

QList<AppCommand> SampleTool::commands() {
    AppCommand command;
    command.id = QStringLiteral("sampleTool.check");
    command.menu = AppCommand::Menu::Edit;
    command.title = [] { return QStringLiteral("Check Sample"); };
    command.run = [this] { ++commandRuns; };
    return {command};
}

} // namespace velmora::test
