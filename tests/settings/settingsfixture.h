/*
 * Builds the services in order of dependency and lends them out as raw pointers through
 * services(). The fixture owns everything, so it has to outlive each pane built from it. Tests
 * steer results through the public fakes, before or after a pane exists, and the services read
 * those same objects. A separate helper renders a widget to an image to measure what it paints.
 */
#pragma once

// The services a Settings pane is built with, over fakes: a speech store whose file is on disk
// and a text store whose file is missing, unless a test writes it.

#include "../workspace/workspacefakes.h"
#include "core/defaults.h"
#include "dictation/dictationhotkeys.h"
#include "dictation/globekeysetting.h"
#include "dictation/speechshortcuts.h"
#include "models/localmodels.h"
#include "platform/accessibilitytrust.h"
#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakeglobalshortcutregistry.h"
#include "platform/fakekeycapture.h"
#include "platform/fakekeyeventtaps.h"
#include "platform/fakemicrophoneaccess.h"
#include "platform/fakesecureinput.h"
#include "platform/fakesettingspanes.h"
#include "platform/fakesleepinhibitor.h"
#include "platform/fakeurlopener.h"
#include "platform/globalshortcutregistry.h"
#include "platform/keycapture.h"
#include "platform/keyeventtap.h"
#include "platform/microphoneaccess.h"
#include "platform/secureinput.h"
#include "platform/settingspanes.h"
#include "platform/sleepinhibitor.h"
#include "platform/urlopener.h"
#include "recording/dictationcontext.h"
#include "settings/settingsservices.h"
#include "speech/speechpermissions.h"
#include "speech/speechpreferences.h"
#include "support/testsupport.h"
#include "workspace/appnavigation.h"
#include "workspace/settingsattention.h"
#include "workspace/workspacetool.h"

#include <QCryptographicHash>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace velmora::test {

struct SettingsFixture {
    // stored writes what the defaults hold before the services read them.
    explicit SettingsFixture(quint64 memoryGigabytes = 32, bool speechOnDisk = true,
                             const std::function<void(Defaults &)> &stored = {}) {
        // The default is an empty function, and calling one throws std::bad_function_call.
        if (stored)
            stored(defaults);
        const QByteArray bytes("speech model");
        // Has to happen before LocalModels is built. Without the file the manifest below stays the
        // same, so the speech model is known but absent.
        if (speechOnDisk)
            writeFile(home.dataHome() + "/Models/Speech/speech.bin", bytes);
        // Size and digest come from the very bytes written above (12 of them), so the file on disk
        // matches its manifest. Changing the text in one place keeps all three in step.
        setup.speechManifests = {
            ModelManifest{QUrl("http://127.0.0.1:9/speech.bin"), "speech.bin", bytes.size(),
                          QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}};
        setup.speechFolder = home.dataHome() + "/Models/Speech";
        setup.textManifests = {
            ModelManifest{QUrl("http://127.0.0.1:9/text.bin"), "text.bin", 2'000'000'000, QString(64, u'0')}};
        setup.textFolder = home.dataHome() + "/Models/Text";
        setup.spaceFolder = home.dataHome();
        // Gigabytes to bytes: 32 << 30 is 34,359,738,368. The value is captured by copy because
        // the function is kept in setup after the constructor's parameters are gone.
        setup.machineMemory = [memoryGigabytes] { return memoryGigabytes << 30; };
        // Nothing listens on the hub's port: a download fails at once, for want of the network.
        setup.tuning.retryDelays = {std::chrono::milliseconds(1), std::chrono::milliseconds(1)};
        // Reports 1 TiB free for any folder, so results don't depend on the disk of the machine
        // running the tests. The cast comes before the shift because 1 << 40 would overflow an
        // int.
        setup.tuning.availableSpace = [](const QString &) { return std::optional<qint64>(qint64(1) << 40); };
        models = std::make_unique<LocalModels>(defaults, sleep, setup);
        // Both stores finish their current operation before the services below are built on them,
        // so a test begins with stores at rest.
        run(models->speech().operationEnded());
        run(models->text().operationEnded());
        preferences = std::make_unique<SpeechPreferences>(defaults, QStringList{QStringLiteral("en")});
        permissions = std::make_unique<SpeechPermissions>(defaults, microphone, trust, panes);
        navigation = std::make_unique<AppNavigation>(defaults, notes);
        shortcuts = std::make_unique<SpeechShortcuts>(defaults);
        context = std::make_unique<DictationContext>(defaults);
        // Dependencies takes plain pointers, so shortcuts has to be built before its get() is read
        // here; earlier it would give null.
        DictationHotkeys::Dependencies keys;
        keys.shortcuts = shortcuts.get();
        keys.registry = &registry;
        keys.taps = &taps;
        keys.secureInput = &secureInput;
        keys.trust = &trust;
        hotkeys = std::make_unique<DictationHotkeys>(keys);
        // Dereferences models and permissions, so both have to exist by now.
        attention = std::make_unique<SettingsAttention>(*models, *permissions);
        // The Dictation pane as the Dictation feature registers it.
        attention->addPage({QStringLiteral("dictation"),
                            20,
                            [] { return toolName(WorkspaceTool::Dictation); },
                            QStringLiteral("mic"),
                            {},
                            {}});
    }

    // Each call returns a new struct pointing at the same services, so two panes built from one
    // fixture share their state.
    SettingsServices services() {
        SettingsServices s;
        s.navigation = navigation.get();
        s.attention = attention.get();
        s.defaults = &defaults;
        s.models = models.get();
        s.preferences = preferences.get();
        s.permissions = permissions.get();
        s.urlOpener = &urls;
        s.shortcuts = shortcuts.get();
        s.context = context.get();
        s.hotkeys = hotkeys.get();
        s.registry = &registry;
        s.keyCapture = &keyCapture;
        s.globeKey = &globeKey;
        // Fixed to English, whatever the locale of the machine.
        s.interfaceLocale = [] { return QLocale(QLocale::English); };
        return s;
    }

    TempHome home;
    Defaults defaults{QString()};
    LocalModels::Setup setup;
    FakeMicrophoneAccess microphone;
    FakeAccessibilityTrust trust;
    FakeSettingsPanes panes;
    FakeSleepInhibitor sleep;
    FakeUrlOpener urls;
    FakeNotes notes;
    FakeGlobalShortcutRegistry registry;
    FakeKeyEventTaps taps;
    FakeSecureInput secureInput;
    FakeKeyCapture keyCapture;
    // Members are initialised in the order they are declared, so taps and panes have to stay above
    // this one.
    GlobeKeySetting globeKey{taps, panes, {}};
    // Destruction runs in reverse order: attention goes first, then hotkeys, and the fakes and
    // defaults they refer to go last. Keep these pointers below the fakes, and each service below
    // those it uses.
    std::unique_ptr<LocalModels> models;
    std::unique_ptr<SpeechPreferences> preferences;
    std::unique_ptr<SpeechPermissions> permissions;
    std::unique_ptr<AppNavigation> navigation;
    std::unique_ptr<SpeechShortcuts> shortcuts;
    std::unique_ptr<DictationContext> context;
    std::unique_ptr<DictationHotkeys> hotkeys;
    std::unique_ptr<SettingsAttention> attention;
};

// The box of what a widget paints itself, its children left out, in its own coordinates.
inline QRect paintedBounds(QWidget *widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which could count as painted.
    image.fill(Qt::transparent);
    // Empty flags drop the defaults, DrawWindowBackground and DrawChildren, so only the widget's
    // own painting reaches the image.
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // Starts null, and uniting a null rectangle with another gives the other. A widget that paints
    // nothing therefore returns a null rectangle. Pixels at (2, 3) and (5, 4) give x 2, y 3, width
    // 4, height 2.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any alpha above zero counts, so faint antialiased edges widen the box.
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace velmora::test
