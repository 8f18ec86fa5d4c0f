/*
 * Tests the models pane at two levels. The status text, control and button label are worked out by
 * static functions from a snapshot, so tables of made-up snapshots check them without a store or a
 * window. The pane tests then run real stores from the fixture, wait for their operations to end,
 * and read the rows, buttons and footer. Where a test needs another model setup, it changes the
 * setup, replaces the models, and only then asks for the services. Two local servers' worth of
 * patience is not needed: the one test that must stay busy listens on a port and never answers.
 */
#include "settings/modelsettings.h"

#include "models/modelssettings.h"
#include "settings/modelprogressbar.h"
#include "settings/settingsrow.h"
#include "settings/settingssection.h"
#include "settings/settingssegmented.h"
#include "settingsfixture.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/textlayout.h"
#include "ui/typography.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;
using namespace velmora::test;

namespace {

using Kind = ModelStore::State::Kind;
using Control = ModelSettings::Control;

// The three sizes differ on purpose, so an expected text shows which was used: 3 GB while
// downloading, 2 GB for what is still to download. A Kind converts to a State, so cases can pass
// either.
ModelSettings::Snapshot snapshot(ModelStore::State speech, ModelStore::State text) {
    ModelSettings::Snapshot s;
    s.speech = speech;
    s.text = text;
    s.percent = QStringLiteral("40%");
    s.progressTotal = 3'000'000'000;
    s.totalBytes = 5'000'000'000;
    s.pendingBytes = 2'000'000'000;
    s.meetsMemory = true;
    s.memoryGigabytes = 32;
    return s;
}

// The button and enabled fields are read only when the control is Download; in other cases their
// values have no effect.
struct StatusCase {
    const char *name;
    ModelSettings::Snapshot snapshot;
    QString text;
    Control control;
    QString button;
    bool enabled;
};

// Works on its own copy, so a case can change a few fields inside the table and leave the base
// values alone.
ModelSettings::Snapshot with(ModelSettings::Snapshot s, const std::function<void(ModelSettings::Snapshot &)> &change) {
    change(s);
    return s;
}

} // namespace

// Several conditions can hold in one snapshot, and the cases fix which of them wins. Too little
// memory hides a failure's text, yet the button still says Retry, disabled. With all models ready,
// too little memory is no longer mentioned.
TEST(ModelSettingsStatus, FirstCaseThatHoldsGivesTextAndControl) {
    const auto failed = ModelStore::State::failed(ModelFailure::Checksum);
    const QString damaged = QStringLiteral("The download was damaged.");
    const QList<StatusCase> cases = {
        {"fresh install", snapshot(Kind::Unavailable, Kind::Unavailable),
         QStringLiteral("%1 to download").arg(LocalModels::formatFileSize(2'000'000'000)), Control::Download,
         "Download All", true},
        {"downloading", snapshot(Kind::Downloading, Kind::Ready),
         QStringLiteral("Downloading, 40% of %1").arg(LocalModels::formatFileSize(3'000'000'000)), Control::Progress,
         "", true},
        {"verifying only", with(snapshot(Kind::Verifying, Kind::Ready), [](auto &s) { s.verifying = true; }),
         "Checking download…", Control::Progress, "", true},
        {"all ready", snapshot(Kind::Ready, Kind::Ready), "All models downloaded", Control::AllReady, "", true},
        {"all ready on a small machine",
         with(snapshot(Kind::Ready, Kind::Ready), [](auto &s) { s.meetsMemory = false; }), "All models downloaded",
         Control::AllReady, "", false},
        {"8 GB machine",
         with(snapshot(Kind::Unavailable, Kind::Unavailable),
              [](auto &s) {
                  s.meetsMemory = false;
                  s.memoryGigabytes = 8;
              }),
         "Velmora needs a computer with at least 16\u00a0GB of memory. This one has 8\u00a0GB.", Control::Download,
         "Download All", false},
        {"memory comes before a failure",
         with(snapshot(failed, Kind::Ready),
              [&](auto &s) {
                  s.meetsMemory = false;
                  s.memoryGigabytes = 8;
                  s.failure = damaged;
              }),
         "Velmora needs a computer with at least 16\u00a0GB of memory. This one has 8\u00a0GB.", Control::Download,
         "Retry", false},
        {"failure", with(snapshot(Kind::Ready, failed), [&](auto &s) { s.failure = damaged; }), damaged,
         Control::Download, "Retry", true},
        {"checking and unavailable",
         with(snapshot(Kind::Checking, Kind::Unavailable), [](auto &s) { s.operationRunning = true; }),
         "Checking models…", Control::Download, "Download All", false},
        {"checking and ready", snapshot(Kind::Checking, Kind::Ready), "Checking models…", Control::Nothing, "", true},
        {"canceled", snapshot(Kind::Canceled, Kind::Ready), "Download canceled", Control::Download, "Download All",
         true},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModelSettings::statusText(c.snapshot), c.text);
        EXPECT_EQ(ModelSettings::statusControl(c.snapshot), c.control);
        // The label and the enabled state have a meaning only where a download button is shown.
        if (c.control == Control::Download) {
            EXPECT_EQ(ModelSettings::downloadLabel(c.snapshot), c.button);
            EXPECT_EQ(ModelSettings::downloadEnabled(c.snapshot), c.enabled);
        }
    }
}

TEST(ModelSettingsStatus, NotDownloadedOnlyBesideAReadyStore) {
    // The first state is the store asked about and the second its partner. Missing, failed and
    // canceled count as not downloaded, but only while the partner is ready; a store still being
    // checked does not count.
    const QList<std::tuple<ModelStore::State, ModelStore::State, bool>> cases = {
        {Kind::Unavailable, Kind::Ready, true},
        {ModelStore::State::failed(ModelFailure::Network), Kind::Ready, true},
        {Kind::Canceled, Kind::Ready, true},
        {Kind::Unavailable, Kind::Unavailable, false},
        {Kind::Unavailable, Kind::Downloading, false},
        {Kind::Ready, Kind::Ready, false},
        {Kind::Checking, Kind::Ready, false},
    };
    for (const auto &[store, other, shows] : cases)
        EXPECT_EQ(ModelSettings::showsNotDownloaded(store, other), shows) << store.toString().toStdString();
}

TEST(ModelProgressBarTest, FractionIsClampedAndWidthGrowsWithTextSize) {
    // A total of 0 gives 0 instead of a division by zero, and 150 of 100 stops at 1.
    EXPECT_EQ(ModelProgressBar::fraction(5, 0), 0.0);
    EXPECT_EQ(ModelProgressBar::fraction(50, 100), 0.5);
    EXPECT_EQ(ModelProgressBar::fraction(150, 100), 1.0);

    SettingsFixture f;
    QWidget root;
    auto *bar = new ModelProgressBar(
        *f.models, [] { return QLocale(QLocale::English); }, &root);
    const QList<std::pair<TextSize, int>> widths = {
        {TextSize::Standard, 140}, {TextSize::Large, 160}, {TextSize::Larger, 184}, {TextSize::Largest, 204}};
    for (const auto &[size, width] : widths) {
        Environment::setTextSize(&root, size);
        EXPECT_EQ(bar->sizeHint().width(), width);
    }
}

TEST(ModelSettingsPane, SpeechReadyTextMissingOffersTheTextStoreOnly) {
    SettingsFixture f;
    // The rest of the test leans on this starting state of the fixture: the speech model is there
    // and the text model is not.
    ASSERT_EQ(f.models->speech().state(), Kind::Ready);
    ASSERT_EQ(f.models->text().state(), Kind::Unavailable);
    ModelSettings pane(f.services());
    // The size is that of the text store alone, since the speech store has nothing left to fetch.
    EXPECT_EQ(pane.statusRow()->label(),
              QStringLiteral("%1 to download").arg(LocalModels::formatFileSize(2'000'000'000)));
    EXPECT_FALSE(pane.downloadButton()->isHidden());
    EXPECT_TRUE(pane.downloadButton()->isEnabled());
    EXPECT_EQ(pane.downloadButton()->text(), QStringLiteral("Download All"));
    EXPECT_FALSE(pane.statusSection()->footer());
    EXPECT_TRUE(ModelSettings::showsNotDownloaded(f.models->text().state(), f.models->speech().state()));
}

// The speech engine's own model, from a system package: the speech row says where it comes from,
// or how to install it; only the text models are offered for download, and with those ready a
// missing package is what the status says.
TEST(ModelSettingsPane, ASystemSpeechModelSaysWhereItComesFromOrHowToInstallIt) {
    const QString ready = QStringLiteral("US English, from the system's pocketsphinx-en-us package");
    const QString missing =
        QStringLiteral("Not installed. Install the pocketsphinx-en-us package:\nsudo apt install pocketsphinx-en-us");
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "present" : "missing");
        SettingsFixture f;
        const QString folder = f.home.path() + QStringLiteral("/pocketsphinx/en-us");
        // The folder counts as a model when it holds the listed files, here just mdef; its content
        // does not matter for this check.
        if (present)
            writeFile(folder + QStringLiteral("/mdef"), "x");
        f.setup.speechSystemModel = SystemModel{folder, {QStringLiteral("mdef")}, QStringLiteral("pocketsphinx-en-us")};
        // The attention object was built on the old models, so it goes first. The new models are
        // made from the changed setup, and attention is built on them last. Taking the services
        // before this would hand the pane the old objects.
        f.attention.reset();
        f.models = std::make_unique<LocalModels>(f.defaults, f.sleep, f.setup);
        f.attention = std::make_unique<SettingsAttention>(*f.models, *f.permissions);
        // Waits for the store's first check to end, so that the pane is built on a settled state.
        run(f.models->text().operationEnded());
        ModelSettings pane(f.services());
        QStringList speechTexts;
        // The pane is never shown, so isVisible would be false throughout. isHidden tells which
        // labels were hidden explicitly.
        for (const StyledLabel *label : pane.speechRow()->control()->findChildren<StyledLabel *>()) {
            if (!label->isHidden())
                speechTexts.append(label->text());
        }
        EXPECT_EQ(speechTexts,
                  QStringList{present ? ready : QStringLiteral("Not installed (pocketsphinx-en-us package)")});
        // Only the text model is there to download.
        EXPECT_EQ(pane.statusRow()->label(),
                  QStringLiteral("%1 to download").arg(LocalModels::formatFileSize(2'000'000'000)));
        EXPECT_FALSE(pane.downloadButton()->isHidden());
    }

    // With nothing left to download, the missing package becomes the status, and there is no
    // button because the app cannot install it.
    ModelSettings::Snapshot s = snapshot(Kind::Unavailable, Kind::Ready);
    s.speechPackage = QStringLiteral("pocketsphinx-en-us");
    s.pendingBytes = 0;
    EXPECT_EQ(ModelSettings::statusText(s), missing);
    EXPECT_EQ(ModelSettings::statusControl(s), Control::Nothing);
    s.speech = Kind::Ready;
    EXPECT_EQ(ModelSettings::statusText(s), QStringLiteral("All models downloaded"));
    // Comes last, as the translators stay in force to the end of the scope and the checks above
    // expect English.
    JapaneseTranslators japanese;
    EXPECT_EQ(ModelSettings::systemSpeechText(s),
              QStringLiteral("米国英語（システムの pocketsphinx-en-us パッケージ）"));
}

// The status's command (install or reinstall the speech model's package) is a line of its own
// under the status, and both are shown whole at the standard and the largest text size, in
// English and Japanese. A speech model folder named at launch is named when it holds no model,
// never the package.
TEST(ModelSettingsPane, TheStatusCommandIsAWholeLineAndANamedFolderIsNamed) {
    // Filled on the second pass and emptied before the folder cases below, which compare English
    // texts.
    std::optional<JapaneseTranslators> japanese;
    for (const bool inJapanese : {false, true}) {
        if (inJapanese)
            japanese.emplace();
        for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
            SCOPED_TRACE(std::string(inJapanese ? "ja " : "en ") + toString(size).toStdString());
            SettingsFixture f;
            const QString file = f.home.path() + QStringLiteral("/models/mine.gguf");
            writeFile(file, "x");
            // The writing model is a file that exists, so nothing waits to be downloaded and the
            // status comes down to the missing speech package. The default is written first
            // because the next line reads it.
            f.defaults.set(kTextModelFile, file);
            f.setup.textSystemModel = LocalModels::Setup::userTextModel(f.defaults);
            f.setup.speechSystemModel = SystemModel{f.home.path() + QStringLiteral("/pocketsphinx/en-us"),
                                                    {QStringLiteral("mdef")},
                                                    QStringLiteral("pocketsphinx-en-us")};
            f.attention.reset();
            f.models = std::make_unique<LocalModels>(f.defaults, f.sleep, f.setup);
            f.attention = std::make_unique<SettingsAttention>(*f.models, *f.permissions);
            run(f.models->text().operationEnded());
            // Both stores have to settle, since the status is drawn from the two together.
            run(f.models->speech().operationEnded());
            QWidget frame;
            Environment::setTextSize(&frame, size);
            auto *pane = new ModelSettings(f.services(), &frame);
            // The frame gets exactly the height the pane asks for at this width, so a height asked
            // too small shows up as a cut label.
            frame.resize(640, pane->heightForWidth(640));
            pane->resize(frame.size());
            frame.show();
            QApplication::processEvents();
            SettingsRow *row = pane->statusRow();
            const QStringList lines =
                ModelSettings::statusText(ModelSettings::Snapshot::of(*f.models, QLocale())).split(QLatin1Char('\n'));
            // Fatal, because the second line is read by index below.
            ASSERT_EQ(lines.size(), 2);
            EXPECT_EQ(row->label(), lines.at(0));
            EXPECT_EQ(row->detail(), lines.at(1));
            EXPECT_EQ(lines.at(1), QStringLiteral("sudo apt install pocketsphinx-en-us"));
            for (StyledLabel *label : row->findChildren<StyledLabel *>()) {
                // Labels that are hidden or empty take no part in the layout and would prove
                // nothing.
                if (!label->isVisibleTo(row) || label->text().isEmpty())
                    continue;
                SCOPED_TRACE(label->text().toStdString());
                const QRect inRow(label->mapTo(row, QPoint(0, 0)), label->size());
                // Two separate faults are ruled out: a label reaching outside its row, and a label
                // inside the row but lower than its wrapped text needs.
                EXPECT_TRUE(row->rect().contains(inRow)) << inRow.bottom() << " " << row->height();
                EXPECT_LE(label->heightForWidth(label->width()), label->height());
            }
        }
    }
    // Brings English back for the rest of the test.
    japanese.reset();

    // The folder the user named: not there, without the model's files, or with files the engine
    // can't load.
    enum class Folder { Missing, Empty, Damaged };
    // Missing has no folder at all, Empty has one without mdef, and Damaged has the file in place.
    for (const Folder state : {Folder::Missing, Folder::Empty, Folder::Damaged}) {
        SCOPED_TRACE(int(state));
        SettingsFixture f;
        const QString folder = f.home.path() + QStringLiteral("/elsewhere/model");
        if (state == Folder::Empty) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        if (state == Folder::Damaged)
            writeFile(folder + QStringLiteral("/mdef"), "x");
        // The two further values are what sets this model apart from the packaged ones above; with
        // them the messages name the folder and not the package.
        f.setup.speechSystemModel =
            SystemModel{folder, {QStringLiteral("mdef")}, QStringLiteral("pocketsphinx-en-us"), false, true};
        f.attention.reset();
        f.models = std::make_unique<LocalModels>(f.defaults, f.sleep, f.setup);
        f.attention = std::make_unique<SettingsAttention>(*f.models, *f.permissions);
        run(f.models->speech().operationEnded());
        // The file is there, so the store's own check finds no fault. Only a report that loading
        // failed brings out the damaged state.
        if (state == Folder::Damaged)
            f.models->speech().reportLoadFailure();
        ModelSettings pane(f.services());
        ModelSettings::Snapshot s = ModelSettings::Snapshot::of(*f.models, QLocale());
        // The text model is still missing in this fixture, and its download would come first in
        // the status. With nothing pending, the speech folder's message shows.
        s.pendingBytes = 0;
        const QString status =
            state == Folder::Missing ? QStringLiteral("The speech model folder doesn't exist: %1").arg(folder)
            : state == Folder::Empty ? QStringLiteral("The speech model folder lacks the model's files: %1").arg(folder)
                                     : QStringLiteral("The speech model in this folder can't be loaded:\n%1\nReplace "
                                                      "its files with a working model.")
                                           .arg(folder);
        EXPECT_EQ(ModelSettings::statusText(s), status);
        // For a damaged model the row's text is not held to the status text, which has further
        // lines on what to do.
        if (state != Folder::Damaged) {
            EXPECT_EQ(ModelSettings::systemSpeechText(s), status);
        }
        QStringList speechTexts;
        for (const StyledLabel *label : pane.speechRow()->control()->findChildren<StyledLabel *>()) {
            if (!label->isHidden())
                speechTexts.append(label->text());
        }
        // The row has space only for the folder's last name, so "elsewhere/model" appears as
        // "model", while the status gives the full path.
        EXPECT_EQ(speechTexts, QStringList{state == Folder::Damaged ? QStringLiteral("Can't be loaded (model)")
                                                                    : QStringLiteral("Not found (model)")});
    }
}

// A writing model file the user named (-textModelFile): its row names the file, or says it is
// missing, and nothing offers to download it; with the speech model ready, a missing file is
// what the status says.
TEST(ModelSettingsPane, AWritingModelFileOfTheUsersOwnIsNamedAndNeverOffered) {
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "present" : "missing");
        SettingsFixture f;
        const QString file = f.home.path() + QStringLiteral("/models/mine.gguf");
        if (present)
            writeFile(file, "x");
        // The default has to be written before userTextModel reads it to make the system model.
        f.defaults.set(kTextModelFile, file);
        f.setup.textSystemModel = LocalModels::Setup::userTextModel(f.defaults);
        f.attention.reset();
        f.models = std::make_unique<LocalModels>(f.defaults, f.sleep, f.setup);
        f.attention = std::make_unique<SettingsAttention>(*f.models, *f.permissions);
        run(f.models->text().operationEnded());
        run(f.models->speech().operationEnded());
        ModelSettings pane(f.services());
        QStringList textTexts;
        // Gathers what the row really says, leaving out labels that are present but hidden.
        for (const StyledLabel *label : pane.textRow()->control()->findChildren<StyledLabel *>()) {
            if (!label->isHidden())
                textTexts.append(label->text());
        }
        EXPECT_EQ(textTexts, QStringList{present ? QStringLiteral("Your own file (mine.gguf)")
                                                 : QStringLiteral("File not found (mine.gguf)")});
        // Holds for the missing file as well: a file of the user's own is never replaced by a
        // download.
        EXPECT_TRUE(pane.downloadButton()->isHidden());
        EXPECT_EQ(pane.statusRow()->label(),
                  present ? QStringLiteral("All models downloaded")
                          : QStringLiteral("The writing model file can't be found: %1").arg(file));
    }
}

TEST(ModelSettingsPane, SixteenGigabytesIsEnoughAndEightIsNot) {
    // The fixture takes the memory in gigabytes. 16 is the limit itself and must pass.
    for (const auto &[memory, refused] : QList<std::pair<quint64, bool>>{{16, false}, {8, true}}) {
        SettingsFixture f(memory);
        ModelSettings pane(f.services());
        EXPECT_EQ(pane.downloadButton()->isEnabled(), !refused) << memory;
        EXPECT_EQ(pane.statusRow()->label().contains(QStringLiteral("This one has 8\u00a0GB")), refused) << memory;
    }
}

TEST(ModelSettingsPane, DownloadRunsUntilItFailsAndOffersRetry) {
    SettingsFixture f;
    ModelSettings pane(f.services());
    pane.show();
    QTest::mouseClick(pane.downloadButton(), Qt::LeftButton);
    // The long wait leaves the download time to give up on its own.
    QTRY_COMPARE_WITH_TIMEOUT(f.models->text().state().kind, Kind::Failed, 30'000);
    // The state can turn to Failed before the operation has finished, and the button is only sure
    // to be enabled after that.
    QTRY_VERIFY(!f.models->text().hasOperation());
    EXPECT_EQ(f.models->text().state().failure, ModelFailure::Network);
    EXPECT_EQ(pane.downloadButton()->text(), QStringLiteral("Retry"));
    // The status repeats the models' own failure message, so the two cannot drift apart.
    EXPECT_EQ(pane.statusRow()->label(), *f.models->failureMessage());
    EXPECT_TRUE(pane.downloadButton()->isEnabled());
}

// A size reads as one word: wherever the pane's texts wrap, in English or in Japanese, at the
// standard or the largest text size, no line ends after a size's number with its unit on the next
// ("109.1" / "MB"): the download's size, the space it needs, the memory it asks for.
TEST(ModelSettingsPane, ASizeNeverBreaksBetweenItsNumberAndItsUnit) {
    // A number with points or commas, then at most one plain or no-break space, then a unit. The
    // space is optional because a text may write the unit directly after the number.
    static const QRegularExpression sizes(QStringLiteral(R"(\d[\d.,]*[ \x{00a0}]?(KB|MB|GB|TB|bytes|バイト))"));
    std::optional<JapaneseTranslators> japanese;
    for (const bool inJapanese : {false, true}) {
        if (inJapanese)
            japanese.emplace();
        // Too little room for the download, on a machine with enough memory, and on one without.
        for (const quint64 memory : {32, 8}) {
            SettingsFixture f(memory);
            // Reports 109.1 MB free, far less than the download needs, whatever the real disk has.
            f.setup.tuning.availableSpace = [](const QString &) { return std::optional<qint64>(109'100'000); };
            f.attention.reset();
            f.models = std::make_unique<LocalModels>(f.defaults, f.sleep, f.setup);
            f.attention = std::make_unique<SettingsAttention>(*f.models, *f.permissions);
            run(f.models->text().operationEnded());
            // With 32 GB this fails for lack of space, and the status names sizes. With 8 GB the
            // status is about memory, which names sizes too.
            f.models->download();
            if (memory == 32) {
                ASSERT_EQ(f.models->text().state(), ModelStore::State::failed(ModelFailure::Space));
            }
            for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
                SCOPED_TRACE(std::string(inJapanese ? "ja " : "en ") + std::to_string(memory) + " GB " +
                             toString(size).toStdString());
                QWidget frame;
                Environment::setTextSize(&frame, size);
                auto *pane = new ModelSettings(f.services(), &frame);
                const QString status = pane->statusRow()->label();
                // A status without a size would let every check below pass without testing
                // anything.
                ASSERT_TRUE(sizes.match(status).hasMatch()) << status.toStdString();
                const StyledLabel *label = nullptr;
                // The label that shows the status is found by its text, to take the font and
                // typography it is drawn with.
                for (const StyledLabel *each : pane->findChildren<StyledLabel *>())
                    if (each->text() == status)
                        label = each;
                ASSERT_NE(label, nullptr);
                // Start and end of each size in the status, with the end one past the unit.
                QList<TextRange> spans;
                for (auto it = sizes.globalMatch(status); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    spans.append({m.capturedStart(), m.capturedEnd()});
                }
                // The text is wrapped directly at 321 widths, from 80 to 720 in steps of 2, which
                // is far quicker than laying the pane out each time.
                for (int width = 80; width <= 720; width += 2) {
                    const WrappedText wrapped(status, label->textFont(), lineSpacing(label->typography(), size), width);
                    // Starts at the second line, since the first begins at 0 and cannot split
                    // anything.
                    for (int line = 1; line < wrapped.lineCount(); ++line) {
                        // A size is split when a line starts strictly inside its span. For "109.1
                        // MB" at 10 to 18, a line starting at 16 parts the unit from its number,
                        // while one starting at 10 or 18 does not.
                        const qsizetype start = wrapped.line(line).start;
                        for (const TextRange &span : spans)
                            EXPECT_FALSE(span.start < start && start < span.end)
                                << width << " px: " << status.mid(span.start, span.length()).toStdString();
                    }
                }
            }
        }
    }
}

TEST(ModelSettingsPane, UnloadChoiceWritesThePreference) {
    SettingsFixture f;
    ModelSettings pane(f.services());
    pane.show();
    // Segment 2 stores -1, segment 1 stores 1800 and segment 0 stores 300. Each click picks
    // another segment than the one before, so none repeats the current choice.
    const QList<std::pair<int, qint64>> cases = {{2, -1}, {1, 1800}, {0, 300}};
    for (const auto &[index, raw] : cases) {
        QTest::mouseClick(pane.unloadControl()->segment(index), Qt::LeftButton);
        EXPECT_EQ(toRaw(f.preferences->unloadInterval()), raw);
        EXPECT_EQ(pane.unloadControl()->selectedIndex(), index);
    }
}

TEST(ModelSettingsPane, OpenFolderOpensTheFolderHoldingTheStores) {
    SettingsFixture f;
    ModelSettings pane(f.services());
    pane.openModelsFolder();
    // Fatal, as the next line reads the first entry. The fixture records the address, so the test
    // can read it back.
    ASSERT_EQ(f.urls.opened.size(), 1);
    EXPECT_EQ(f.urls.opened.first().toLocalFile(), f.home.dataHome() + "/Models");
}

// Starting a download and cancelling it: the status control fades in and the footer opens and
// closes with it, at once when Reduce Motion is on; the progress while it runs changes nothing.
TEST(ModelSettingsPane, TurningBusyAndIdleFadesTheStatusControlAndTheFooter) {
    // Nothing answers: the download stays at its start until cancelled.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Each connection is accepted and kept but never answered, so the client sees neither data nor
    // a close.
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.append(silent.nextPendingConnection()); });
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced" : "animated");
        SettingsFixture f;
        LocalModels::Setup setup = f.setup;
        // Points the first text manifest at the silent server, in a copy of the setup, so the
        // fixture's own models keep theirs.
        setup.textManifests.front().url = QUrl(QStringLiteral("http://127.0.0.1:%1/text.bin").arg(silent.serverPort()));
        LocalModels models(f.defaults, f.sleep, setup);
        // The stores' first checks must be over, or the click could meet a store that is still
        // busy.
        ASSERT_TRUE(waitUntil([&] { return !models.speech().hasOperation() && !models.text().hasOperation(); }));
        SettingsServices services = f.services();
        // The pane has to follow these models and not the fixture's, which never start a download
        // here.
        services.models = &models;
        ModelSettings pane(services);
        // Set before the click, so that it already holds when the control changes.
        Environment::setReduceMotion(&pane, reduce);
        pane.resize(600, 400);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        ASSERT_FALSE(pane.statusSection()->footer());
        // Two spies tell the cases apart: one sees the values drawn, the other whether the
        // animation ran at all.
        QSignalSpy fade(pane.busyAnimation(), &QVariantAnimation::valueChanged);
        QSignalSpy runs(pane.busyAnimation(), &QAbstractAnimation::stateChanged);
        QWidget *control = pane.statusRow()->control();

        QTest::mouseClick(pane.downloadButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return models.text().state().kind == Kind::Downloading; }));
        EXPECT_EQ(pane.statusSection()->footer(),
                  QStringLiteral("Downloads continue in the background while you use the app."));
        // Animated, it runs its course; reduced, it is drawn whole at once.
        const auto fadesIn = [&] {
            // The first argument of stateChanged is the new state, so the first entry must say
            // Running.
            return !runs.isEmpty() &&
                   runs.first().first().value<QAbstractAnimation::State>() == QAbstractAnimation::Running;
        };
        const auto drawnWholeAtOnce = [&] {
            // With reduced motion the animation never starts, and exactly one value arrives, the
            // final 1.0. Further values would mean that progress had set off the fade again.
            return runs.isEmpty() && fade.size() == 1 && fade.first().first().toReal() == 1.0;
        };
        EXPECT_TRUE(reduce ? drawnWholeAtOnce() : fadesIn());
        ASSERT_TRUE(waitUntil([&] { return pane.busyAnimation()->state() == QAbstractAnimation::Stopped; }));
        // The effect is needed only during the fade and must be gone once it is over.
        EXPECT_EQ(control->graphicsEffect(), nullptr);
        EXPECT_FALSE(pane.progressBar()->isHidden());
        StyledLabel *footer = pane.statusSection()->footerLabel();
        // The footer has a fade of its own, so the end of the control's animation does not mean
        // that it is done.
        ASSERT_TRUE(waitUntil([&] { return footer->isVisible() && footer->graphicsEffect() == nullptr; }));

        // Both checks look at the first entry of a spy, so what the start recorded must go before
        // the cancel is judged.
        fade.clear();
        runs.clear();
        QTest::mouseClick(pane.cancelButton(), Qt::LeftButton);
        // The state changes within the click itself; only the fading and the operation's end take
        // longer.
        EXPECT_EQ(models.text().state().kind, Kind::Canceled);
        EXPECT_FALSE(pane.statusSection()->footer());
        EXPECT_TRUE(reduce ? drawnWholeAtOnce() : fadesIn());
        ASSERT_TRUE(waitUntil([&] { return footer->isHidden() && control->graphicsEffect() == nullptr; }));
        EXPECT_EQ(pane.statusRow()->label(), QStringLiteral("Download canceled"));
        // The canceled operation can outlast its state, so the test waits for it before the models
        // go out of scope.
        ASSERT_TRUE(waitUntil([&] { return !models.text().hasOperation(); }));
    }
}
