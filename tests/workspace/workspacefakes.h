#pragma once

// Stand-ins for the notes store and the tool sessions the workspace talks to.

#include "core/promise.h"
#include "workspace/handoffprompts.h"
#include "workspace/recenthistorysource.h"
#include "workspace/texthandofftarget.h"
#include "workspace/textmodelreadiness.h"
#include "workspace/workspacenotes.h"

#include <QMenu>
#include <QStringList>
#include <QUuid>

#include <memory>

namespace velmora::test {

// Notes in a list, a search that hides what does not contain its text, and a selection.
class FakeNotes : public WorkspaceNotes {
public:
    struct Note {
        QUuid id;
        QString text;
    };

    QUuid add(const QString &text) {
        const QUuid id = QUuid::createUuid();
        notes.append({id, text});
        return id;
    }
    void remove(const QUuid &id) {
        notes.removeIf([&](const Note &n) { return n.id == id; });
    }

    bool isBuilt() const override { return built; }
    std::optional<QUuid> selectedNoteId() const override { return selected; }
    bool containsNote(const QUuid &id) const override {
        return std::any_of(notes.begin(), notes.end(), [&](const Note &n) { return n.id == id; });
    }
    bool listsNote(const QUuid &id) const override {
        return std::any_of(notes.begin(), notes.end(),
                           [&](const Note &n) { return n.id == id && n.text.contains(search, Qt::CaseInsensitive); });
    }
    void clearSearch() override { search.clear(); }
    void selectNote(const std::optional<QUuid> &id) override { selected = id; }
    void newNote() override {
        search.clear();
        // A blank note that was never stored is reused.
        if (selected && blankUnsaved == selected)
            return;
        const QUuid id = QUuid::createUuid();
        notes.prepend({id, QString()});
        blankUnsaved = id;
        selected = id;
    }
    std::optional<QUuid> createNote(const QString &text) override {
        if (!ready || text.trimmed().isEmpty())
            return std::nullopt;
        const QUuid id = QUuid::createUuid();
        notes.prepend({id, text});
        created.append(text);
        return id;
    }

    QList<Note> notes;
    QString search;
    std::optional<QUuid> selected;
    // False: no notes store stands behind the hand-off, as before Notes is built.
    bool built = true;
    std::optional<QUuid> blankUnsaved;
    bool ready = true;
    QStringList created;
};

// The writing model, ready while the test says so.
class FakeReadiness : public TextModelReadiness {
public:
    FakeReadiness()
        : TextModelReadiness(Source{[this] {
                                        return ModelStore::State(ready ? ModelStore::State::Kind::Ready
                                                                       : ModelStore::State::Kind::Unavailable);
                                    },
                                    [this]() -> std::optional<QStringList> {
                                        if (!ready)
                                            return std::nullopt;
                                        return QStringList{QStringLiteral("/models/writer.gguf")};
                                    }}) {}
    bool ready = true;
};

// A writing tool that takes the text handed to it. While its run goes (beginRun) a hand-off
// waits in receive until the test ends the run (endRun).
class FakeTextTool : public TextHandoffTarget {
public:
    QCoro::Task<> receive(QString text, bool start) override {
        if (run) {
            Promise<void> ended = *run;
            co_await ended;
        }
        received.append({text, start});
    }

    // Answers with draftKept, or, while a write is held, once the test ends it.
    QCoro::Task<bool> keepDraft() override {
        ++draftWrites;
        bool kept = draftKept;
        if (draftWrite) {
            Promise<bool> written = *draftWrite;
            kept = co_await written;
        }
        // The hand-off goes on within this turn, once this task completes.
        ++draftAnswers;
        co_return kept;
    }

    void beginRun() { run = Promise<void>(); }
    void endRun() {
        Promise<void> ended = *run;
        run.reset();
        ended.resolve();
    }
    // A slow draft write: keepDraft() completes when endDraftWrite() says how it went.
    void holdDraftWrite() { draftWrite = Promise<bool>(); }
    void endDraftWrite(bool kept) {
        Promise<bool> written = *draftWrite;
        draftWrite.reset();
        written.resolve(kept);
    }

    std::optional<Promise<void>> run;
    QList<std::pair<QString, bool>> received;
    std::optional<Promise<bool>> draftWrite;
    bool draftKept = true;
    int draftWrites = 0;
    int draftAnswers = 0;
};

// Answers the save dialog with a fixed path (or a cancel) and remembers what was shown.
class FakePrompts : public HandoffPrompts {
public:
    void askSavePath(const QString &proposedName, std::function<void(std::optional<QString>)> done) override {
        proposed.append(proposedName);
        done(answer);
    }
    void showFailure(const QString &message, const QString &detail) override { failures.append({message, detail}); }
    bool popupAtPointer(QMenu *menu) override {
        shownMenu.reset(menu);
        return true;
    }

    std::optional<QString> answer;
    QStringList proposed;
    QList<std::pair<QString, QString>> failures;
    std::unique_ptr<QMenu> shownMenu;
};

// History entries served from a list, optionally held back until released.
class FakeHistorySource : public RecentHistorySource {
public:
    qint64 revision() const override { return m_revision; }
    QCoro::Task<QList<HistoryEntry>> entries(std::optional<QSet<WorkspaceTool>> tools, std::optional<QString> query,
                                             std::optional<int> limit) override {
        requests.append({tools, limit});
        Q_UNUSED(query);
        const QList<HistoryEntry> snapshot = all;
        if (hold) {
            Promise<void> gate = *hold;
            co_await gate;
        }
        QList<HistoryEntry> result;
        for (const HistoryEntry &e : snapshot) {
            auto tool = workspaceToolFromString(e.tool);
            if (!tools || (tool && tools->contains(*tool)))
                result.append(e);
            if (limit && result.size() >= *limit)
                break;
        }
        co_return result;
    }
    void bump() {
        ++m_revision;
        emit revisionChanged();
    }

    QList<HistoryEntry> all;
    QList<std::pair<std::optional<QSet<WorkspaceTool>>, std::optional<int>>> requests;
    std::optional<Promise<void>> hold;

private:
    qint64 m_revision = 0;
};

} // namespace velmora::test
