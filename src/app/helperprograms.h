#pragma once

#include <QString>

namespace velmora {

class Defaults;

// The helper programs a launch runs: the speech engine and the language-model server, each the
// one given (by a test, say) or else the one the settings and launch arguments configure.
struct HelperPrograms {
    QString speechHelper;
    QString llmServer;

    static HelperPrograms configured(const Defaults &defaults, const HelperPrograms &given = {});
};

} // namespace velmora
