/*
 * Describes the bundled engine: how to recognise its program, where its model lies, which files
 * that holds and which languages it hears.
 */
#include "speech/builtinspeechengine.h"

#include "core/defaults.h"
#include "speech/speechhelperclient.h"
#include "speech/speechsettings.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::BuiltInSpeechEngine {

bool isProgram(const QString &program) {
    auto normal = [](const QString &p) {
        const QFileInfo info(p);
        const QString canonical = info.canonicalFilePath();
        // The canonical path resolves symbolic links, so a link to the helper counts as the
        // helper. It is empty for a file that does not exist; the cleaned absolute path then
        // stands in, or two different missing programs would compare equal.
        return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    };
    return normal(program) == normal(SpeechHelperClient::defaultExecutablePath());
}

QString modelFolder(const Defaults &defaults) {
    const QString configured = defaults.get(kSpeechEngineModel);
    return configured.isEmpty() ? QString::fromLatin1(kDefaultModelFolder) : configured;
}

QStringList modelFiles() {
    // The acoustic model, the language model and the pronouncing dictionary.
    return {QStringLiteral("en-us/mdef"), QStringLiteral("en-us/means"), QStringLiteral("en-us/variances"),
            QStringLiteral("en-us.lm.bin"), QStringLiteral("cmudict-en-us.dict")};
}

QStringList languages() {
    return {QStringLiteral("en")};
}

} // namespace velmora::BuiltInSpeechEngine
