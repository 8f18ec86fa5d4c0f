#pragma once

#include <QLocale>
#include <QString>

#include <functional>

namespace velmora {

class AppNavigation;
class Defaults;
class DictationContext;
class DictationHotkeys;
class GlobalShortcutRegistry;
class GlobeKeySetting;
class KeyCapture;
class LocalModels;
class SettingsAttention;
class SpeechDevices;
class SpeechPermissions;
class SpeechPreferences;
class SpeechShortcuts;
class UrlOpener;
class AppAppearance;

// What the Settings page and its panes are built with; the composition root fills it. The
// interface language belongs to the app shell above this layer, so it comes as three functions.
struct SettingsServices {
    AppNavigation *navigation = nullptr;
    SettingsAttention *attention = nullptr;
    Defaults *defaults = nullptr;
    LocalModels *models = nullptr;
    SpeechPreferences *preferences = nullptr;
    SpeechDevices *devices = nullptr;
    SpeechPermissions *permissions = nullptr;
    SpeechShortcuts *shortcuts = nullptr;
    DictationContext *context = nullptr;
    DictationHotkeys *hotkeys = nullptr;
    GlobalShortcutRegistry *registry = nullptr;
    const GlobeKeySetting *globeKey = nullptr;
    // What a key pressed in the window is for the global shortcuts.
    const KeyCapture *keyCapture = nullptr;
    UrlOpener *urlOpener = nullptr;
    AppAppearance *appearance = nullptr;
    // The locale texts are shown in ("en" or "ja").
    std::function<QLocale()> interfaceLocale = [] { return QLocale(QLocale::English); };
    // The stored language choice: "" to follow the system, "en" or "ja".
    std::function<QString()> languagePreference;
    std::function<void(const QString &)> setLanguagePreference;
    // The spoken languages the speech engine hears; empty (or unset) for any.
    std::function<QStringList()> heardLanguages;
};

} // namespace velmora
