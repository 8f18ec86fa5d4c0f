#pragma once

// The speech engine built with Velmora: PocketSphinx with the US English model that Debian's
// pocketsphinx-en-us package installs. Its model is used where the package puts it.

#include <QString>
#include <QStringList>

namespace velmora {

class Defaults;

namespace BuiltInSpeechEngine {

inline constexpr const char *kModelPackage = "pocketsphinx-en-us";
inline constexpr const char *kDefaultModelFolder = "/usr/share/pocketsphinx/model/en-us";

// Whether program is the engine installed beside Velmora.
bool isProgram(const QString &program);
// The model folder "load" is given (kSpeechEngineModel, by default the package's folder).
QString modelFolder(const Defaults &defaults);
// The files the model folder holds, relative to it.
QStringList modelFiles();
// The speech language codes the engine hears.
QStringList languages();

} // namespace BuiltInSpeechEngine
} // namespace velmora
