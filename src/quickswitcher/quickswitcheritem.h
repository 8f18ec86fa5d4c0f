#pragma once

#include "library/records.h"
#include "workspace/workspacepage.h"
#include "workspace/workspacetool.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace velmora {

// One result of the quick switcher: a page (Home, Notes, History, Settings or a tool's), a note
// or a History entry, with the texts its row shows.
struct QuickSwitcherItem {
    // What opening the item does.
    class Kind {
    public:
        enum class Type { Page, Note, History };

        Kind() = default;
        static Kind page(const WorkspacePage &page) { return Kind(Type::Page, page); }
        static Kind note(const QUuid &id) { return Kind(Type::Note, WorkspacePage::home(), id); }
        static Kind history(WorkspaceTool tool, const QUuid &id) {
            return Kind(Type::History, WorkspacePage::home(), id, tool);
        }

        Type type() const { return m_type; }
        // The page of a page item.
        const WorkspacePage &page() const { return m_page; }
        // The note's or the entry's id.
        const QUuid &id() const { return m_id; }
        // The tool of a History entry.
        WorkspaceTool tool() const { return m_tool; }

        bool operator==(const Kind &) const = default;

    private:
        Kind(Type type, const WorkspacePage &page, const QUuid &id = {}, WorkspaceTool tool = WorkspaceTool::Dictation)
            : m_type(type), m_page(page), m_id(id), m_tool(tool) {}

        Type m_type = Type::Page;
        WorkspacePage m_page = WorkspacePage::home();
        QUuid m_id;
        WorkspaceTool m_tool = WorkspaceTool::Dictation;
    };

    Kind kind;
    QString title;
    QString detail; // may be empty
    std::optional<QDateTime> date;
    // A note's whole text while its title and detail are not made yet: a word found in thousands
    // of notes lists them all, and only the rows drawn need their summaries.
    QString noteText;

    bool operator==(const QuickSwitcherItem &) const = default;

    // The item of a page, titled in the interface language; a tool's page carries its summary.
    static QuickSwitcherItem page(const WorkspacePage &page);
    // The item of a note, its title and detail made when summarized() is asked.
    static QuickSwitcherItem note(const LibraryNote &note);
    // The item with its title and detail: a note's first line that says something as the title
    // ("New Note" for a note without one) and the rest flattened as the detail (left empty
    // without `detail`: the whole note is read for it); any other item as it is.
    QuickSwitcherItem summarized(bool detail = true) const;
    // The items in which every term occurs within the title or within the detail, ignoring case
    // but not accents, in their order; all of them without terms.
    static QList<QuickSwitcherItem> matching(const QList<QuickSwitcherItem> &items, const QStringList &terms);

    // "page-" + page id, "note-" + note id, "history-" + entry id. Made when asked: a common
    // search word lists tens of thousands of runs, and only the rows shown need theirs.
    QString id() const;
    // What an item's id starts with: "page-", "note-" or "history-".
    static QLatin1StringView idPrefix(Kind::Type type);
    // The symbol name of the row's icon.
    QString symbol() const;
};

} // namespace velmora
