/*
 * Resolves the module's factory on the first backend() call and keeps the backend it creates. The
 * once flag makes threads that call meanwhile wait for that one attempt, and isLoaded() reads an
 * atomic of its own, so asking never opens the module.
 */
#include "platform/audiobackendloader.h"

#include "core/log.h"
#include "platform/audiobackend.h"

#include <QDir>
#include <QLibrary>

namespace velmora {

AudioBackendLoader::AudioBackendLoader(QString folder) : m_folder(std::move(folder)) {}

AudioBackendLoader::AudioBackendLoader(std::unique_ptr<AudioBackend> backend) : m_backend(std::move(backend)) {
    // Uses up the flag, so that backend() returns the given backend instead of opening a module
    // over it.
    std::call_once(m_opened, [] {});
    m_loaded = bool(m_backend);
}

// The module stays loaded: its code runs the backend's destructor.
AudioBackendLoader::~AudioBackendLoader() = default;

QString AudioBackendLoader::modulePath() const {
    return QDir(m_folder).filePath(QStringLiteral("velmora-audio.so"));
}

AudioBackend *AudioBackendLoader::backend() {
    std::call_once(m_opened, [this] {
        // Destroying a QLibrary does not unload its module, so this one can be local.
        QLibrary module(modulePath());
        const auto factory = reinterpret_cast<AudioBackendFactory>(module.resolve(kAudioBackendFactory));
        if (!factory) {
            Log::app().fault("Cannot open the sound module %{public}s: %{public}s",
                             {modulePath(), module.errorString()});
            return;
        }
        m_backend.reset(factory());
        m_loaded = true;
    });
    return m_backend.get();
}

bool AudioBackendLoader::isLoaded() const {
    return m_loaded.load();
}

} // namespace velmora
