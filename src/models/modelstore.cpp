/*
 * Tracks whether a set of model files can be used, and verifies or downloads the files when they
 * come from manifests. check() accepts files whose fingerprints match the saved ones and otherwise
 * hashes them in the background; download() fetches what does not verify. Both run as static
 * coroutines that reach the store through a QPointer and carry the m_generation they began with.
 * cancel() and the destructor replace m_generation, so late progress and results of an old run are
 * dropped. A system model skips all this: its state follows from its files being present. The
 * functions at the end judge the machine's memory.
 */
#include "models/modelstore.h"

#include "core/cancellationtoken.h"
#include "core/defaults.h"
#include "core/enumname.h"
#include "core/error.h"
#include "core/log.h"
#include "core/runinbackground.h"
#include "models/modelslog.h"
#include "models/modelssettings.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <unistd.h>

namespace velmora {

namespace {

// The last part of the path, used as the model's name in the log: "/a/b" gives "b", while "/a/b/"
// gives an empty string.
QString folderName(const QString &folder) {
    return QFileInfo(folder).fileName();
}

// The constructor deletes only entries that start with this, so anything else in the folder is
// left alone.
const QString kWorkPrefix = QStringLiteral(".download-");

} // namespace

// --- state ----------------------------------------------------------------------------------

QString ModelStore::State::toString() const {
    // The qualified call is needed: inside State, a plain toString would find this member instead
    // of the function for failures.
    if (kind == Kind::Failed)
        return QStringLiteral("failed(") + velmora::toString(failure) + u')';
    return enumName(kind);
}

ModelStore::ModelStore(std::vector<ModelManifest> manifests, QString folder, Defaults &defaults,
                       SleepInhibitor &inhibitor, Tuning tuning, QObject *parent)
    : QObject(parent), m_manifests(std::move(manifests)), m_folder(std::move(folder)), m_defaults(defaults),
      m_inhibitor(inhibitor), m_tuning(std::move(tuning)) {
    // Work folders of files no manifest names any more go; those of current files stay so an
    // interrupted download resumes.
    QSet<QString> expected;
    for (const auto &m : m_manifests)
        expected.insert(m.workFolderName());
    const QDir dir(m_folder);
    // Hidden is needed because the work folders' names start with a dot, and System because it
    // also lists links whose target is gone.
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : entries) {
        const QString name = info.fileName();
        if (!name.startsWith(kWorkPrefix) || expected.contains(name))
            continue;
        // A link to a folder is removed as a link; removeRecursively() on it would empty the
        // folder it points to.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
    // Signals sent from here come before anyone can connect, so a new owner has to read state()
    // once itself.
    check();
}

// m_folder is declared before m_system and so is initialised first, copying model.folder before
// model is moved from. Reordering the two members would break this.
ModelStore::ModelStore(SystemModel model, Defaults &defaults, SleepInhibitor &inhibitor, QObject *parent)
    : QObject(parent), m_folder(model.folder), m_system(std::move(model)), m_defaults(defaults),
      m_inhibitor(inhibitor) {
    check();
}

// Tests existence only, not contents. With no required files, the folder alone is enough. Needs
// m_system to be set.
bool ModelStore::systemFilesPresent() const {
    const QDir dir(m_system->folder);
    if (!dir.exists())
        return false;
    for (const QString &file : m_system->requiredFiles) {
        if (!QFileInfo::exists(dir.filePath(file)))
            return false;
    }
    return true;
}

// Keeps one entry per required file, in order, with an empty one where no fingerprint can be
// taken. Two results can then be compared place by place, and a file that appears or vanishes
// counts as a change.
std::vector<std::optional<ModelFingerprint>> ModelStore::systemFingerprints() const {
    std::vector<std::optional<ModelFingerprint>> out;
    const QDir dir(m_system->folder);
    for (const QString &file : m_system->requiredFiles) {
        try {
            out.emplace_back(ModelFingerprint::ofFile(dir.filePath(file)));
        } catch (...) {
            out.emplace_back(std::nullopt);
        }
    }
    return out;
}

void ModelStore::reportLoadFailure() {
    if (!m_system)
        return;
    Log::models().error("Model %{public}s could not be loaded", {folderName(m_folder)});
    // Recorded before the state changes, so that a slot on stateChanged() that calls check()
    // already finds them and the failure stays.
    m_unloadableFiles = systemFingerprints();
    setState(State::failed(ModelFailure::Unloadable));
}

ModelStore::~ModelStore() {
    // A cancelled operation may finish inside cancel(); it must find nothing left to change.
    blockSignals(true);
    // A null generation never equals one made by createUuid(), so an operation that ends during
    // cancel() stops at endCurrent() and writes neither state nor defaults.
    m_generation = QUuid();
    // The local copy keeps the operation alive when endOperation() resets m_operation inside
    // cancel().
    if (const auto op = m_operation)
        op->source.cancel();
}

void ModelStore::setState(State state) {
    // Equal states send no signal. Two failures with different reasons are not equal, so going
    // from failed(space) to failed(checksum) is announced.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void ModelStore::setDownloadedBytes(qint64 bytes) {
    if (m_downloadedBytes == bytes)
        return;
    m_downloadedBytes = bytes;
    emit downloadedBytesChanged();
}

qint64 ModelStore::totalBytes() const {
    qint64 total = 0;
    for (const auto &m : m_manifests)
        total += m.bytes;
    return total;
}

QStringList ModelStore::fileURLs() const {
    QStringList out;
    if (m_system && m_system->loadsFiles) {
        for (const QString &file : m_system->requiredFiles)
            out << QDir(m_system->folder).filePath(file);
        return out;
    }
    if (m_system)
        return {m_system->folder};
    // The order must stay that of m_manifests, since pairs() matches paths and manifests by index.
    for (const auto &m : m_manifests)
        out << m_folder + u'/' + m.filename;
    return out;
}

QString ModelStore::verifiedKey() const {
    return cacheKey().name;
}

SettingKey<QByteArray> ModelStore::cacheKey() const {
    QStringList digests;
    for (const auto &m : m_manifests)
        digests << m.sha256;
    return verifiedModelsKey(digests);
}

ModelStore::Pairs ModelStore::pairs() const {
    Pairs out;
    const QStringList urls = fileURLs();
    for (size_t i = 0; i < m_manifests.size(); ++i)
        out.emplace_back(urls.at(qsizetype(i)), m_manifests[i]);
    return out;
}

// All or nothing: one file whose fingerprint cannot be taken voids the whole list, so a partial
// set never compares equal to a verified one.
std::optional<std::vector<ModelFingerprint>> ModelStore::currentFingerprints() const {
    std::vector<ModelFingerprint> out;
    try {
        for (const QString &url : fileURLs())
            out.push_back(ModelFingerprint::ofFile(url));
    } catch (...) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<ModelFingerprint>> ModelStore::storedFingerprints() const {
    const QByteArray data = m_defaults.get(cacheKey());
    if (data.isEmpty())
        return std::nullopt;
    return decodeFingerprints(data);
}

void ModelStore::storeFingerprints(const std::optional<std::vector<ModelFingerprint>> &fingerprints) {
    // No fingerprints means the entry is removed, which makes the next check() hash the files
    // again unless m_verifiedFingerprints still vouches for them.
    if (!fingerprints) {
        m_defaults.reset(cacheKey());
        return;
    }
    m_defaults.set(cacheKey(), encodeFingerprints(*fingerprints));
}

// Maps an exception to the reason shown. Code 640 means Space under any domain, 28 only under
// PosixError's; whatever matches nothing becomes FileSystem. The pointer must not be null, as
// rethrowing a null one is undefined.
ModelFailure ModelStore::failure(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ModelFailureError &e) {
        return e.kind();
    } catch (const Error &e) {
        if (e.code() == 640 || (e.domain() == QLatin1String(PosixError::kDomain) && e.code() == 28))
            return ModelFailure::Space;
    } catch (...) {
    }
    return ModelFailure::FileSystem;
}

// --- operations -----------------------------------------------------------------------------

void ModelStore::startOperation(std::shared_ptr<Operation> op) {
    m_operation = std::move(op);
    emit operationChanged();
}

void ModelStore::endOperation(const std::shared_ptr<Operation> &op) {
    // Only the current operation is cleared. The reset comes before the signal so that slots see
    // hasOperation() as false, and waiters are resumed last.
    if (m_operation == op) {
        m_operation.reset();
        emit operationChanged();
    }
    op->ended.resolve();
}

bool ModelStore::endCurrent(const QPointer<ModelStore> &self, const std::shared_ptr<Operation> &op, QUuid generation) {
    // The store may be gone by now, but whoever awaits the operation must still be released.
    if (!self) {
        op->ended.resolve();
        return false;
    }
    self->endOperation(op);
    return self->m_generation == generation;
}

QCoro::Task<> ModelStore::operationEnded() {
    if (!m_operation)
        co_return;
    // Held locally because endOperation() drops the store's reference before it resolves the
    // promise. An operation started later is not waited for.
    const auto op = m_operation;
    co_await op->ended;
}

void ModelStore::check() {
    if (m_system) {
        if (m_unloadableFiles) {
            // Presence alone would turn the store Ready again with the same unusable files. Once
            // any fingerprint differs, the record is dropped and presence decides anew.
            if (systemFingerprints() == *m_unloadableFiles)
                return; // still the files that could not be loaded
            m_unloadableFiles.reset();
        }
        setState(systemFilesPresent() ? State::Kind::Ready : State::Kind::Unavailable);
        return;
    }
    if (m_operation)
        return;
    // Also called for its side effect: a Ready store whose files changed becomes Unavailable here
    // before the checks below go on.
    if (readyFileURLs())
        return;
    for (const QString &url : fileURLs()) {
        const QFileInfo info(url);
        // exists() is false for a link with a missing target, so the link test lets such a file go
        // on to verification instead of counting it as absent.
        if (!info.exists() && !info.isSymLink()) {
            // Canceled and Failed are kept when a file is missing, so the outcome of the last
            // download stays visible.
            if (m_state.kind == State::Kind::Checking || m_state.kind == State::Kind::Ready)
                setState(State::Kind::Unavailable);
            return;
        }
    }
    if (const auto cached = storedFingerprints()) {
        const auto current = currentFingerprints();
        if (current && *current == *cached) {
            // readyFileURLs() compares against this copy, so Ready without it would fall back to
            // Unavailable at the next call.
            m_verifiedFingerprints = cached;
            setState(State::Kind::Ready);
            return;
        }
    }
    setState(State::Kind::Checking);
    m_generation = QUuid::createUuid();
    auto op = std::make_shared<Operation>();
    startOperation(op);
    verification(this, op, pairs(), m_generation, folderName(m_folder));
}

QCoro::Task<> ModelStore::verification(QPointer<ModelStore> self, std::shared_ptr<Operation> op, Pairs pairs,
                                       QUuid generation, QString name) {
    std::exception_ptr error;
    std::vector<ModelFingerprint> fingerprints;
    const CancellationToken token = op->source.token();
    // Made first and awaited as a local (the coroutine rule in core/promise.h).
    auto hashing = runInBackground([pairs, token] {
        std::vector<ModelFingerprint> out;
        // Runs off the main thread and so uses copies only, never the store. The first file that
        // fails throws, and the rest are not hashed.
        for (const auto &[path, manifest] : pairs)
            out.push_back(manifest.verify(path, token));
        return out;
    });
    try {
        fingerprints = co_await hashing;
    } catch (...) {
        error = std::current_exception();
    }
    if (!endCurrent(self, op, generation))
        co_return;
    // Any error that reaches this point is reported as Checksum, and the saved fingerprints go
    // too, so a later check() cannot accept these files unhashed.
    if (error) {
        Log::models().error("Model %{public}s failed verification", {name});
        self->m_verifiedFingerprints.reset();
        self->storeFingerprints(std::nullopt);
        self->setState(State::failed(ModelFailure::Checksum));
        co_return;
    }
    self->m_verifiedFingerprints = fingerprints;
    self->storeFingerprints(fingerprints);
    self->setState(State::Kind::Ready);
}

void ModelStore::download() {
    if (m_system) {
        check();
        return;
    }
    if (m_operation)
        return;
    // A new generation first, so that late reports from an earlier run cannot count towards this
    // one.
    m_generation = QUuid::createUuid();
    Log::models().notice("Model %{public}s download started", {folderName(m_folder)});
    setState(State::Kind::Downloading);
    m_parts.clear();
    m_finishedBytes = 0;
    setDownloadedBytes(0);
    m_verifiedFingerprints.reset();
    // Cleared at the start: if the program quits halfway, the next check() finds no saved match
    // and hashes whatever files are there.
    m_defaults.reset(cacheKey());
    auto op = std::make_shared<Operation>();
    startOperation(op);
    // Keeps the machine awake until the operation has ended, whatever its outcome.
    std::shared_ptr<SleepInhibitor::Hold> awake = m_inhibitor.begin(QStringLiteral("Downloading models"));
    downloadOperation(this, op, pairs(), m_folder, m_tuning, m_generation, std::move(awake));
}

QCoro::Task<> ModelStore::downloadFiles(QPointer<ModelStore> self, Pairs pairs, QString folder, Tuning tuning,
                                        QUuid generation, CancellationToken token) {
    // One file after another, each hashed first, so a restarted download fetches only those that
    // do not verify.
    for (const auto &pair : pairs) {
        const QString &path = pair.first;
        const ModelManifest &manifest = pair.second;
        bool valid = false;
        auto checking = runInBackground([path, manifest, token] { manifest.verify(path, token); });
        try {
            co_await checking;
            valid = true;
        } catch (...) {
            // Missing, damaged or interrupted: the file is fetched again.
        }
        if (!valid) {
            ModelDownload download;
            download.manifest = manifest;
            download.folder = folder;
            download.partBytes = tuning.partBytes;
            download.retryDelays = tuning.retryDelays;
            download.availableSpace = tuning.availableSpace;
            download.transferTimeout = tuning.transferTimeout;
            // The callbacks can outlive the store or the run. The QPointer covers the first case,
            // the generation the second.
            download.progress = [self, generation](int part, qint64 bytes) {
                if (self)
                    self->partProgress(part, bytes, generation);
            };
            const ModelManifest current = manifest;
            download.verifying = [self, generation, current] {
                if (self)
                    self->beginVerifying(current, generation);
            };
            co_await download.run(token);
        }
        // Files that were already valid count as well: with files of 300 and 700 bytes and the
        // first one intact, progress stands at 300 before the second is fetched.
        if (self)
            self->fileFinished(manifest.bytes, generation);
    }
}

QCoro::Task<> ModelStore::downloadOperation(QPointer<ModelStore> self, std::shared_ptr<Operation> op, Pairs pairs,
                                            QString folder, Tuning tuning, QUuid generation,
                                            std::shared_ptr<SleepInhibitor::Hold> awake) {
    const CancellationToken token = op->source.token();
    std::exception_ptr error;
    auto files = downloadFiles(self, pairs, folder, tuning, generation, token);
    try {
        co_await std::move(files);
    } catch (...) {
        error = std::current_exception();
    }
    // Reached on success, failure and cancellation alike, and before endCurrent() wakes anyone
    // waiting for the end.
    awake.reset();
    // After cancel() the run stops here, since the state is already Canceled and the generation
    // has moved on.
    if (!endCurrent(self, op, generation))
        co_return;
    const QString name = folderName(folder);
    if (error) {
        if (isCancellation(error)) {
            self->setState(State::Kind::Canceled);
            co_return;
        }
        Log::models().error("Model %{public}s download failed: %{public}s", {name, Log::errorCode(error)});
        self->setState(State::failed(failure(error)));
        co_return;
    }
    // Every file has been verified or fetched by now, so fingerprints are enough. If one cannot be
    // taken, the saved entry is removed and the store fails with FileSystem.
    const auto fingerprints = self->currentFingerprints();
    self->m_verifiedFingerprints = fingerprints;
    self->storeFingerprints(fingerprints);
    self->setState(fingerprints ? State(State::Kind::Ready) : State::failed(ModelFailure::FileSystem));
    Log::models().notice("Model %{public}s download finished", {name});
}

void ModelStore::partProgress(int part, qint64 bytes, QUuid generation) {
    if (generation != m_generation)
        return;
    // Progress after Verifying means the next file has begun, so the state goes back to
    // Downloading. In other states the report is ignored.
    if (m_state.kind == State::Kind::Verifying)
        setState(State::Kind::Downloading);
    else if (m_state.kind != State::Kind::Downloading)
        return;
    // Each report replaces its part's count instead of adding to it. With 100 bytes finished and
    // parts at 30 and 20, the sum is 150; a part moving from 20 to 25 makes it 155.
    m_parts[part] = bytes;
    qint64 sum = m_finishedBytes;
    for (const auto &[index, count] : m_parts)
        sum += count;
    setDownloadedBytes(std::min(sum, totalBytes()));
}

void ModelStore::beginVerifying(const ModelManifest &manifest, QUuid generation) {
    if (generation != m_generation || m_state.kind != State::Kind::Downloading)
        return;
    setDownloadedBytes(m_finishedBytes + manifest.bytes);
    setState(State::Kind::Verifying);
}

void ModelStore::fileFinished(qint64 bytes, QUuid generation) {
    if (generation != m_generation)
        return;
    m_finishedBytes += bytes;
    // Part numbers belong to one file. Left in place, the old counts would be added on top of
    // m_finishedBytes, which now includes them.
    m_parts.clear();
    setDownloadedBytes(std::min(m_finishedBytes, totalBytes()));
}

void ModelStore::cancel() {
    if ((m_state.kind != State::Kind::Downloading && m_state.kind != State::Kind::Verifying) || !m_operation)
        return;
    // Changed before anything else, so that nothing the old run still reports can overwrite
    // Canceled. m_operation stays set until that run has unwound, and download() does nothing
    // before then.
    m_generation = QUuid::createUuid();
    setState(State::Kind::Canceled);
    const auto op = m_operation; // the operation may end inside cancel()
    op->source.cancel();
}

std::optional<QStringList> ModelStore::readyFileURLs() {
    if (m_system) {
        if (m_state.kind == State::Kind::Ready && systemFilesPresent())
            return fileURLs();
        if (m_state.kind == State::Kind::Ready)
            setState(State::Kind::Unavailable);
        return std::nullopt;
    }
    if (m_state.kind == State::Kind::Ready && m_verifiedFingerprints) {
        const auto current = currentFingerprints();
        // Files are compared with the moment they were verified, so an edit or replacement since
        // then is noticed without hashing.
        if (current && *current == *m_verifiedFingerprints)
            return fileURLs();
    }
    if (m_state.kind == State::Kind::Ready)
        setState(State::Kind::Unavailable);
    return std::nullopt;
}

void ModelStore::setFailedForSpace() {
    // A running operation decides the state itself, so the failure is not set over it.
    if (!m_operation)
        setState(State::failed(ModelFailure::Space));
}

// --- memory ---------------------------------------------------------------------------------

namespace ModelMemory {

quint64 systemBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf() gives -1 when it cannot tell. The result 0 then fails meetsRequirement().
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return quint64(pages) * quint64(pageSize);
}

quint64 physicalBytes(const Defaults &defaults, const std::function<quint64()> &machine) {
    const qint64 fake = defaults.get(kFakeMemoryGB);
    // The shift turns GiB into bytes: 8 gives 8589934592.
    if (fake > 0)
        return quint64(fake) << 30;
    return machine ? machine() : 0;
}

int roundedGigabytes(quint64 bytes) {
    return int(std::llround(double(bytes) / double(1ULL << 30)));
}

bool meetsRequirement(quint64 bytes) {
    // Compares the rounded figure, so 15.5 GiB becomes 16 and passes, while 15.4 GiB becomes 15
    // and does not.
    return quint64(roundedGigabytes(bytes)) << 30 >= kRequiredBytes;
}

} // namespace ModelMemory

} // namespace velmora
