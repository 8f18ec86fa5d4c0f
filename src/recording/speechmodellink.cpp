#include "recording/speechmodellink.h"

#include "models/modelstore.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// The texts stay in the "Dictation" table, where both recording tools' pages have found them.
struct DictationTr {
    Q_DECLARE_TR_FUNCTIONS(Dictation)
};

} // namespace

QString speechModelLink(const ModelStore &speech) {
    // A model from a system package or a folder of the user's can't be downloaded: Settings ›
    // Models shows the command that installs the package, or names the folder.
    const std::optional<SystemModel> &system = speech.systemModel();
    if (!system)
        return DictationTr::tr("Download in Settings", "Banner link to Settings > Models");
    if (system->folderNamed)
        return DictationTr::tr("Check in Settings",
                               "Banner link to Settings > Models, which names the speech model folder named at launch");
    if (speech.state().kind == ModelStore::State::Kind::Failed)
        return DictationTr::tr("How to Reinstall", "Banner link to Settings > Models, which shows the command that "
                                                   "reinstalls the speech model's package");
    return DictationTr::tr("How to Install",
                           "Banner link to Settings > Models, which shows the command that installs the speech model's "
                           "package");
}

} // namespace velmora
