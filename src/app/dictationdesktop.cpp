/*
 * Gathers the raw pointers Dictation needs from the platform's layers into one structure, without
 * creating or taking over anything: the platform's objects and the shortcuts must outlive whoever
 * uses the result. The hotkeys and the paste get the same accessibility and secure-input objects,
 * so both consult one source.
 */
#include "app/dictationdesktop.h"

#include "app/appplatform.h"
#include "app/menubarcontent.h"

namespace velmora {

DictationFeature::Desktop dictationDesktop(const AppPlatform &platform, SpeechShortcuts &shortcuts) {
    DictationFeature::Desktop desktop;
    DictationHotkeys::Dependencies &hotkeys = desktop.hotkeys;
    hotkeys.shortcuts = &shortcuts;
    hotkeys.registry = platform.shortcutRegistry.get();
    hotkeys.taps = platform.keyTaps.get();
    hotkeys.secureInput = platform.secureInput.get();
    hotkeys.trust = platform.accessibility.get();
    DictationDelivery::Dependencies &delivery = desktop.delivery;
    delivery.board = platform.clipboard.get();
    delivery.keyboard = platform.keyboardState.get();
    delivery.trust = platform.accessibility.get();
    delivery.secureInput = platform.secureInput.get();
    delivery.keys = platform.keySender.get();
    desktop.windows = platform.floatingWindows.get();
    // The tray's own answer, which the close rule asks too.
    desktop.trayAvailable = &MenuBarContent::isTrayAvailable;
    return desktop;
}

} // namespace velmora
