// Not a test: renders the windows of "Export All Notes…" (the folder chooser and both alerts) in
// English and Japanese, at the standard and the largest text size, as PNG files for a person to
// look at.
//   noteexport_screenshots OUTPUT_FOLDER   (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "notes/noteexport.h"
#include "notes/noteexportprompts.h"
#include "notesshotwindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include <cstdio>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// The file dialog takes a little longer to fill than the windows of the other programs.
void settle() {
    letSettle(400);
}

// Grabs the top-level window of that name, then closes it.
void saveWindow(const QString &name, const QString &path) {
    // Waits before the search, so that a window just asked for has time to appear and draw its
    // contents.
    settle();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Visibility matters as well as the name: the folder panel is asked for twice per text
        // size, and one closed earlier may still be among the top-level widgets.
        if (widget->objectName() != name || !widget->isVisible())
            continue;
        widget->grab().save(path);
        std::printf("%s\n", qPrintable(path));
        // Closing makes the window fail the visibility check above, so the next call cannot grab
        // it again. It also dismisses the prompt, whose callback does nothing here.
        widget->close();
        settle();
        return;
    }
    // A missing window is only reported. The run goes on to the remaining pictures and main still
    // returns 0, so stderr is the place to look for gaps.
    std::fprintf(stderr, "no window %s\n", qPrintable(name));
}

} // namespace

// Goes through both languages and, within each, both text sizes. Every round saves four pictures:
// the panel over a light window, the panel over a dark one, the finished alert and the failure
// alert. Each prompt is saved and closed before the next is shown.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("noteexport-screenshots");
    // Creates missing parent folders too and succeeds when the folder is already there, so
    // pictures from an earlier run are overwritten under the same names.
    QDir().mkpath(out);
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("Documents/Trip to Kyoto"));
    QDir(home.path()).mkpath(QStringLiteral("Documents/Work"));
    // Set before the first panel opens, so the pictures show the folders made above rather than
    // those of whoever runs the program.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());

    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ja")}) {
        // Stays empty in the English round. Being local to the loop, the translators go away when
        // their language is done.
        std::unique_ptr<test::JapaneseTranslators> japanese;
        QTranslator qtBase;
        if (language == QLatin1String("ja")) {
            japanese = std::make_unique<test::JapaneseTranslators>();
            // Qt's own texts, such as the labels of the file dialog, come from this separate
            // catalogue. If it cannot be loaded the run goes on, and those texts stay
            // untranslated.
            if (qtBase.load(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")))
                QCoreApplication::installTranslator(&qtBase);
        }
        for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
            // Ends every file name of this round, beginning with "en-" or "ja-" and followed by
            // the text size, so no picture overwrites another.
            const QString look = language + QLatin1Char('-') + toString(size);
            LightWindow window(size, QSize(900, 600));
            window.present();
            settle();

            DialogNoteExportPrompts prompts;
            // The source text and the third argument, the disambiguation, together with the
            // context "Notes" form the lookup key. They must match the catalogue exactly, or the
            // Japanese picture shows English.
            prompts.askFolder(QCoreApplication::translate("Notes", "Export", "Export folder panel button"),
                              QCoreApplication::translate("Notes",
                                                          "Each note is saved as a Markdown file. Files already in "
                                                          "the folder stay as they are.",
                                                          "Export folder panel message"),
                              [](std::optional<QString>) {});
            saveWindow(QStringLiteral("noteExportFolderDialog"), out + QStringLiteral("/folder-") + look + ".png");
            // Over a dark program the panel is dark too.
            Environment::applyAppearance(&window, ColorScheme::Dark);
            window.setPalette(Environment::paletteFor(ColorScheme::Dark));
            // The panel takes its colours from the window it is asked over.
            window.present();
            settle();
            prompts.askFolder(QCoreApplication::translate("Notes", "Export", "Export folder panel button"),
                              QCoreApplication::translate("Notes",
                                                          "Each note is saved as a Markdown file. Files already in "
                                                          "the folder stay as they are.",
                                                          "Export folder panel message"),
                              [](std::optional<QString>) {});
            saveWindow(QStringLiteral("noteExportFolderDialog"), out + QStringLiteral("/folder-dark-") + look + ".png");
            // Back to light before the alerts, which are pictured only over a light window.
            Environment::applyAppearance(&window, ColorScheme::Light);
            window.setPalette(Environment::paletteFor(ColorScheme::Light));

            QTemporaryDir target;
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // Really writes two small notes to a temporary folder, so the number in the finished
            // alert is the exporter's own count. It takes the place of %n in the message.
            const qint64 count = NoteExport::write(
                {{QUuid::createUuid(), QStringLiteral("Plans"), now, now}, {QUuid::createUuid(), "Trip", now, now}},
                target.path());
            prompts.showDone(QCoreApplication::translate(
                "Notes", "Exported %n notes", "Export finished alert; placeholder is the note count", int(count)));
            saveWindow(QStringLiteral("noteExportDoneAlert"), out + QStringLiteral("/done-") + look + ".png");
            // No export fails here; the alert is simply given its texts.
            prompts.showFailure(
                QCoreApplication::translate("Notes", "Couldn't export all notes", "Export failed alert title"),
                QCoreApplication::translate("Notes", "The disk is full.", "Export failed alert detail: disk full"));
            saveWindow(QStringLiteral("noteExportFailedAlert"), out + QStringLiteral("/failed-") + look + ".png");
        }
        // In the English round this translator was not installed, and removeTranslator then just
        // returns false.
        QCoreApplication::removeTranslator(&qtBase);
    }
    return 0;
}
