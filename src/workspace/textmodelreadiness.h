#pragma once

#include "models/modelstore.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

// The writing model as every text tool sees it: whether a page's banner asks for it and whether
// a run may start. The one answer the pages' buttons, the hand-off and Dictation's cleanup all
// ask, so a hand-off never starts a run the page would refuse. Main thread only.
class TextModelReadiness : public QObject {
    Q_OBJECT
public:
    struct Source {
        std::function<ModelStore::State()> state;
        // Asked only while the state may have files: the store's ready file paths, or none.
        std::function<std::optional<QStringList>()> readyFiles;
        // The program the model runs in; none: not looked for. A run cannot start without it,
        // and downloading the model would not help.
        std::optional<QString> serverProgram = std::nullopt;
        // The model file the user named, when the model is one: nothing to download then.
        std::optional<QString> ownFile = std::nullopt;
        // Has the store look at its files again.
        std::function<void()> recheck = nullptr;
    };
    // What keeps a run from starting, in the order a banner names it.
    enum class Missing { Nothing, ServerProgram, Model };

    explicit TextModelReadiness(Source source, QObject *parent = nullptr);
    // Follows the store's state.
    explicit TextModelReadiness(ModelStore &store, QObject *parent = nullptr);
    // Follows the store's changes but asks the source (a preview's stand-in for the store).
    TextModelReadiness(ModelStore &store, Source source, QObject *parent = nullptr);

    // The store's state and files.
    static Source sourceOf(ModelStore &store);
    // Whether a program can be started from that path: a file the user may execute.
    static bool isRunnable(const QString &program);

    // The server program first: without it nothing can run, whatever the model does. The model
    // counts as missing while it is absent and nothing is fetching or checking it.
    Missing missing() const;
    bool showsBanner() const { return missing() != Missing::Nothing; }
    // The server program is there, the state can have files, and the files are there.
    bool isReady() const;
    // The server program's path as looked for, absolute; none when it is not looked for.
    std::optional<QString> serverProgram() const { return m_source.serverProgram; }
    // The user's own model file when it is what keeps a run from starting: it is missing, or the
    // server could not load it (unloadable).
    struct OwnFileProblem {
        QString path;
        bool unloadable = false;
    };
    std::optional<OwnFileProblem> ownFileProblem() const;

public slots:
    // The store's state moved.
    void notifyChanged() { emit changed(); }
    // Looks for the server program again (a page coming on screen, the user asking); tells
    // when it came or went.
    void recheckServerProgram();
    // Looks at the model's files again (the user replaced them); the store tells what changed.
    void recheckModel();

signals:
    void changed();

private:
    bool modelMissing() const;

    Source m_source;
    bool m_serverFound = true;
};

} // namespace velmora
