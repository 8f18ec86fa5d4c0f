#pragma once

// What a tool's History entry sections are tested with when the run kept its recording: audio
// artifacts whose files lie (or do not) in a temporary Library folder, the locator the History
// page gives, and a player over fakes. Fixtures derive from it to use the members by name.

#include "library/records.h"
#include "platform/audioplayback.h"
#include "platform/fakeaudioplayback.h"
#include "platform/fakefilereveal.h"
#include "platform/filereveal.h"
#include "support/testsupport.h"
#include "workspace/recordingentrysection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace velmora::test {

struct RecordingEntryFiles {
    // Only files that exist under the folder have a URL.
    RecordingEntrySection::AudioLocator locator() {
        return [this](const QString &path) -> std::optional<QUrl> {
            const QString full = QDir(root.path()).filePath(path);
            if (!QFile::exists(full))
                return std::nullopt;
            return QUrl::fromLocalFile(full);
        };
    }
    // What the History page gives: a player that opens every file as 3 s long, and the file
    // manager's fake.
    RecordingPlayer player() {
        return {[] {
                    auto playback = std::make_unique<FakeAudioPlayback>();
                    playback->duration = 3;
                    return playback;
                },
                &reveal};
    }
    // The run's recording, written under the folder unless it is to be missing.
    LibraryArtifact audio(const QString &path, bool onDisk = true) {
        if (onDisk)
            writeFile(QDir(root.path()).filePath(path), "audio");
        LibraryArtifact a;
        a.role = LibraryArtifact::Role::Input;
        a.kind = LibraryArtifact::Kind::Audio;
        a.filePath = path;
        return a;
    }
    // A text of the run.
    static LibraryArtifact text(LibraryArtifact::Role role, const QString &value,
                                std::optional<QString> language = QStringLiteral("en")) {
        LibraryArtifact a;
        a.role = role;
        a.kind = LibraryArtifact::Kind::Text;
        a.text = value;
        a.language = std::move(language);
        return a;
    }

    FakeFileReveal reveal;
    QTemporaryDir root;
};

} // namespace velmora::test
