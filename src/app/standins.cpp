#include "app/standins.h"

#include "app/appplatform.h"
#include "app/appsettings.h"
#include "app/helperprograms.h"
#include "core/defaults.h"
#include "core/log.h"
#include "llm/llmserver.h"
#include "speech/builtinspeechengine.h"
#include "speech/speechhelperclient.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::StandIns {

namespace {
// The stand-in hub's files: a short JSON script for the stand-in helper, padded with spaces.
// helpers/model-hub makes the same bytes.
ModelManifest manifest(const QUrl &hub, const QString &repository, const QString &file, qint64 bytes,
                       const char *sha256) {
    // The size and digest are fixed in the callers, so a change to the bytes the hub makes needs
    // both changed there too.
    ModelManifest m;
    m.url = ModelHub::fileURL(hub, QStringLiteral("velmora-standin"), repository, QStringLiteral("main"), file);
    m.filename = file;
    m.bytes = bytes;
    m.sha256 = QString::fromLatin1(sha256);
    return m;
}
} // namespace

// Only an exact match with kModelSet counts; another value leaves the real models in place.
bool usesStandInModels(const Defaults &defaults) {
    return defaults.get(kModelManifests) == QLatin1String(kModelSet);
}

// The size is an exact byte count: 24 × 1,048,576 = 25,165,824.
std::vector<ModelManifest> speechManifests(const QUrl &hub) {
    return {manifest(hub, QStringLiteral("speech"), QStringLiteral("velmora-standin-speech.bin"), 25165824,
                     "e62b813051b3f82ee48183c42754f5644099ec7fe45f3dad90945597be7ac0ee")};
}

std::vector<ModelManifest> textManifests(const QUrl &hub) {
    return {manifest(hub, QStringLiteral("writing"), QStringLiteral("velmora-standin-writing.bin"), 50331648,
                     "4d96ff37cd2f532ffe5febff48f2a6fc52bda6cb7178549a0d9112d89f2087ff"),
            manifest(hub, QStringLiteral("writing"), QStringLiteral("velmora-standin-draft.bin"), 4194304,
                     "967b39f2546f57ee7f1035a31d893b10fb038323e0c1f5e93a888d527df8d2d0")};
}

// The last value is true when the folder is not the default one. cleanPath() drops a trailing or
// doubled slash first, so "/a/b/" counts as "/a/b".
SystemModel builtInSpeechModel(const Defaults &defaults) {
    const QString folder = BuiltInSpeechEngine::modelFolder(defaults);
    return {folder, BuiltInSpeechEngine::modelFiles(), QString::fromLatin1(BuiltInSpeechEngine::kModelPackage), false,
            QDir::cleanPath(folder) != QLatin1String(BuiltInSpeechEngine::kDefaultModelFolder)};
}

LocalModels::Setup modelSetup(const Defaults &defaults, const QString &speechHelper) {
    LocalModels::Setup setup = LocalModels::Setup::standard(defaults);
    if (BuiltInSpeechEngine::isProgram(speechHelper))
        setup.speechSystemModel = builtInSpeechModel(defaults);
    if (!usesStandInModels(defaults))
        return setup;
    const QUrl hub = ModelHub::base(defaults);
    setup.speechManifests = speechManifests(hub);
    setup.textManifests = textManifests(hub);
    setup.speechFolder = modelsFolder(QStringLiteral("StandIn/Speech"));
    setup.textFolder = modelsFolder(QStringLiteral("StandIn/Text"));
    // The stand-in files are small: the memory the real models need is not asked for.
    setup.machineMemory = [] { return std::max<quint64>(ModelMemory::systemBytes(), ModelMemory::kRequiredBytes); };
    return setup;
}

namespace {
// Two paths match when they lead to the same file, symbolic links resolved. canonicalFilePath() is
// empty for a file that does not exist, so such a path is compared by its cleaned absolute form
// instead.
bool samePath(const QString &a, const QString &b) {
    auto normal = [](const QString &p) {
        const QFileInfo info(p);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    };
    return normal(a) == normal(b);
}
} // namespace

QStringList inUse(const Defaults &defaults, const AppPlatform &platform) {
    QStringList list;
    const HelperPrograms helpers = HelperPrograms::configured(defaults);
    if (samePath(helpers.llmServer, LLMServer::defaultExecutablePath()))
        list.append(QStringLiteral("language-model server"));
    if (samePath(helpers.speechHelper, QFileInfo(SpeechHelperClient::defaultExecutablePath()).path() +
                                           QLatin1Char('/') +
                                           QLatin1String(SpeechHelperClient::kStandInExecutableName)))
        list.append(QStringLiteral("speech engine"));
    if (usesStandInModels(defaults))
        list.append(QStringLiteral("model hub and model files"));
    if (!platform.microphoneFile.isEmpty())
        list.append(QStringLiteral("microphone (sound file)"));
    return list;
}

void logInUse(const Defaults &defaults, const AppPlatform &platform) {
    const QStringList list = inUse(defaults, platform);
    if (list.isEmpty())
        Log::app().notice("Running without stand-ins");
    else
        Log::app().notice("Running on stand-ins: %{public}s", {list.join(QStringLiteral(", "))});
}

} // namespace velmora::StandIns
