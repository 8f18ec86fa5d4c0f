#pragma once

#include <QString>

namespace velmora {

class ModelStore;

// The link of a recording tool's banner that asks for the speech model: what Settings › Models
// offers for it, a download, the command that installs its package, or the folder named at
// launch.
QString speechModelLink(const ModelStore &speech);

} // namespace velmora
