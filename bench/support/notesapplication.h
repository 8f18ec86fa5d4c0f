#pragma once

// The program as the composition root builds it (every layer faked, as the application tests
// have it), over a Library that holds the given notes before it starts: the roads a user takes
// beside large notes, measured through the pages and services the program itself makes.

#include "app/application.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "core/defaults.h"
#include "library/library.h"
#include "library/records.h"
#include "notes/columntextview.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "notes/notesview.h"
#include "notes/notetextview.h"
#include "workspace/appnavigation.h"

#include "eventwait.h"
#include "openlibrary.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QUuid>

#include <ctime>
#include <memory>

namespace velmora::bench {

// The main thread's processor time so far, in ms.
inline double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class NotesApplication {
public:
    // texts: the notes, newest first.
    explicit NotesApplication(const QStringList &texts) {
        removeOnFailure(m_home.path().toStdString());
        qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
        const QString root = m_home.path() + QStringLiteral("/data/com.velmora.app");
        {
            const std::shared_ptr<Library> library = openLibrary(root);
            const QDateTime now = QDateTime::currentDateTimeUtc();
            QList<LibraryNote> notes;
            for (qsizetype i = 0; i < texts.size(); ++i)
                notes.append({QUuid::createUuid(), texts.at(i), now.addSecs(-60 * i), now.addSecs(-60 * i)});
            run(library->write([notes](SQLite::Database &db) {
                for (const LibraryNote &note : notes)
                    note.upsert(db);
            }));
        }
        AppServices::Options options;
        options.libraryRoot = root;
        options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        m_application =
            std::make_unique<Application>(m_defaults, fakeAppPlatform(), std::move(options), Application::Options{});
        run(m_application->services().libraryHandedOff());
        m_application->launch();
        MainWindow &window = m_application->window();
        window.resize(1280, 860);
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        waitFor("the notes loaded",
                [&] { return store().state().isReady() && store().notes().size() == texts.size(); });
        untilIdle();
    }

    Application &application() const { return *m_application; }
    MainWindow &window() const { return m_application->window(); }
    NotesStore &store() const { return m_application->services().feature<NotesFeature>()->store(); }

    // Opens the note on the Notes page: the page once it shows the note laid out whole.
    NotesView *openNote(const QUuid &id) const {
        m_application->services().navigation().openNote(id);
        NotesView *page = nullptr;
        waitFor("the note on the Notes page", [&] {
            page = window().findChild<NotesView *>();
            return page && page->isVisible() && page->editor()->noteID() == id &&
                   !page->editor()->editor()->pendingLayout();
        });
        return page;
    }

private:
    QTemporaryDir m_home;
    Defaults m_defaults{QString()};
    std::unique_ptr<Application> m_application;
};

} // namespace velmora::bench
