#pragma once

#include "workspace/workspacetool.h"

#include <QLocale>
#include <QSet>
#include <QWidget>

#include <functional>

namespace velmora {

class AppNavigation;
class GlobalShortcutRegistry;
class GlobeKeySetting;
class LocalModels;
class OnboardingProgress;
class SpeechPermissions;
class SpeechShortcuts;

// What the "Get started" checklist and its controls read and act on.
struct OnboardingServices {
    OnboardingProgress *progress = nullptr;
    LocalModels *models = nullptr;
    SpeechPermissions *permissions = nullptr;
    SpeechShortcuts *shortcuts = nullptr;
    const GlobalShortcutRegistry *registry = nullptr;
    const GlobeKeySetting *globeKey = nullptr;
    AppNavigation *navigation = nullptr;
    // The bar of a model download; none shows no bar.
    std::function<QWidget *(QWidget *parent)> progressBar;
    // The in-app language's locale, for numbers and sizes.
    std::function<QLocale()> locale;
    // The spoken languages the speech engine hears; empty (or unset) for any.
    std::function<QStringList()> heardLanguages;
    // The tools whose run in History checks off "try a tool" (the features that say so).
    QSet<WorkspaceTool> tryTools;
};

} // namespace velmora
