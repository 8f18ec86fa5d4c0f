#pragma once

#include "workspace/workspacenotes.h"

namespace velmora::bench {

// Navigation's view of the notes for a page measured without the Notes page: no note is selected
// and every note counts as listed.
class NoNotes : public WorkspaceNotes {
public:
    std::optional<QUuid> selectedNoteId() const override { return std::nullopt; }
    bool containsNote(const QUuid &) const override { return true; }
    bool listsNote(const QUuid &) const override { return true; }
    void clearSearch() override {}
    void selectNote(const std::optional<QUuid> &) override {}
    void newNote() override {}
    std::optional<QUuid> createNote(const QString &) override { return std::nullopt; }
};

} // namespace velmora::bench
