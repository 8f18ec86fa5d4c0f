/*
 * Pairs a speech store and a text store behind one object: it builds both, forwards their signals
 * as one changed(), and answers questions about the pair by reading the stores afresh on each
 * call. A download first selects the startable stores, then compares their summed space need with
 * the volume's free space, and either starts them all or marks them all as failed for space.
 * Failures come back as translated text, with the space need recomputed at that moment. The size
 * helpers at the top serve both the plain size format and the space message, whose figures have to
 * add up as displayed.
 */
#include "models/localmodels.h"

#include "core/defaults.h"
#include "core/paths.h"
#include "models/modelssettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Ready, downloading and verifying stores are excluded, so a repeated download() leaves them
// alone. The downloads, the pending size and the space need all select by this test and therefore
// agree on which stores count.
bool isStartable(const ModelStore &store) {
    using Kind = ModelStore::State::Kind;
    const Kind kind = store.state().kind;
    return store.isDownloadable() && (kind == Kind::Failed || kind == Kind::Unavailable || kind == Kind::Canceled);
}

bool isActive(const ModelStore &store) {
    using Kind = ModelStore::State::Kind;
    const Kind kind = store.state().kind;
    return kind == Kind::Downloading || kind == Kind::Verifying;
}

// The file style's units: decimal, with the digits each shows.
struct SizeUnit {
    double scale;
    const char *name;
    int digits;
};
// Ordered from largest to smallest: sizeUnitOf() takes the first unit that fits, so another order
// would show gigabytes as kilobytes.
constexpr SizeUnit kSizeUnits[] = {{1e12, "TB", 2}, {1e9, "GB", 2}, {1e6, "MB", 1}, {1e3, "KB", 0}};

// The unit a byte count is shown in; none under a kilobyte.
const SizeUnit *sizeUnitOf(qint64 bytes) {
    // The unrounded count picks the unit, and a count equal to the scale already qualifies:
    // 1,000,000 bytes is "MB", 999 bytes gets no unit.
    for (const SizeUnit &unit : kSizeUnits) {
        if (double(bytes) >= unit.scale)
            return &unit;
    }
    return nullptr;
}

// The count in the unit as shown: rounded to the unit's digits.
double shownAmount(qint64 bytes, const SizeUnit &unit) {
    // With one digit the step is 10, so 1,234,567 bytes in MB go 1.234567, 12.34567, 12, and come
    // out as 1.2.
    const double step = std::pow(10.0, unit.digits);
    return std::round(double(bytes) / unit.scale * step) / step;
}

// A size reads as one word: a line that ends after "109.1" and puts "MB" on the next misreads it.
QString keptTogether(QString size) {
    // Every space is replaced, including one the locale uses to group digits or a translation puts
    // in the text.
    return size.replace(u' ', QChar::Nbsp);
}

QString sizeText(double amount, const SizeUnit &unit, const QLocale &locale) {
    return keptTogether(locale.toString(amount, 'f', unit.digits) + u' ' + QLatin1String(unit.name));
}

} // namespace

LocalModels::Setup LocalModels::Setup::standard(const Defaults &defaults) {
    const QUrl hub = ModelHub::base(defaults);
    Setup setup;
    setup.speechManifests = {ModelManifest::speech(hub)};
    setup.speechFolder = modelsFolder(QStringLiteral("Speech"));
    // The writing manifest has to stay first: textModelName() reports the front manifest's file
    // name.
    setup.textManifests = {ModelManifest::writing(hub), ModelManifest::draft(hub)};
    setup.textFolder = modelsFolder(QStringLiteral("Text"));
    setup.textSystemModel = userTextModel(defaults);
    setup.spaceFolder = QFileInfo(Paths::libraryFolder()).path();
    return setup;
}

// Splits the path into its absolute folder and its file name: "/data/w.bin" becomes "/data" and
// "w.bin". A relative path is resolved against the current directory. Nothing here checks that the
// file exists; a blank setting yields no system model, which leaves the store to the manifests.
std::optional<SystemModel> LocalModels::Setup::userTextModel(const Defaults &defaults) {
    const QString path = defaults.get(kTextModelFile).trimmed();
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo file(path);
    return SystemModel{file.absolutePath(), {file.fileName()}, QString(), true};
}

// The user's own file takes precedence over the manifests, matching the choice the constructor
// made for the text store. Both lists are checked for being empty before their first element is
// read.
QString LocalModels::textModelName() const {
    if (const std::optional<SystemModel> &own = m_text->systemModel())
        return own->requiredFiles.isEmpty() ? QString() : own->requiredFiles.first();
    const std::vector<ModelManifest> &files = m_text->manifests();
    return files.empty() ? QString() : files.front().filename;
}

LocalModels::LocalModels(Defaults &defaults, SleepInhibitor &inhibitor, QObject *parent)
    : LocalModels(defaults, inhibitor, Setup::standard(defaults), parent) {}

// A system model replaces the manifests, folder and tuning of its store altogether, so those parts
// of the setup go unused for it. The free-space probe is copied out of the tuning because
// download() asks it once for both stores together.
LocalModels::LocalModels(Defaults &defaults, SleepInhibitor &inhibitor, Setup setup, QObject *parent)
    : QObject(parent), m_spaceFolder(setup.spaceFolder), m_availableSpace(setup.tuning.availableSpace),
      m_memoryBytes(ModelMemory::physicalBytes(defaults, setup.machineMemory)) {
    m_speech = setup.speechSystemModel ? std::make_unique<ModelStore>(*setup.speechSystemModel, defaults, inhibitor)
                                       : std::make_unique<ModelStore>(setup.speechManifests, setup.speechFolder,
                                                                      defaults, inhibitor, setup.tuning);
    m_text = setup.textSystemModel ? std::make_unique<ModelStore>(*setup.textSystemModel, defaults, inhibitor)
                                   : std::make_unique<ModelStore>(setup.textManifests, setup.textFolder, defaults,
                                                                  inhibitor, setup.tuning);
    // Connected only once both stores exist, so a listener on changed() can query the whole pair.
    // The signal says nothing about which store changed; listeners read the state again.
    for (ModelStore *store : {m_speech.get(), m_text.get()}) {
        connect(store, &ModelStore::stateChanged, this, &LocalModels::changed);
        connect(store, &ModelStore::downloadedBytesChanged, this, &LocalModels::changed);
        connect(store, &ModelStore::operationChanged, this, &LocalModels::changed);
    }
}

std::vector<const ModelStore *> LocalModels::startable() const {
    std::vector<const ModelStore *> out;
    for (const ModelStore *store : {m_speech.get(), m_text.get()}) {
        if (isStartable(*store))
            out.push_back(store);
    }
    return out;
}

std::vector<ModelStore *> LocalModels::startable() {
    std::vector<ModelStore *> out;
    for (ModelStore *store : {m_speech.get(), m_text.get()}) {
        if (isStartable(*store))
            out.push_back(store);
    }
    return out;
}

bool LocalModels::isReady() const {
    using Kind = ModelStore::State::Kind;
    return m_speech->state().kind == Kind::Ready && m_text->state().kind == Kind::Ready;
}

qint64 LocalModels::totalBytes() const {
    return m_speech->totalBytes() + m_text->totalBytes();
}

// Adds whole store sizes, without subtracting parts already on disk as requiredFreeBytes() does. A
// store leaves the sum as soon as it is downloading or verifying.
qint64 LocalModels::pendingBytes() const {
    qint64 total = 0;
    for (const ModelStore *store : startable())
        total += store->totalBytes();
    return total;
}

// A ready store with no downloaded bytes is left out, so it doesn't inflate the progress of the
// other one. With speech finished at 100 of 100 and text at 50 of 300 the result is {150, 400}.
// When no store counts it is {0, 0}, which callers must not divide by.
std::pair<qint64, qint64> LocalModels::downloadProgress() const {
    qint64 done = 0;
    qint64 total = 0;
    for (const ModelStore *store : {m_speech.get(), m_text.get()}) {
        // A store that finished during this run keeps counting while the other goes on.
        const bool finishedNow = store->state().kind == ModelStore::State::Kind::Ready && store->downloadedBytes() > 0;
        if (isActive(*store) || finishedNow) {
            done += store->downloadedBytes();
            total += store->totalBytes();
        }
    }
    return {done, total};
}

QString LocalModels::percentText(const QLocale &locale) const {
    const auto [done, total] = downloadProgress();
    // The guard covers a total of zero, and the cap keeps the text at 100 or below if more bytes
    // are reported than expected. For {150, 400} the fraction is 0.375, and 37.5 rounds to 38.
    const double fraction = total < 1 ? 0.0 : std::min(1.0, double(done) / double(total));
    return locale.toString(qRound(fraction * 100)) + locale.percent();
}

bool LocalModels::isVerifying() const {
    bool any = false;
    for (const ModelStore *store : {m_speech.get(), m_text.get()}) {
        if (!isActive(*store))
            continue;
        // One fetching store settles the answer, whatever the other does. Without an active store
        // the loop ends with false.
        if (store->state().kind == ModelStore::State::Kind::Downloading)
            return false;
        any = true;
    }
    return any;
}

// Only one failure is reported at a time: a failed text store stays unmentioned while the speech
// store is failed too. The checks for an unloadable system model run from the most specific to the
// most general, so their order matters; other failures fall through to message().
std::optional<QString> LocalModels::failureMessage() const {
    for (const ModelStore *store : {m_speech.get(), m_text.get()}) {
        if (store->state().kind != ModelStore::State::Kind::Failed)
            continue;
        const auto &system = store->systemModel();
        // A folder the user named: the package has nothing to do with it.
        if (store->state().failure == ModelFailure::Unloadable && system && system->folderNamed)
            return QCoreApplication::translate(
                       "Models",
                       "The speech model in this folder can't be loaded:\n%1\nReplace its files with a "
                       "working model.",
                       "The speech model in the folder named at launch is damaged; placeholder is the folder's path, "
                       "on a line of its own")
                .arg(QDir::toNativeSeparators(system->folder));
        // The package name fills both places, since arg() replaces each occurrence of the same
        // placeholder.
        if (store->state().failure == ModelFailure::Unloadable && system && !system->package.isEmpty())
            return QCoreApplication::translate(
                       "Models",
                       "The speech model can't be loaded. Reinstall the %1 package:\nsudo apt install --reinstall %1",
                       "The system package's speech model is damaged; placeholder is a Debian package name; the "
                       "command has a line of its own so that it is never broken")
                .arg(system->package);
        // Reached only by a system model with neither a named folder nor a package. value(0) gives
        // an empty string if the store lists no files, where at(0) would assert.
        if (store->state().failure == ModelFailure::Unloadable && system)
            return QCoreApplication::translate(
                       "Models", "The writing model file can't be loaded:\n%1\nReplace it with a working model.",
                       "The model file the user named can't be loaded; placeholder is its path, on a line of its own")
                .arg(QDir::toNativeSeparators(store->fileURLs().value(0)));
        // The stores' folders lie side by side in the models folder, which names the disk.
        return message(store->state().failure, requiredFreeBytes(),
                       QDir::toNativeSeparators(QFileInfo(store->folder()).absolutePath()));
    }
    return std::nullopt;
}

// Each missing file counts twice because its parts stay on disk until the joined file is in place.
// A 1000 MB file with 300 MB of parts present adds 2000 - 300 = 1700 MB. The margin is added once
// for all files, and is the whole result when nothing is startable.
qint64 LocalModels::requiredFreeBytes() const {
    qint64 need = ModelDownload::kSpaceMargin;
    for (const ModelStore *store : startable()) {
        const QStringList urls = store->fileURLs();
        // The manifests and the file list are walked by one index, so the store must give both in
        // the same order and length.
        for (size_t i = 0; i < store->manifests().size(); ++i) {
            const ModelManifest &manifest = store->manifests()[i];
            try {
                // A file that is absent or can't be read makes ofFile() throw; the empty handler
                // then lets it be counted as missing. A file of the wrong size is counted as well.
                if (ModelFingerprint::ofFile(urls.at(qsizetype(i))).size == manifest.bytes)
                    continue; // present at full size: not hashed here
            } catch (...) {
            }
            need +=
                2 * manifest.bytes - ModelDownload::bytesPresent(store->folder() + u'/' + manifest.workFolderName());
        }
    }
    return need;
}

// Checks the sum over both stores up front, whereas each ModelDownload checks only its own file;
// two downloads that fit singly could otherwise run out of space together. The list is taken once,
// before any store's state is changed. With no probe, no answer from it or an exception, the
// downloads go ahead.
void LocalModels::download() {
    const std::vector<ModelStore *> stores = startable();
    std::optional<qint64> capacity;
    try {
        if (m_availableSpace)
            capacity = m_availableSpace(m_spaceFolder);
    } catch (...) {
        // A capacity that cannot be read does not block the download.
    }
    // Free space exactly equal to the need is enough.
    if (capacity && *capacity < requiredFreeBytes()) {
        for (ModelStore *store : stores)
            store->setFailedForSpace();
        return;
    }
    for (ModelStore *store : stores)
        store->download();
}

void LocalModels::cancel() {
    m_speech->cancel();
    m_text->cancel();
}

void LocalModels::check() {
    m_speech->check();
    m_text->check();
}

// Zero has a wording of its own, and counts from 1 to 999 are spelled out in bytes. From 1000 up
// the table applies: 109,100,000 bytes read "109.1 MB".
QString LocalModels::formatFileSize(qint64 bytes, const QLocale &locale) {
    if (bytes == 0)
        return keptTogether(QCoreApplication::translate("Models", "Zero KB", "A file size of nothing"));
    if (const SizeUnit *unit = sizeUnitOf(bytes))
        return sizeText(double(bytes) / unit->scale, *unit, locale);
    return keptTogether(
        QCoreApplication::translate("Models", "%1 bytes", "A file size under a kilobyte; placeholder is the count")
            .arg(locale.toString(bytes)));
}

// The size and the folder enter only the space text, so callers may pass them for any failure. The
// switch has no default, which lets the compiler point out a new failure kind that lacks a text.
QString LocalModels::message(ModelFailure failure, qint64 requiredBytes, const QString &folder, const QLocale &locale) {
    switch (failure) {
    case ModelFailure::Network:
        return QCoreApplication::translate("Models", "Download interrupted. Click Retry to continue.",
                                           "Model download failure: the connection failed");
    case ModelFailure::Server:
        return QCoreApplication::translate("Models",
                                           "The download server is busy. Wait a few minutes, then click Retry.",
                                           "Model download failure: the server kept answering that it is busy");
    case ModelFailure::Unavailable:
        return QCoreApplication::translate("Models",
                                           "This download is no longer available. Check for a Velmora update.",
                                           "Model download failure: the file is gone from the server");
    case ModelFailure::InvalidResponse:
        return QCoreApplication::translate(
            "Models", "Couldn't reach the download server. Check your internet connection, then click Retry.",
            "Model download failure: the server's answer made no sense");
    case ModelFailure::Checksum:
        return QCoreApplication::translate("Models", "The download was damaged. Click Retry to download it again.",
                                           "Model download failure: the file's checksum is wrong");
    case ModelFailure::Space: {
        // The need is far above the download's size, which shows beside this text: it names its
        // two shares, the parts with the file they're joined into and the margin, and they add
        // up to the need as shown.
        const qint64 spare = std::min(requiredBytes, ModelDownload::kSpaceMargin);
        // This plain format stands when the share falls into a smaller unit than the need:
        // 1,040,000,000 bytes needed leave 972,891,136, shown as "972.9 MB" beside "1.04 GB". A
        // need below the margin is all spare, and the share is then zero, not negative.
        QString files = formatFileSize(requiredBytes - spare, locale);
        // A share of the need's own unit is shown as the need less the margin, as both are shown.
        if (const SizeUnit *unit = sizeUnitOf(requiredBytes); unit && sizeUnitOf(requiredBytes - spare) == unit) {
            // Rounding each figure alone can break the sum. For 300,055,000 bytes the need shows
            // 300.1 MB and the margin 67.1, while the share alone would show 232.9; subtracting
            // the shown figures gives 233.0. A margin in a smaller unit is subtracted unrounded:
            // 5,074,000,000 bytes show 5.07 GB, less 0.0671 gives 5.00, where the share alone
            // would show 5.01.
            const double margin = unit == sizeUnitOf(spare) ? shownAmount(spare, *unit) : double(spare) / unit->scale;
            files = sizeText(shownAmount(requiredBytes, *unit) - margin, *unit, locale);
        }
        // All four values go into one arg() call, which fills the placeholders in a single pass;
        // with chained calls a "%1" inside the folder's path could be taken for a placeholder.
        return QCoreApplication::translate("Models",
                                           "Not enough disk space. The download needs %1 free on the disk holding "
                                           "%4: %2 for its parts and the file they're joined into, and %3 to spare. "
                                           "Free up some space there, then click Retry.",
                                           "Model download failure; placeholders are the free space needed, the "
                                           "share of it for the downloaded parts and the file made of them (twice "
                                           "the download's size), the share kept spare, and the models folder")
            .arg(formatFileSize(requiredBytes, locale), files, formatFileSize(spare, locale), folder);
    }
    case ModelFailure::FileSystem:
        return QCoreApplication::translate(
            "Models", "Couldn't save the download to this computer. Restart Velmora and try again.",
            "Model download failure: the file could not be written or moved into place");
    case ModelFailure::Unloadable:
        return QCoreApplication::translate("Models", "The model can't be loaded. Replace its files, then try again.",
                                           "The model's files are in place but can't be loaded");
    }
    // Reached only with a value outside the enumeration.
    return {};
}

} // namespace velmora
