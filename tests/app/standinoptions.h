#pragma once

// The composition root's options as the app tests and the screenshot programs give them: the
// Library in a folder of the test's own, English as the user's language, and the stand-in
// language-model server and speech helper built beside the tests. A test that needs more sets
// it on what this returns.

#include "app/appservices.h"
#include "support/testsupport.h"

namespace velmora::test {

inline AppServices::Options standInOptions(const QString &libraryRoot) {
    AppServices::Options options;
    options.libraryRoot = libraryRoot;
    options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    options.llmServerPath = helperPath(QStringLiteral("llm-helper"));
    options.speechHelperPath = helperPath(QStringLiteral("velmora-speech-helper"));
    return options;
}

// The Library where the program puts it in the home: the bundle's folder in its data folder.
inline AppServices::Options standInOptions(const TempHome &home) {
    return standInOptions(home.dataHome() + QStringLiteral("/com.velmora.app"));
}

} // namespace velmora::test
