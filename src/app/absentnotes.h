#pragma once

#include "workspace/workspacenotes.h"

#include <QPointer>

namespace velmora {

// The notes as navigation and the text hand-off see them: the notes store once the feature
// holding it is built, and until then (or in a program without one) nothing held or selected,
// and a new note refused as by a store that is not ready.
class AbsentNotes : public WorkspaceNotes {
public:
    // The store to answer from from now on; it outlives this.
    void attach(WorkspaceNotes *store) { m_store = store; }

    bool isBuilt() const override { return m_store && m_store->isBuilt(); }
    std::optional<QUuid> selectedNoteId() const override { return m_store ? m_store->selectedNoteId() : std::nullopt; }
    bool containsNote(const QUuid &id) const override { return m_store && m_store->containsNote(id); }
    bool listsNote(const QUuid &id) const override { return m_store && m_store->listsNote(id); }
    void clearSearch() override {
        if (m_store)
            m_store->clearSearch();
    }
    void selectNote(const std::optional<QUuid> &id) override {
        if (m_store)
            m_store->selectNote(id);
    }
    void newNote() override {
        if (m_store)
            m_store->newNote();
    }
    std::optional<QUuid> createNote(const QString &text) override {
        return m_store ? m_store->createNote(text) : std::nullopt;
    }

private:
    WorkspaceNotes *m_store = nullptr;
};

} // namespace velmora
