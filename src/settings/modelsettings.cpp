/*
 * Shows the state of the speech and writing models and turns it into texts and buttons. refresh()
 * takes one Snapshot of LocalModels, and the static functions work out the status, the control and
 * the row texts from that copy, so they agree with one another. The buttons call LocalModels and
 * change nothing here themselves; the pane follows when the models or the preferences signal a
 * change. Showing the pane, or returning to the application while it is visible, also asks the
 * models to check their files.
 */
#include "settings/modelsettings.h"

#include "models/localmodels.h"
#include "platform/urlopener.h"
#include "settings/modelprogressbar.h"
#include "settings/settingsrow.h"
#include "settings/settingssection.h"
#include "settings/settingssegmented.h"
#include "speech/speechpreferences.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/styledlabel.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmora {

namespace {

using Kind = ModelStore::State::Kind;

// Translates with the "Models" table; being a class, it lets lupdate see which table.
struct ModelsTr {
    Q_DECLARE_TR_FUNCTIONS(Models)
};

bool isBusy(Kind kind) {
    return kind == Kind::Downloading || kind == Kind::Verifying;
}

// A failed or canceled download counts the same as a missing model; a model still being checked
// does not count.
bool needsDownload(Kind kind) {
    return kind == Kind::Failed || kind == Kind::Unavailable || kind == Kind::Canceled;
}

// A segment's index is an index into this array. The loop in refresh() counts to three, so its
// bound must change with the number of entries.
constexpr SpeechUnloadInterval kUnloadOrder[] = {SpeechUnloadInterval::FiveMinutes, SpeechUnloadInterval::ThirtyMinutes,
                                                 SpeechUnloadInterval::Never};

QString unloadTitle(SpeechUnloadInterval interval) {
    switch (interval) {
    case SpeechUnloadInterval::FiveMinutes: return ModelsTr::tr("5 minutes");
    case SpeechUnloadInterval::ThirtyMinutes: return ModelsTr::tr("30 minutes");
    case SpeechUnloadInterval::Never: return ModelsTr::tr("Never");
    }
    return {};
}

// Adding the items to the layout makes the box their parent, so they are deleted with it. The box
// has a fixed size policy; refresh() calls adjustSize() on it after changing what it shows.
QWidget *hbox(QWidget *parent, std::initializer_list<QWidget *> items) {
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (QWidget *item : items) {
        row->addWidget(item, 0, Qt::AlignVCenter);
    }
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

} // namespace

ModelSettings::Snapshot ModelSettings::Snapshot::of(const LocalModels &models, const QLocale &locale) {
    Snapshot s;
    s.speech = models.speech().state();
    s.text = models.text().state();
    s.verifying = models.isVerifying();
    s.percent = models.percentText(locale);
    s.progressTotal = models.downloadProgress().second;
    s.totalBytes = models.totalBytes();
    s.pendingBytes = models.pendingBytes();
    s.speechBytes = models.speech().totalBytes();
    s.textBytes = models.text().totalBytes();
    s.meetsMemory = models.meetsMemoryRequirement();
    s.memoryGigabytes = models.memoryGigabytes();
    s.failure = models.failureMessage();
    // This is kept apart from busy(), which looks at the states: downloadEnabled() uses it to hold
    // the button back while either store still has an operation.
    s.operationRunning = models.speech().hasOperation() || models.text().hasOperation();
    // The folder is filled in only when it was named explicitly, so an empty speechFolder beside a
    // set speechPackage means the package's own location. A plain file at the folder's path counts
    // as not existing, because isDir() is false for it.
    if (const auto &system = models.speech().systemModel()) {
        s.speechPackage = system->package;
        if (system->folderNamed) {
            s.speechFolder = QDir::toNativeSeparators(system->folder);
            s.speechFolderExists = QFileInfo(system->folder).isDir();
        }
    }
    // value(0) gives an empty name if the list of required files is empty, where an index would be
    // out of range.
    if (const auto &file = models.text().systemModel())
        s.textFile = QDir(file->folder).filePath(file->requiredFiles.value(0));
    return s;
}

bool ModelSettings::Snapshot::busy() const {
    return isBusy(speech.kind) || isBusy(text.kind);
}

bool ModelSettings::Snapshot::allReady() const {
    return speech.kind == Kind::Ready && text.kind == Kind::Ready;
}

// Each half holds when the model is supplied from outside or needs no download. A missing speech
// package with a ready writing model offers nothing, but the same package with a writing model to
// download and no file named still offers the download.
bool ModelSettings::Snapshot::nothingToOffer() const {
    // A model that is not downloaded is never offered, present or not.
    return (speechPackage || !needsDownload(speech.kind)) && (textFile || !needsDownload(text.kind));
}

// The first matching case wins, so the order is the priority. Readiness is tested before memory,
// for example, so a computer with too little memory but both models ready still reads "All models
// downloaded". Some results contain a line break, which refresh() splits on.
QString ModelSettings::statusText(const Snapshot &s) {
    if (s.busy() && s.verifying)
        return ModelsTr::tr("Checking download…");
    // The two-argument arg() fills both placeholders in one pass, so the percent sign in the first
    // text can't be taken for a marker.
    if (s.busy())
        return ModelsTr::tr("Downloading, %1 of %2",
                            "Model download progress; placeholders are a percentage and the download size")
            .arg(s.percent, LocalModels::formatFileSize(s.progressTotal));
    if (s.allReady())
        return ModelsTr::tr("All models downloaded");
    // No-break spaces: a size never ends one line and puts its unit on the next.
    if (!s.meetsMemory)
        return ModelsTr::tr(
                   "Velmora needs a computer with at least 16\u00a0GB of memory. This one has %1\u00a0GB.",
                   "Models can't be downloaded on a computer with too little memory; placeholder is its memory in GB")
            .arg(s.memoryGigabytes);
    if (s.failure)
        return *s.failure;
    if (s.speech.kind == Kind::Checking || s.text.kind == Kind::Checking)
        return ModelsTr::tr("Checking models…");
    if (s.speech.kind == Kind::Canceled || s.text.kind == Kind::Canceled)
        return ModelsTr::tr("Download canceled");
    // With bytes still pending, the missing file is left to the writing row and the status gives
    // the download size instead.
    if (s.textFile && s.text.kind != Kind::Ready && s.pendingBytes == 0)
        return ModelsTr::tr("The writing model file can't be found: %1",
                            "The model file the user named is missing; placeholder is its path")
            .arg(QDir::toNativeSeparators(*s.textFile));
    if (s.speechPackage && s.pendingBytes == 0)
        return systemSpeechText(s);
    return ModelsTr::tr("%1 to download", "Before downloading models; placeholder is the total size")
        .arg(LocalModels::formatFileSize(s.pendingBytes));
}

// Busy comes first, so one ready model beside one that is downloading still shows progress.
// Nothing must be tested before Download, which takes whatever is left.
ModelSettings::Control ModelSettings::statusControl(const Snapshot &s) {
    if (s.busy())
        return Control::Progress;
    if (s.allReady())
        return Control::AllReady;
    if (s.nothingToOffer())
        return Control::Nothing;
    return Control::Download;
}

QString ModelSettings::downloadLabel(const Snapshot &s) {
    return s.failure ? ModelsTr::tr("Retry") : ModelsTr::tr("Download All");
}

// This disables the button without hiding it: with too little memory it stays visible next to the
// status that gives the reason.
bool ModelSettings::downloadEnabled(const Snapshot &s) {
    return !s.operationRunning && s.meetsMemory;
}

// The note marks the one model that is missing. If speech is unavailable and writing is ready, it
// appears on the speech row; if both are unavailable, it appears on neither, and the status row
// speaks for them together.
bool ModelSettings::showsNotDownloaded(const ModelStore::State &store, const ModelStore::State &other) {
    return needsDownload(store.kind) && other.kind == Kind::Ready;
}

QString ModelSettings::systemSpeechText(const Snapshot &s) {
    const QString package = s.speechPackage.value_or(QString());
    if (s.speech.kind == Kind::Ready)
        return ModelsTr::tr("US English, from the system's %1 package",
                            "Where the speech model comes from; placeholder is a Debian package name")
            .arg(package);
    // A folder the user named: the package has nothing to do with it.
    if (s.speechFolder && !s.speechFolderExists)
        return ModelsTr::tr("The speech model folder doesn't exist: %1",
                            "The speech model folder named at launch is missing; placeholder is its path")
            .arg(*s.speechFolder);
    if (s.speechFolder)
        return ModelsTr::tr("The speech model folder lacks the model's files: %1",
                            "The speech model folder named at launch holds no complete model; placeholder is its path")
            .arg(*s.speechFolder);
    // arg() replaces both occurrences of %1. The line break must stay in translations too, since
    // refresh() uses it to move the command into the row's detail.
    return ModelsTr::tr("Not installed. Install the %1 package:\nsudo apt install %1",
                        "The speech model's package is missing; placeholder is a Debian package name; the command has "
                        "a line of its own so that it is never broken")
        .arg(package);
}

// Only the file's name is used here; statusText() gives the full path. Every state other than
// Ready and Failed ends in the "not found" text, so refresh() hides the label while the model is
// being checked.
QString ModelSettings::textFileText(const Snapshot &s) {
    const QString name = QFileInfo(s.textFile.value_or(QString())).fileName();
    if (s.text.kind == Kind::Ready)
        return ModelsTr::tr("Your own file (%1)", "Writing model row for a model file the user named; placeholder is "
                                                  "the file's name")
            .arg(name);
    if (s.text.kind == Kind::Failed)
        return ModelsTr::tr("Can't be loaded (%1)", "Writing model row when the server could not load the model file "
                                                    "the user named; placeholder is the file's name")
            .arg(name);
    return ModelsTr::tr("File not found (%1)",
                        "Writing model row when the model file the user named is missing; placeholder is its name")
        .arg(name);
}

ModelSettings::ModelSettings(const SettingsServices &services, QWidget *parent)
    : QWidget(parent), m_services(services) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(32);

    m_statusSection = new SettingsSection(std::nullopt, nullptr, this);
    m_progress = new ModelProgressBar(*services.models, services.interfaceLocale);
    m_cancel = new Button(QString(), QString(), SmallButtonStyle{});
    m_totalSize = new StyledLabel(Typography::Meta);
    m_openFolder = new Button(QString(), QString(), SmallButtonStyle{});
    m_download = new Button(QString(), QString(), PrimaryButtonStyle{});
    // The five controls share one box as the row's control, and refresh() shows those that fit the
    // current state.
    m_statusRow =
        new SettingsRow(QString(), hbox(nullptr, {m_progress, m_cancel, m_totalSize, m_openFolder, m_download}),
                        {false, true}, m_statusSection);
    m_statusSection->addRow(m_statusRow);
    // storeStatus() sets the two label members through its reference parameters, so they are ready
    // for refresh() to fill.
    m_speechRow =
        new SettingsRow(QString(), storeStatus(m_speechNotDownloaded, m_speechSize), {false, true}, m_statusSection);
    m_statusSection->addRow(m_speechRow);
    m_textRow =
        new SettingsRow(QString(), storeStatus(m_textNotDownloaded, m_textSize), {false, true}, m_statusSection);
    m_statusSection->addRow(m_textRow);
    column->addWidget(m_statusSection);

    m_memorySection = new SettingsSection(QString(), nullptr, this);
    m_unload = new SettingsSegmented(QString());
    m_unloadRow = new SettingsRow(QString(), m_unload, {false, true}, m_memorySection);
    m_memorySection->addRow(m_unloadRow);
    column->addWidget(m_memorySection);

    // The status control fades in when a download starts or ends (the footer opens or closes with it).
    m_busyAnimation = new QVariantAnimation(this);
    m_busyAnimation->setStartValue(0.0);
    m_busyAnimation->setEndValue(1.0);
    // The effect exists only during a fade. At full opacity it is removed, which deletes it, and
    // the control paints directly again; the next fade finds none and creates a new one.
    connect(m_busyAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        QWidget *control = m_statusRow->control();
        const qreal opacity = value.toReal();
        if (opacity >= 1.0) {
            control->setGraphicsEffect(nullptr);
            return;
        }
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(control->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(control);
            control->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    });

    LocalModels *models = services.models;
    SpeechPreferences *preferences = services.preferences;
    connect(m_download, &QAbstractButton::clicked, models, &LocalModels::download);
    connect(m_cancel, &QAbstractButton::clicked, models, &LocalModels::cancel);
    connect(m_openFolder, &QAbstractButton::clicked, this, &ModelSettings::openModelsFolder);
    connect(m_unload, &SettingsSegmented::activated, preferences,
            [preferences](int index) { preferences->setUnloadInterval(kUnloadOrder[index]); });
    connect(models, &LocalModels::changed, this, &ModelSettings::refresh);
    connect(preferences, &SpeechPreferences::unloadIntervalChanged, this, &ModelSettings::refresh);
    // Files removed or replaced behind the program's back are noticed when the user comes back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this, models](Qt::ApplicationState state) {
        // A hidden pane skips the check, because showEvent() makes it when the pane is next shown.
        if (state == Qt::ApplicationActive && isVisible())
            models->check();
    });
    // This comes last because refresh() uses every widget built above. It also records the first
    // busy state, against which later calls detect a change.
    refresh();
}

// The parameters are references to pointers, so the caller's members receive the new labels; the
// returned box becomes their parent.
QWidget *ModelSettings::storeStatus(StyledLabel *&notDownloaded, StyledLabel *&size) {
    notDownloaded = new StyledLabel(Typography::Body);
    notDownloaded->setColor(ColorName::TextSecondary);
    size = new StyledLabel(Typography::Meta);
    return hbox(nullptr, {notDownloaded, size});
}

// This is the parent of the speech model's folder: /data/models/speech gives /data/models. The
// path is worked out from the text alone, so the speech folder need not exist.
QString ModelSettings::modelsFolder() const {
    return QFileInfo(m_services.models->speech().folder()).absolutePath();
}

// Without a URL opener in the services, the click does nothing.
void ModelSettings::openModelsFolder() {
    if (m_services.urlOpener)
        m_services.urlOpener->openUrl(QUrl::fromLocalFile(modelsFolder()));
}

// Sets every text and visibility again from the snapshot, so it doesn't depend on what was shown
// before and also serves as the retranslation. The interfaceLocale function must be set.
void ModelSettings::refresh() {
    const Snapshot s = Snapshot::of(*m_services.models, m_services.interfaceLocale());
    // m_busy has no value on the first call, so a pane opened during a download shows its footer
    // without animation. Later calls animate on a change from idle to busy or back, but not on
    // progress reports, where it stays busy.
    const bool busyChanged = m_busy && *m_busy != s.busy();
    m_busy = s.busy();
    m_statusSection->setFooter(
        s.busy() ? std::optional(ModelsTr::tr("Downloads continue in the background while you use the app."))
                 : std::nullopt,
        busyChanged);
    if (busyChanged)
        startReducibleAnimation(m_busyAnimation, Animation::quick(), this);
    // A status with a command after it (how to install or reinstall the speech model's package)
    // shows the command as the row's detail, a line of its own that the row makes room for.
    const QString status = statusText(s);
    // For "Install the X package:" followed by a break and "sudo apt install X", the first part
    // becomes the label and the command the detail; the + 1 drops the break itself. A status
    // without a break clears the detail.
    const qsizetype lineBreak = status.indexOf(u'\n');
    m_statusRow->setLabel(lineBreak < 0 ? status : status.left(lineBreak));
    m_statusRow->setDetail(lineBreak < 0 ? std::nullopt : std::optional(status.mid(lineBreak + 1)));
    const Control control = statusControl(s);
    m_progress->setVisible(control == Control::Progress);
    m_cancel->setVisible(control == Control::Progress);
    m_cancel->setText(ModelsTr::tr("Cancel"));
    m_totalSize->setVisible(control == Control::AllReady);
    m_totalSize->setText(LocalModels::formatFileSize(s.totalBytes));
    m_openFolder->setVisible(control == Control::AllReady);
    m_openFolder->setText(ModelsTr::tr("Open in File Manager"));
    m_download->setVisible(control == Control::Download);
    m_download->setText(downloadLabel(s));
    m_download->setEnabled(downloadEnabled(s));
    // With nothing to offer the box is hidden as well as its contents.
    m_statusRow->control()->setVisible(control != Control::Nothing);
    // The size is taken after the texts and visibility are set, so that the box fits the controls
    // now showing.
    m_statusRow->control()->adjustSize();

    m_speechRow->setLabel(ModelsTr::tr("Speech recognition", "Model that turns speech into text"));
    m_speechRow->setInfo(
        ModelsTr::tr("Turns your voice into text for Dictation, Voice Compose, and the quick note on Home."));
    m_textRow->setLabel(ModelsTr::tr("Writing", "Model that writes and rewrites text"));
    m_textRow->setInfo(ModelsTr::tr("Powers Translate, Summarize, Proofread, Voice Compose, and dictation cleanup."));
    const QString notDownloaded = ModelsTr::tr("Not downloaded", "Model status");
    if (s.speechPackage) {
        // Installed by the system, never downloaded: where it comes from instead of a size.
        m_speechRow->setInfo(ModelsTr::tr("Turns your voice into text for Dictation, Voice Compose, and the quick "
                                          "note on Home. The speech engine on this computer hears US English only."));
        // The order matters: a failure in a named folder must be caught before the general
        // failure, which blames the package. The two last cases cover the remaining states,
        // including Checking, where the text is not shown.
        if (s.speech.kind == Kind::Ready)
            m_speechNotDownloaded->setText(systemSpeechText(s));
        else if (s.speech.kind == Kind::Failed && s.speechFolder)
            m_speechNotDownloaded->setText(ModelsTr::tr("Can't be loaded (%1)",
                                                        "Speech model row when the engine can't load the model in the "
                                                        "folder named at launch; placeholder is the folder's name")
                                               .arg(QFileInfo(*s.speechFolder).fileName()));
        else if (s.speech.kind == Kind::Failed)
            m_speechNotDownloaded->setText(
                ModelsTr::tr("Damaged, can't be loaded (%1 package)",
                             "Speech model row when its package's files can't be loaded; placeholder is a Debian "
                             "package name")
                    .arg(*s.speechPackage));
        else if (s.speechFolder)
            m_speechNotDownloaded->setText(
                ModelsTr::tr("Not found (%1)",
                             "Speech model row when the folder named at launch holds no model; placeholder is the "
                             "folder's name")
                    .arg(QFileInfo(*s.speechFolder).fileName()));
        else
            m_speechNotDownloaded->setText(
                ModelsTr::tr("Not installed (%1 package)",
                             "Speech model row when its package is missing; placeholder is a Debian package name")
                    .arg(*s.speechPackage));
        // While checking, the text chosen above would say the model is missing before that is
        // known, so the label stays hidden.
        m_speechNotDownloaded->setVisible(s.speech.kind != Kind::Checking);
        m_speechSize->setVisible(false);
    } else {
        m_speechNotDownloaded->setText(notDownloaded);
        m_speechNotDownloaded->setVisible(showsNotDownloaded(s.speech, s.text));
        m_speechSize->setVisible(true);
    }
    // The size is set in either case, though the label is hidden for a model the system supplies.
    m_speechSize->setText(LocalModels::formatFileSize(s.speechBytes));
    if (s.textFile) {
        // Named by the user, never downloaded: which file instead of a size.
        m_textNotDownloaded->setText(textFileText(s));
        m_textNotDownloaded->setVisible(s.text.kind != Kind::Checking);
        m_textSize->setVisible(false);
    } else {
        m_textNotDownloaded->setText(notDownloaded);
        m_textNotDownloaded->setVisible(showsNotDownloaded(s.text, s.speech));
        m_textSize->setVisible(true);
    }
    m_textSize->setText(LocalModels::formatFileSize(s.textBytes));
    // Both boxes are resized after their labels have changed, for the same reason as the status
    // box.
    m_speechRow->control()->adjustSize();
    m_textRow->control()->adjustSize();

    m_memorySection->setTitle(ModelsTr::tr("Memory", "Settings section about model memory use"));
    const QString unloadLabel = ModelsTr::tr("Free up memory when idle");
    m_unloadRow->setLabel(unloadLabel);
    m_unloadRow->setInfo(
        ModelsTr::tr("Models stay in memory between uses so tools start quickly. To free it now, choose Free "
                     "Up Memory in the tray menu.",
                     "Tooltip of the idle memory setting"));
    m_unload->setLabel(unloadLabel);
    QList<SettingsSegmented::Option> options;
    // The selection stays -1 if the stored interval is none of those offered.
    int selected = -1;
    for (int i = 0; i < 3; ++i) {
        options.append({unloadTitle(kUnloadOrder[i]), std::nullopt});
        if (kUnloadOrder[i] == m_services.preferences->unloadInterval())
            selected = i;
    }
    m_unload->setSelectedIndex(selected);
    m_unload->setOptions(options);
}

void ModelSettings::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void ModelSettings::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A spontaneous show event comes from the window system, such as when a minimized window is
    // restored, and is not checked here; one sent by the program, as when the pane is opened, is.
    if (!event->spontaneous())
        m_services.models->check();
}

} // namespace velmora
