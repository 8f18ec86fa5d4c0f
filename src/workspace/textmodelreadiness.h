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
    };

    explicit TextModelReadiness(Source source, QObject *parent = nullptr);
    // Follows the store's state.
    explicit TextModelReadiness(ModelStore &store, QObject *parent = nullptr);
    // Follows the store's changes but asks the source (a preview's stand-in for the store).
    TextModelReadiness(ModelStore &store, Source source, QObject *parent = nullptr);

    // The store's state and files.
    static Source sourceOf(ModelStore &store);

    // Absent and nothing fetching or checking it.
    bool showsBanner() const;
    // A state that can have files, and the files are there.
    bool isReady() const;

public slots:
    // The store's state moved.
    void notifyChanged() { emit changed(); }

signals:
    void changed();

private:
    Source m_source;
};

} // namespace velmora
