#pragma once

// The stand-in model files as the stand-in hub serves them (a helper's script padded with
// spaces, see helpers/model-hub), placed where the stand-in model set looks, so that a program
// launched with "-modelManifests standIn" finds both models there once it has verified them.

#include "app/standins.h"
#include "models/modelmanifest.h"
#include "support/testsupport.h"

namespace velmora::test {

inline void placeStandInModels() {
    const QUrl hub = ModelHub::defaultBase();
    const struct {
        const char *folder;
        std::vector<ModelManifest> manifests;
    } stores[] = {{"StandIn/Speech", StandIns::speechManifests(hub)}, {"StandIn/Text", StandIns::textManifests(hub)}};
    for (const auto &store : stores) {
        for (const ModelManifest &manifest : store.manifests) {
            const QByteArray script = manifest.filename.endsWith(QLatin1String("-writing.bin"))
                                          ? QByteArrayLiteral("{\"tokenDelayMs\":20}")
                                          : QByteArrayLiteral("{}");
            QByteArray bytes(manifest.bytes, ' ');
            bytes.replace(0, script.size(), script);
            bytes.back() = '\n';
            writeFile(modelsFolder(QLatin1String(store.folder)) + QLatin1Char('/') + manifest.filename, bytes);
        }
    }
}

} // namespace velmora::test
