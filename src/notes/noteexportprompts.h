#pragma once

// The windows "Export All Notes…" shows: the folder chooser and the two alerts.

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class NoteExportPrompts {
public:
    virtual ~NoteExportPrompts() = default;
    // Asks for a folder with a chooser of folders only (new ones may be made in it) whose
    // default button reads acceptLabel; returns at once and later calls done with the folder,
    // or none when the user cancelled.
    virtual void askFolder(const QString &acceptLabel, const QString &message,
                           std::function<void(std::optional<QString>)> done) = 0;
    // The alert after the export: a plain one, or a warning with a detail line.
    virtual void showDone(const QString &message) = 0;
    virtual void showFailure(const QString &message, const QString &detail) = 0;
};

// The desktop's folder dialog and message boxes, over the application's active window.
class DialogNoteExportPrompts : public NoteExportPrompts {
public:
    void askFolder(const QString &acceptLabel, const QString &message,
                   std::function<void(std::optional<QString>)> done) override;
    void showDone(const QString &message) override;
    void showFailure(const QString &message, const QString &detail) override;
};

} // namespace velmora
