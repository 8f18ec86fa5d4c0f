/*
 * Records a device's audio into a sample file by passing work between the main thread and three
 * serial queues. SpeechCapture keeps one CaptureWorker per recording and awaits its coroutines;
 * each posts a job to a queue, and the job's end resolves a promise back on the main thread.
 * Delivered buffers arrive on the callback queue and move to the conversion queue, where the
 * writer stores them. The order is start, beginRecording, then stop or cancel; buffers delivered
 * before beginRecording are dropped.
 */
#include "speech/speechcapture.h"

#include "core/error.h"
#include "core/paths.h"
#include "core/promise.h"
#include "core/uuid.h"
#include "speech/speechcapturesource.h"
#include "speech/speechpcmwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <variant>

namespace velmora {

namespace {

// Runs job on the main thread, later.
void onMain(std::function<void()> job) {
    // Without an application object the job is dropped, and a promise it was to resolve stays
    // pending.
    QCoreApplication *app = QCoreApplication::instance();
    if (app)
        QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
}

} // namespace

// One serial queue: a named thread running posted jobs in order.
class CaptureQueue {
public:
    explicit CaptureQueue(const QString &name) : m_thread(new QThread), m_context(new QObject) {
        m_thread->setObjectName(name);
        // Qt runs a queued job on the thread its context object lives in, so this move is what
        // puts the jobs on the new thread.
        m_context->moveToThread(m_thread);
        m_thread->start();
    }
    ~CaptureQueue() {
        m_thread->quit();
        // The context object may be deleted from here only once its thread has ended.
        m_thread->wait();
        delete m_context;
        delete m_thread;
    }
    CaptureQueue(const CaptureQueue &) = delete;
    CaptureQueue &operator=(const CaptureQueue &) = delete;

    void post(std::function<void()> job) { QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection); }
    // Blocks until the job is done, so a job may capture the caller's locals by reference. On the
    // queue's own thread it runs inline, as a blocking call to itself would deadlock. The main and
    // session threads wait on other queues this way; a queue must not sync back to one that is
    // waiting on it.
    void sync(const std::function<void()> &job) {
        if (QThread::currentThread() == m_thread)
            job();
        else
            QMetaObject::invokeMethod(m_context, job, Qt::BlockingQueuedConnection);
    }
    QThread *thread() const { return m_thread; }

private:
    QThread *m_thread;
    QObject *m_context;
};

// One recording's device session, writer and queues. Only the main thread holds it (the
// capture and the operations waiting on it), so it is always destroyed there: the device
// goes first, so no delivered buffer follows, and each queue finishes the jobs it was given
// before its thread stops.
class CaptureWorker {
public:
    using Result = std::variant<SpeechRecording, std::exception_ptr>;

    // The files the samples may go to, in order: the first that can be made takes them (the
    // first or none with firstOnly), and they go on in the next when it takes no more.
    struct Place {
        QStringList files;
        bool firstOnly = false;
    };

    // Serials count up from 1 over all captures, so a late event can be matched to its sender even
    // when a new worker reuses the old address.
    static std::shared_ptr<CaptureWorker> create(Place place, SpeechCaptureSource &source) {
        static std::atomic<quint64> serials{0};
        return std::shared_ptr<CaptureWorker>(new CaptureWorker(std::move(place), source, ++serials));
    }

    ~CaptureWorker() {
        m_session.sync([this] {
            removeObservers();
            m_stream.reset();
        });
        // Waits behind the conversion jobs already queued, so buffers accepted earlier still reach
        // the writer.
        m_conversion.sync([this] { m_writer.reset(); });
    }

    const quint64 serial;
    // Set before start; called from any of the worker's threads.
    std::function<void()> interrupted;
    std::function<void(float)> levelChanged;
    std::function<void(qint64)> samplesWritten;
    std::function<void()> writeFailed;
    std::function<void(const QString &, int)> moved;

    // The file the samples go to from the start; read once start has succeeded.
    const QString &url() const { return m_url; }

    QCoro::Task<> start(std::optional<QString> selectedDeviceID) {
        // The session reads the list from its own thread; reading it starts here.
        m_source.listDevices();
        Promise<void> done;
        m_session.post([this, selectedDeviceID, done] {
            std::exception_ptr error = startOnSession(selectedDeviceID);
            onMain([done, error]() mutable {
                if (error)
                    done.reject(error);
                else
                    done.resolve();
            });
        });
        co_await done;
    }

    // The flag is set on the thread that reads it for each delivered buffer, so it needs no lock.
    QCoro::Task<> beginRecording() {
        Promise<void> done;
        m_callback.post([this, done] {
            m_acceptingSamples = true;
            onMain([done]() mutable { done.resolve(); });
        });
        co_await done;
    }

    // Crosses the queues in the order the audio does: the session queue stops the device, the
    // callback queue stops accepting, and the conversion queue finishes the file behind the last
    // queued buffer.
    QCoro::Task<SpeechRecording> stop() {
        Promise<Result> done;
        m_session.post([this, done] {
            removeObservers();
            std::chrono::milliseconds lost{0};
            if (m_stream) {
                // Stopping can still deliver audio the device had recorded, so samples are refused
                // only after it, and the loss is read only after it too.
                m_stream->stop();
                lost = m_stream->lostAudio();
            }
            // Every buffer accepted before this point is already queued for conversion.
            m_callback.sync([&] { m_acceptingSamples = false; });
            m_conversion.post([this, done, lost] {
                Result result;
                try {
                    if (!m_writer)
                        throw SpeechCaptureError(SpeechCaptureError::Kind::Unavailable);
                    SpeechRecording recording = m_writer->finish();
                    recording.lost = lost;
                    result = recording;
                } catch (...) {
                    // An exception must not escape into Qt's event loop, so it travels as a value
                    // and is rethrown to the awaiting caller.
                    result = std::current_exception();
                }
                onMain([done, result]() mutable { done.resolve(result); });
            });
        });
        Result result = co_await done;
        if (auto *error = std::get_if<std::exception_ptr>(&result))
            std::rethrow_exception(*error);
        co_return std::get<SpeechRecording>(result);
    }

    // Expects the device to be stopped already, as teardown does, because later buffers would find
    // no writer.
    QCoro::Task<> cancel(bool keepingFile) {
        Promise<void> done;
        m_conversion.post([this, keepingFile, done] {
            QString current = m_url;
            QStringList left;
            if (m_writer) {
                current = m_writer->url();
                left = m_writer->leftFiles();
            }
            m_writer.reset();
            if (!keepingFile)
                QFile::remove(current);
            // These go even when the file is kept: after a move, the current file holds all the
            // samples.
            for (const QString &file : std::as_const(left))
                QFile::remove(file);
            onMain([done]() mutable { done.resolve(); });
        });
        co_await done;
    }

private:
    // m_url is declared before m_place, so it copies the first path before the list is moved away.
    // Swapping the two declarations would leave it empty.
    CaptureWorker(Place place, SpeechCaptureSource &source, quint64 serial)
        : serial(serial), m_url(place.files.value(0)), m_place(std::move(place)), m_source(source),
          m_session(QStringLiteral("speech.capture.session")), m_callback(QStringLiteral("speech.capture.callback")),
          m_conversion(QStringLiteral("speech.capture.conversion")) {}

    // On the session queue.
    std::exception_ptr startOnSession(const std::optional<QString> &selectedDeviceID) {
        const std::vector<SpeechDevice> devices = m_source.devices();
        std::vector<SpeechDevice> candidates;
        // The chosen device is tried first and the default second; a chosen device that is no
        // longer listed leaves just the default.
        if (selectedDeviceID) {
            auto it = std::find_if(devices.begin(), devices.end(),
                                   [&](const SpeechDevice &d) { return d.id == *selectedDeviceID; });
            if (it != devices.end())
                candidates.push_back(*it);
        }
        if (auto fallback = m_source.defaultDevice())
            candidates.push_back(*fallback);
        // If the chosen device is also the default, one entry is enough, and a failed open is not
        // repeated.
        if (candidates.size() == 2 && candidates[0].id == candidates[1].id)
            candidates.pop_back();

        std::exception_ptr writerError;
        // The writer comes before the device, so a capture that can make no file never opens the
        // microphone.
        m_conversion.sync([&] {
            try {
                QStringList files = m_place.files;
                std::exception_ptr refused;
                while (!m_writer && !files.isEmpty()) {
                    const QString file = files.takeFirst();
                    try {
                        try {
                            Paths::ensureFolder(QFileInfo(file).absolutePath(), Paths::FolderAccess::OwnerOnly);
                        } catch (...) {
                            // Whether the folder takes the file is what its creation says.
                        }
                        // By now files holds just the later places. With staging, capture and
                        // memory files and firstOnly unset, a refusal of the first makes the
                        // writer on the second and leaves it the third to move to.
                        m_writer = std::make_unique<SpeechPCMWriter>(file, files);
                    } catch (...) {
                        refused = std::current_exception();
                        if (m_place.firstOnly)
                            break;
                    }
                }
                // Needs at least one place in the list, or refused would be null here;
                // SpeechCapture::start always adds the capture folder's file.
                if (!m_writer)
                    std::rethrow_exception(refused);
                m_url = m_writer->url();
                // A move leaves m_url alone, because the main thread reads it without a lock. The
                // new path goes out through moved, and the writer knows the current one.
                m_writer->onMoved = [this](const QString &url, int cause) {
                    if (moved)
                        moved(url, cause);
                };
                m_writer->onLevel = [this](float level) {
                    if (levelChanged)
                        levelChanged(level);
                };
                m_writer->onWritten = [this](qint64 count) {
                    if (samplesWritten)
                        samplesWritten(count);
                };
            } catch (...) {
                writerError = std::current_exception();
            }
        });
        if (writerError)
            return writerError;

        SpeechCaptureSource::Handlers handlers;
        handlers.buffer = [this](SpeechAudioBuffer buffer) {
            if (!m_acceptingSamples)
                return;
            m_conversion.post([this, buffer = std::move(buffer)] {
                if (!m_writer)
                    return;
                // Reports just the change to failed: if the second of three buffers fails, the
                // third does not signal again.
                const bool failedBefore = bool(m_writer->failure());
                m_writer->append(buffer);
                if (!failedBefore && m_writer->failure() && writeFailed)
                    writeFailed();
            });
        };
        handlers.failed = [this] {
            // Runs on the session queue, where m_observing lives, so a failure handled after the
            // stop is ignored.
            m_session.post([this] {
                if (m_observing && interrupted)
                    interrupted();
            });
        };
        // The first candidate that really runs is used; handlers are passed as a copy because the
        // next one may need them.
        for (const SpeechDevice &candidate : candidates) {
            m_stream = m_source.open(candidate, m_callback.thread(), handlers);
            if (m_stream)
                break;
        }
        if (!m_stream)
            return std::make_exception_ptr(SpeechCaptureError(SpeechCaptureError::Kind::Unavailable));

        m_observing = true;
        m_observers.push_back(QObject::connect(
            &m_source, &SpeechCaptureSource::deviceDisconnected, &m_source,
            [this](const QString &id) {
                // The signal arrives on the source's emitting thread, so the check of the stream
                // is posted to the queue that owns it. Losing some other device does not interrupt
                // the recording.
                m_session.post([this, id] {
                    if (m_observing && m_stream && m_stream->device().id == id && interrupted)
                        interrupted();
                });
            },
            Qt::DirectConnection));
        return nullptr;
    }

    // On the session queue.
    void removeObservers() {
        // Runs at stop and again in the destructor, where the list is normally empty already.
        for (const QMetaObject::Connection &connection : m_observers)
            QObject::disconnect(connection);
        m_observers.clear();
        m_observing = false;
    }

    // Conversion queue (read by the main thread once start has succeeded).
    QString m_url;
    const Place m_place;
    SpeechCaptureSource &m_source;
    // Only on the callback queue (and read by delivered buffers there).
    bool m_acceptingSamples = false;
    // Session queue.
    std::unique_ptr<SpeechCaptureStream> m_stream;
    std::vector<QMetaObject::Connection> m_observers;
    bool m_observing = false;
    // Conversion queue.
    std::unique_ptr<SpeechPCMWriter> m_writer;
    // The queues are declared last and so destroyed first, which ends their threads while the
    // members their jobs use still exist.
    CaptureQueue m_session;
    CaptureQueue m_callback;
    CaptureQueue m_conversion;
};

namespace {
// Takes the pointer by value so the coroutine keeps the worker alive across both waits. Stopping
// first lets queued buffers drain before cancel drops the writer.
QCoro::Task<> teardown(std::shared_ptr<CaptureWorker> worker, bool keepingFile) {
    try {
        co_await worker->stop();
    } catch (...) {
        // A teardown only needs the session stopped; the outcome of the file is not wanted.
    }
    co_await worker->cancel(keepingFile);
}
} // namespace

QString SpeechCapture::defaultDirectory() {
    return QDir(Paths::temporaryFolder())
        .filePath(QString::fromLatin1(kBundleIdentifier) + QStringLiteral(".dictation-pcm"));
}

QString SpeechCapture::memoryDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative path would depend on the working directory, so it counts as no folder.
    if (runtime.isEmpty() || QDir::isRelativePath(runtime))
        return {};
    return QDir(runtime).filePath(QString::fromLatin1(kBundleIdentifier) + QStringLiteral(".dictation-pcm"));
}

SpeechCapture::SpeechCapture(QString directory, QString memoryDirectory, SpeechCaptureSource &source, QObject *parent)
    : SpeechCapturer(parent), m_directory(std::move(directory)), m_memoryDirectory(std::move(memoryDirectory)),
      m_source(source) {
    QDir(m_directory).removeRecursively();
    // QDir takes an empty path as the current directory, so without this check that would be
    // deleted.
    if (!m_memoryDirectory.isEmpty())
        QDir(m_memoryDirectory).removeRecursively();
}

SpeechCapture::~SpeechCapture() = default;

bool SpeechCapture::isCurrent(quint64 serial) const {
    return m_worker && m_worker->serial == serial;
}

// The callbacks run on worker threads and test self only after reaching the main thread. They hold
// the serial, since a shared pointer to the worker stored inside it would keep it alive forever.
void SpeechCapture::wire(const std::shared_ptr<CaptureWorker> &worker) {
    const QPointer<SpeechCapture> self(this);
    const quint64 serial = worker->serial;
    worker->levelChanged = [self, serial](float level) {
        onMain([self, serial, level] {
            if (self && self->isCurrent(serial))
                emit self->levelChanged(level);
        });
    };
    worker->samplesWritten = [self, serial](qint64 count) {
        onMain([self, serial, count] {
            // Keeps the total rising: after 3200, a count of 1600 is dropped and 4800 is emitted.
            if (!self || !self->isCurrent(serial) || count <= self->m_writtenSamples)
                return;
            self->m_writtenSamples = count;
            emit self->samplesWritten(count);
        });
    };
    worker->interrupted = [self, serial] {
        onMain([self, serial] {
            if (self && self->isCurrent(serial))
                emit self->interrupted();
        });
    };
    worker->writeFailed = [self, serial] {
        onMain([self, serial] {
            if (self && self->isCurrent(serial))
                emit self->writeFailed();
        });
    };
    worker->moved = [self, serial](const QString &url, int cause) {
        onMain([self, serial, url, cause] {
            if (self && self->isCurrent(serial))
                emit self->moved(url, cause);
        });
    };
}

QCoro::Task<QString> SpeechCapture::start(std::optional<QString> selectedDeviceID, QUuid recordingID,
                                          std::optional<QString> stagingPath) {
    const QPointer<SpeechCapture> self(this);
    // Marks this start as the latest. If a second start comes while the first waits for its
    // device, the first resumes with 1 against 2, tears down its own worker and throws
    // CancelledError.
    const qint64 generation = ++m_generation;
    m_writtenSamples = 0;
    if (auto previous = std::exchange(m_worker, nullptr))
        co_await teardown(previous, false);
    // The capture may have been destroyed during the wait, so self is checked before any member is
    // used.
    if (!self)
        throw CancelledError();

    // What is said is kept wherever it can be: in History's staging when given (its folder must
    // take the file), else in the capture folder; a file that takes no more (its disk full) sends
    // the samples on to the capture folder, then to the folder in memory.
    const QString name = uuidString(recordingID) + QStringLiteral(".f32");
    CaptureWorker::Place place;
    if (stagingPath) {
        Paths::ensureFolder(QFileInfo(*stagingPath).absolutePath(), Paths::FolderAccess::OwnerOnly);
        place.files.append(*stagingPath);
        place.firstOnly = true;
    }
    place.files.append(QDir(m_directory).filePath(name));
    if (!m_memoryDirectory.isEmpty())
        place.files.append(QDir(m_memoryDirectory).filePath(name));

    auto worker = CaptureWorker::create(std::move(place), m_source);
    // Stored before the wait so that a cancel or another start can find this worker and tear it
    // down.
    m_worker = worker;
    wire(worker);

    std::exception_ptr error;
    try {
        co_await worker->start(selectedDeviceID);
    } catch (...) {
        // A catch block cannot contain co_await, so the error is kept and the teardown follows
        // below.
        error = std::current_exception();
    }
    if (!error && self && m_generation == generation)
        co_return worker->url();
    if (!error)
        error = std::make_exception_ptr(CancelledError());
    co_await teardown(worker, false);
    // A newer start may have stored its own worker meanwhile, which must stay.
    if (self && m_worker == worker)
        m_worker = nullptr;
    std::rethrow_exception(error);
}

QCoro::Task<> SpeechCapture::beginRecording() {
    if (!m_worker)
        throw CancelledError();
    auto worker = m_worker;
    co_await worker->beginRecording();
}

QCoro::Task<SpeechRecording> SpeechCapture::stop() {
    if (!m_worker)
        throw SpeechCaptureError(SpeechCaptureError::Kind::Unavailable);
    // m_worker stays set after the stop, so late events still count. The next start would tear
    // this worker down and delete its file, so a caller that wants to keep it calls cancel(true)
    // first.
    auto worker = m_worker;
    co_return co_await worker->stop();
}

QCoro::Task<> SpeechCapture::cancel(bool keepingFile) {
    // Makes a start that is still waiting end in CancelledError instead of returning the path of a
    // cancelled capture.
    ++m_generation;
    if (auto worker = std::exchange(m_worker, nullptr))
        co_await teardown(worker, keepingFile);
}

} // namespace velmora
