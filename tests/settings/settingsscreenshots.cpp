// Not a test: renders every Settings pane at its full height in English and Japanese, at the
// standard and the largest text size, light and dark; the shortcut recorder recording and after
// a refusal; and the Models pane in each of its states, as PNG files for a person to look at.
//   settings_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "settings/dictationsettings.h"
#include "settings/dictationshortcutrows.h"
#include "settings/generalsettings.h"
#include "settings/modelsettings.h"
#include "settings/permissionsettings.h"
#include "settings/settingsmenu.h"
#include "settings/settingstextfield.h"
#include "settings/shortcutrecorder.h"
#include "settings/shortcutsettings.h"
#include "settingsfixture.h"
#include "ui/environment.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEnterEvent>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

// Lets layouts and fades finish.
void settle() {
    // A nested event loop keeps timers, posted layout requests and repaints running for 400 ms; a
    // plain sleep of that length would leave them all waiting.
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
}

// One combination of language, text size and color scheme. name() joins the three into a file name
// suffix, language first and light or dark last, so that pictures of the same pane in different
// looks don't overwrite one another.
struct Look {
    QString language;
    TextSize size;
    ColorScheme scheme;
    QString name() const {
        return language + QLatin1Char('-') + toString(size) + QLatin1Char('-') +
               (scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
};

// The pane as the Settings page shows it: at most 640 wide with the page's margins.
class Frame : public QWidget {
public:
    // The pane is made inside the frame, as the Settings page makes its panes.
    Frame(const Look &look, const std::function<QWidget *(QWidget *)> &make) {
        // Both settings go on the frame before the pane is made, so the pane's constructor already
        // finds them on its parent.
        Environment::applyAppearance(this, look.scheme);
        Environment::setTextSize(this, look.size);
        setAutoFillBackground(true);
        auto *column = new QVBoxLayout(this);
        // In a frame 720 wide, the side margins of 40 each leave 640 for the pane. The top and
        // bottom margins add up to the 72 that save() counts on, so the two places must change
        // together.
        column->setContentsMargins(40, 32, 40, 40);
        m_pane = make(this);
        column->addWidget(m_pane);
        // The stretch takes the spare height when the pane is shorter than the frame, which keeps
        // the pane at the top instead of pulling it apart.
        column->addStretch(1);
    }
    // shown acts on the pane once it is on screen (Tab, a pointer over a control).
    void save(const QString &path, const std::function<void(QWidget *)> &shown = {}) {
        // The first pass uses a provisional height: the pane has to be shown and laid out once
        // before its height for a width can be relied on.
        resize(720, 400);
        show();
        settle();
        // The final height is the pane's height at 640 plus the 72 of the margins, but at least
        // 400. A pane 900 high gives 972; one 200 high would give 272 and so gets 400.
        resize(720, std::max(400, 72 + m_pane->heightForWidth(640)));
        settle();
        if (shown) {
            // Focus needs an active window: without one QApplication::focusWidget() is null, and
            // the callbacks that press Tab send their keys to that widget.
            activateWindow();
            shown(m_pane);
            settle();
        }
        // grab() paints the frame with its children into a pixmap, so window borders and other
        // windows stay out of the picture.
        grab().save(path);
        std::printf("%s\n", qPrintable(path));
    }

private:
    // A child of the frame, deleted together with it.
    QWidget *m_pane;
};

// Starts from the fixture's services and replaces the language entries to suit the look. The
// lambdas hold the flag by value, so the result can be used after the look is gone.
SettingsServices servicesFor(SettingsFixture &f, const Look &look) {
    SettingsServices services = f.services();
    const bool japanese = look.language == QLatin1String("ja");
    services.interfaceLocale = [japanese] { return QLocale(japanese ? QLocale::Japanese : QLocale::English); };
    services.languagePreference = [japanese] { return japanese ? QStringLiteral("ja") : QString(); };
    // Ignores the choice, so the interface language of a picture comes from the look alone.
    services.setLanguagePreference = [](const QString &) {};
    // The built-in speech engine, which hears English only.
    services.heardLanguages = [] { return QStringList{QStringLiteral("en")}; };
    return services;
}

// Takes one picture. The order is fixed: make builds the pane inside the frame, prepare changes it
// before it is shown and measured, and shown acts on it once it is on screen. The file is named
// after the picture and then the look, as in general-en-...-light.png.
void savePane(const QString &out, const QString &name, const Look &look, SettingsFixture &f,
              const std::function<QWidget *(const SettingsServices &, QWidget *)> &make,
              const std::function<void(QWidget *)> &prepare = {}, const std::function<void(QWidget *)> &shown = {}) {
    // Declared before the frame and so destroyed after it: the pane never outlives the services it
    // was made with.
    const SettingsServices services = servicesFor(f, look);
    QWidget *pane = nullptr;
    // The frame's constructor calls this lambda at once, so pane is set by the time prepare runs.
    Frame frame(look, [&](QWidget *parent) { return pane = make(services, parent); });
    if (prepare)
        prepare(pane);
    frame.save(out + QLatin1Char('/') + name + QLatin1Char('-') + look.name() + QStringLiteral(".png"), shown);
}

// Fills the cleanup section as a user who wrote about their work and added terms would.
void fillContext(SettingsFixture &f) {
    f.context->setField(DictationField::Other);
    f.context->setFieldName(QStringLiteral("Architecture"));
    f.context->setAbout(QStringLiteral("I design public libraries and write site reports for the city council."));
    f.context->setVocabulary({QStringLiteral("Velmora"), QStringLiteral("BIM"), QStringLiteral("Revit"),
                              QStringLiteral("Okabe Studio"), QStringLiteral("cross-laminated timber"),
                              QStringLiteral("建築確認")});
}

// A model file and its manifest entry.
ModelManifest manifest(const QString &folder, const QString &file, const QByteArray &bytes, const QString &host,
                       bool onDisk) {
    // The file is written only on request, but the entry gives the size and SHA-256 of the same
    // bytes either way, so a file that is on disk matches its entry.
    if (onDisk)
        writeFile(folder + QLatin1Char('/') + file, bytes);
    // The file name is appended directly, so host must end in a slash.
    return ModelManifest{QUrl(host + file), file, bytes.size(),
                         QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
}

} // namespace

// Takes 104 pictures: five panes in eight looks make 40, and sixteen special pictures (seven of
// single controls and settings, nine of model states) in two languages and two sizes, light only,
// make 64.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("settings-screenshots");
    // Creates missing parent folders as well and accepts a folder that already exists.
    QDir().mkpath(out);
    // Nothing answers the downloads it starts: a download stays at its start.
    QTcpServer silent;
    // No port is given, so the system picks a free one; the model states read it back with
    // serverPort().
    silent.listen(QHostAddress::LocalHost);
    // Accepted connections are taken off the server's queue and never answered. They remain
    // children of the server, which deletes them when main ends.
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.append(silent.nextPendingConnection()); });

    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ja")}) {
        // Lives for one pass of the language loop: null for English, and made before the first
        // pane of the Japanese pass, because panes may fetch their texts while they are being
        // built.
        std::unique_ptr<JapaneseTranslators> japanese;
        if (language == QLatin1String("ja"))
            japanese = std::make_unique<JapaneseTranslators>();
        for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
            for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
                const Look look{language, size, scheme};
                // One fixture serves the five panes of a look; the next look starts with a new
                // one, so no change carries over.
                SettingsFixture f;
                fillContext(f);
                savePane(out, QStringLiteral("general"), look, f,
                         [](const SettingsServices &s, QWidget *parent) { return new GeneralSettings(s, parent); });
                savePane(out, QStringLiteral("dictation"), look, f,
                         [](const SettingsServices &s, QWidget *parent) { return new DictationSettings(s, parent); });
                savePane(out, QStringLiteral("shortcuts"), look, f,
                         [](const SettingsServices &s, QWidget *parent) { return new ShortcutSettings(s, parent); });
                savePane(out, QStringLiteral("models"), look, f,
                         [](const SettingsServices &s, QWidget *parent) { return new ModelSettings(s, parent); });
                savePane(out, QStringLiteral("permissions"), look, f,
                         [](const SettingsServices &s, QWidget *parent) { return new PermissionSettings(s, parent); });
            }
            const Look light{language, size, ColorScheme::Light};
            {
                // The keyboard focus: two Tabs into the Models pane; the pointer over the
                // language menu and the focus on the appearance control in General.
                SettingsFixture f;
                // Returns a callback that presses Tab the given number of times. The focus is
                // first put on the frame itself, so counting starts from the same place in each
                // picture.
                const auto tab = [](int times) {
                    return [times](QWidget *pane) {
                        pane->window()->setFocus(Qt::OtherFocusReason);
                        // The focused widget is looked up again for each press, because the Tab
                        // before it has moved the focus: with two presses, the second goes to the
                        // control that the first one reached.
                        for (int i = 0; i < times; ++i)
                            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    };
                };
                savePane(
                    out, QStringLiteral("models-tab1"), light, f,
                    [](const SettingsServices &s, QWidget *parent) { return new ModelSettings(s, parent); }, {},
                    tab(1));
                savePane(
                    out, QStringLiteral("models-tab2"), light, f,
                    [](const SettingsServices &s, QWidget *parent) { return new ModelSettings(s, parent); }, {},
                    tab(2));
                savePane(
                    out, QStringLiteral("general-hover-focus"), light, f,
                    [](const SettingsServices &s, QWidget *parent) { return new GeneralSettings(s, parent); }, {},
                    [](QWidget *pane) {
                        auto *general = static_cast<GeneralSettings *>(pane);
                        QWidget *menu = general->languageMenu();
                        // The hover is made by sending the enter event by hand, so it doesn't
                        // depend on where the real pointer is. The three points are the position
                        // in the widget, in the window and on the screen.
                        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(menu->mapToGlobal(QPoint(2, 2))));
                        QApplication::sendEvent(menu, &enter);
                        // The Tab reason matters, since a widget can tell keyboard focus from a
                        // click by it when it decides how to draw itself.
                        general->nicknameField()->setFocus(Qt::TabFocusReason);
                    });
            }
            {
                // The dictionary full, cleanup off.
                SettingsFixture f;
                fillContext(f);
                QStringList terms;
                // Makes term 1 to term 100.
                for (int i = 0; i < 100; ++i)
                    terms.append(QStringLiteral("term %1").arg(i + 1));
                f.context->setVocabulary(terms);
                f.preferences->setCleanupEnabled(false);
                savePane(out, QStringLiteral("dictation-full-off"), light, f,
                         [](const SettingsServices &s, QWidget *parent) { return new DictationSettings(s, parent); });
            }
            {
                SettingsFixture f;
                using Row = DictationShortcutRows::Row;
                savePane(
                    out, QStringLiteral("recorder-recording"), light, f,
                    [](const SettingsServices &s, QWidget *parent) { return new ShortcutSettings(s, parent); },
                    [](QWidget *pane) {
                        // Recording starts before the frame is shown, so save() measures the pane
                        // with the recorder already in that state.
                        static_cast<ShortcutSettings *>(pane)->rows()->recorder(Row::Toggle)->button()->begin();
                    });
                savePane(
                    out, QStringLiteral("recorder-refused"), light, f,
                    [](const SettingsServices &s, QWidget *parent) { return new ShortcutSettings(s, parent); },
                    [](QWidget *pane) {
                        auto *rows = static_cast<ShortcutSettings *>(pane)->rows();
                        // Recording is begun and ended without a key press; the chord is then
                        // handed to commit() directly, which leaves the row showing its answer to
                        // that chord.
                        rows->recorder(Row::Toggle)->button()->begin();
                        rows->recorder(Row::Toggle)->button()->endRecording();
                        rows->commit(Row::Toggle, KeyChord{0x28, KeyChord::kShift});
                    });
                // The cancel shortcut changes only now because the three pictures share one
                // fixture; done earlier, it would show in the two recorder pictures too.
                f.shortcuts->setCancelUsesEscape(false);
                f.shortcuts->setCancelChord(KeyChord{0x23, KeyChord::kCommand | KeyChord::kOption});
                savePane(out, QStringLiteral("shortcuts-changed"), light, f,
                         [](const SettingsServices &s, QWidget *parent) { return new ShortcutSettings(s, parent); });
            }
            // The model states.
            const QString host = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
            // Describes one picture of the Models pane: which files exist beforehand, the memory
            // figure given to the fixture, whether a download is started, and from which address.
            struct State {
                const char *name;
                bool speechOnDisk;
                bool textOnDisk;
                quint64 memory;
                bool download;
                QString host;
                // The speech engine's own model from a system package: none, present, missing, or
                // present but refused by the engine.
                enum {
                    // The default, used by the rows that leave this value out: no system model is
                    // set up.
                    Downloaded,
                    SystemPresent,
                    SystemMissing,
                    // On disk this equals SystemPresent; the difference is the load failure
                    // reported once the models are set up.
                    SystemDamaged,
                    // Like SystemMissing it writes no file; only the last flag of SystemModel
                    // differs.
                    FolderMissing
                } speechModel = Downloaded;
            };
            // In models-failed the speech file is already there, so the text model is the one left
            // to fetch, from an address where the connection is expected to fail. The downloading
            // row uses the silent server instead, so its download neither ends nor fails while the
            // picture is taken.
            const State states[] = {
                {"models-none", false, false, 32, false, host},
                {"models-downloading", false, false, 32, true, host},
                {"models-failed", true, false, 32, true, QStringLiteral("http://127.0.0.1:9/")},
                {"models-ready", true, true, 32, false, host},
                {"models-8gb", false, false, 8, false, host},
                {"models-system-ready", false, false, 32, false, host, State::SystemPresent},
                {"models-system-missing", false, true, 32, false, host, State::SystemMissing},
                {"models-system-damaged", false, true, 32, false, host, State::SystemDamaged},
                {"models-folder-missing", false, true, 32, false, host, State::FolderMissing},
            };
            for (const State &state : states) {
                SettingsFixture f(state.memory);
                // A copy, so the folders and manifests below can be changed for this state; the
                // folders lie in this fixture's own data home.
                LocalModels::Setup setup = f.setup;
                const QString speech = f.home.dataHome() + QStringLiteral("/Shots/Models/Speech");
                const QString text = f.home.dataHome() + QStringLiteral("/Shots/Models/Text");
                setup.speechFolder = speech;
                setup.textFolder = text;
                // A few kilobytes of one repeated letter are enough, as the manifest takes its
                // size and hash from these very bytes.
                setup.speechManifests = {manifest(speech, QStringLiteral("speech.bin"), QByteArray(4096, 's'),
                                                  state.host, state.speechOnDisk)};
                setup.textManifests = {
                    manifest(text, QStringLiteral("text.bin"), QByteArray(8192, 't'), state.host, state.textOnDisk)};
                if (state.speechModel != State::Downloaded) {
                    const QString folder = f.home.dataHome() + QStringLiteral("/Shots/pocketsphinx/en-us");
                    // The one file written is also the one file the system model lists. In the
                    // other two states nothing is written, so the folder doesn't exist.
                    if (state.speechModel == State::SystemPresent || state.speechModel == State::SystemDamaged)
                        writeFile(folder + QStringLiteral("/mdef"), "x");
                    // A folder named with -speechEngineModel that isn't there.
                    setup.speechSystemModel = SystemModel{folder,
                                                          {QStringLiteral("mdef")},
                                                          QStringLiteral("pocketsphinx-en-us"),
                                                          false,
                                                          state.speechModel == State::FolderMissing};
                }
                // Made after the files are in place, because it may look at the disk as soon as it
                // exists. It is also declared before the frame, so it outlives the pane that shows
                // it.
                LocalModels models(f.defaults, f.sleep, setup);
                // Waits until neither store is busy, so that the failure report or the download
                // below starts from a settled state.
                waitUntil([&] { return !models.speech().hasOperation() && !models.text().hasOperation(); });
                if (state.speechModel == State::SystemDamaged)
                    models.speech().reportLoadFailure();
                if (state.download) {
                    models.download();
                    // With speech on disk the text download has to fail before the picture is
                    // taken; otherwise it is enough that the speech download has begun.
                    waitUntil([&] {
                        return state.speechOnDisk
                                   ? models.text().state().kind == ModelStore::State::Kind::Failed
                                   : models.speech().state().kind == ModelStore::State::Kind::Downloading;
                    });
                }
                SettingsServices services = servicesFor(f, light);
                // Replaces the fixture's own models with the ones set up here; this must happen
                // before the pane is made from the services.
                services.models = &models;
                Frame frame(light, [&](QWidget *parent) { return new ModelSettings(services, parent); });
                frame.save(out + QLatin1Char('/') + QLatin1String(state.name) + QLatin1Char('-') + light.name() +
                           QStringLiteral(".png"));
                // A download held by the silent server wouldn't end by itself. It is cancelled and
                // waited for, so nothing is still running when the models and then the fixture are
                // destroyed.
                models.cancel();
                waitUntil([&] { return !models.speech().hasOperation() && !models.text().hasOperation(); });
            }
        }
    }
    return 0;
}
