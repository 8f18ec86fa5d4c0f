#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace velmora {

class AudioBackend;

// Opens the sound module (velmora-audio.so) from a folder on the first call of backend(), so the
// program starts without Qt Multimedia and the sound server's libraries. A module that is missing
// or broken is logged as a fault once, and every later call answers no backend: sound is then
// unavailable, as on a machine without a sound server, but the program runs on. The program makes
// one, shared by everything that plays or records, and it lives as long as the last of them.
class AudioBackendLoader {
public:
    explicit AudioBackendLoader(QString folder);
    // A backend already open, the loader's own: a stand-in for the sound server.
    explicit AudioBackendLoader(std::unique_ptr<AudioBackend> backend);
    ~AudioBackendLoader();
    AudioBackendLoader(const AudioBackendLoader &) = delete;
    AudioBackendLoader &operator=(const AudioBackendLoader &) = delete;

    // The backend, opening the module first if need be; null when it cannot be opened. First
    // called on the main thread.
    AudioBackend *backend();
    // Whether the module has been opened.
    bool isLoaded() const;
    QString modulePath() const;

private:
    QString m_folder;
    std::once_flag m_opened;
    std::unique_ptr<AudioBackend> m_backend;
    std::atomic<bool> m_loaded{false};
};

} // namespace velmora
