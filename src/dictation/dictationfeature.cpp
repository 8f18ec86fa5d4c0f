#include "dictation/dictationfeature.h"

#include "dictation/dictationcoordinator.h"
#include "dictation/dictationentrysections.h"
#include "dictation/dictationlog.h"
#include "dictation/dictationmeasurements.h"
#include "library/library.h"
#include "speech/recordingaudioarchive.h"
#include "speech/recordinghistory.h"

#include <QCoreApplication>

namespace velmora {

namespace {
const QString kId = QStringLiteral("dictation");

std::shared_ptr<RecordingHistory<DictationMeasurements>> historyOf(std::shared_ptr<Library> library) {
    return std::make_shared<RecordingHistory<DictationMeasurements>>(kId, std::move(library),
                                                                     RecordingAudioArchive::convert);
}
} // namespace

DictationFeature::DictationFeature(DictationView::Services page, QObject *parent)
    : Feature(parent), m_page(std::move(page)), m_dictation(m_page.dictation) {
    connect(m_dictation, &DictationCoordinator::historySaved, this, &Feature::historyWritten);
}

QString DictationFeature::id() const {
    return kId;
}

const Logger &DictationFeature::log() const {
    return Log::dictation();
}

QWidget *DictationFeature::createPage(QWidget *parent) {
    return new DictationView(m_page, parent);
}

QCoro::Task<> DictationFeature::attach(std::shared_ptr<Library> library) {
    if (m_dictation)
        m_dictation->attach(historyOf(library), library->status());
    co_return;
}

std::function<QCoro::Task<>(std::shared_ptr<Library>)> DictationFeature::stagedRecovery() const {
    return [](std::shared_ptr<Library> library) -> QCoro::Task<> {
        auto history = historyOf(std::move(library));
        co_await history->recoverStagedRecordings();
    };
}

QCoro::Task<> DictationFeature::flush() {
    QPointer<DictationCoordinator> dictation = m_dictation;
    if (!dictation)
        co_return;
    // A recording stops (its save finishes or it is cancelled), then the last transcript goes.
    auto quitting = dictation->recorder().prepareToQuit(dictation.data());
    co_await std::move(quitting);
    if (dictation)
        dictation->clearLatestText();
}

void DictationFeature::interrupt() {
    if (m_dictation)
        m_dictation->interrupt();
}

QList<SettingsPage> DictationFeature::settingsPages() const {
    SettingsPage page;
    page.id = kId;
    page.position = 20;
    page.title = [] { return toolName(WorkspaceTool::Dictation); };
    page.symbol = QStringLiteral("mic");
    return {page};
}

QList<AppCommand> DictationFeature::commands() {
    AppCommand copy;
    copy.id = QStringLiteral("dictation.copyLastTranscript");
    copy.menu = AppCommand::Menu::Edit;
    copy.title = [] { return QCoreApplication::translate("Dictation", "Copy Last Transcript"); };
    QPointer<DictationCoordinator> dictation = m_dictation;
    copy.run = [dictation] {
        if (dictation)
            dictation->copyLastTranscript();
    };
    // An empty transcript still counts: it is what the last run handed over.
    copy.enabled = [dictation] { return dictation && dictation->latestText().has_value(); };
    return {copy};
}

QWidget *DictationFeature::createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                               QWidget *parent) {
    if (!context.handoff)
        return nullptr;
    return new DictationEntrySections(detail, context.searchTerms, context.audio, context.player, *context.handoff,
                                      parent);
}

std::optional<EntrySectionLabels> DictationFeature::entrySectionLabels() const {
    return EntrySectionLabels{
        std::nullopt,
        QCoreApplication::translate("Dictation", "Transcript", "History entry section with the dictation's text")};
}

} // namespace velmora
