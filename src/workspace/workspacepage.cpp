/*
 * Turns a page into its id, title, symbol and hash, and an id back into a page. Tool pages pass
 * these questions on to the tool catalogue, while the other kinds answer for themselves.
 */
#include "workspace/workspacepage.h"

#include "core/enumname.h"

#include <QCoreApplication>
#include <QHashFunctions>

namespace velmora {

std::optional<WorkspaceTool> WorkspacePage::workspaceTool() const {
    if (m_kind != Kind::Tool)
        return std::nullopt;
    return m_tool;
}

QString WorkspacePage::id() const {
    return m_kind == Kind::Tool ? toString(m_tool) : enumName(m_kind);
}

std::optional<WorkspacePage> WorkspacePage::fromId(const QString &id) {
    // Kinds are tried before tools, so a kind's name wins over a tool with the same raw string.
    // The name of Kind::Tool is refused because it does not say which tool is meant.
    if (const std::optional<Kind> kind = enumFromName<Kind>(id); kind && *kind != Kind::Tool)
        return WorkspacePage(*kind);
    if (auto tool = workspaceToolFromString(id))
        return WorkspacePage::tool(*tool);
    return std::nullopt;
}

QString WorkspacePage::title() const {
    switch (m_kind) {
    case Kind::Tool: return toolName(m_tool);
    case Kind::Home: return QCoreApplication::translate("Workspace", "Home", "Sidebar item and page title");
    case Kind::Notes: return QCoreApplication::translate("Notes", "Notes", "Sidebar item and page title");
    case Kind::History: return QCoreApplication::translate("Workspace", "History", "Sidebar item and page title");
    case Kind::Settings: return QCoreApplication::translate("Localizable", "Settings");
    }
    // Every Kind returns above; leaving out a default case lets the compiler warn when a new one
    // is not handled.
    return {};
}

QString WorkspacePage::symbol() const {
    switch (m_kind) {
    case Kind::Tool: return toolSymbol(m_tool);
    case Kind::Home: return QStringLiteral("house");
    case Kind::Notes: return QStringLiteral("note.text");
    case Kind::History: return QStringLiteral("clock.arrow.circlepath");
    case Kind::Settings: return QStringLiteral("gearshape");
    }
    return {};
}

size_t qHash(const WorkspacePage &page, size_t seed) {
    // Tool values start at 0, so -1 stands apart from all of them: Home hashes 1 and -1, Translate
    // 0 and 6.
    const int tool = page.workspaceTool() ? int(*page.workspaceTool()) : -1;
    return qHashMulti(seed, int(page.kind()), tool);
}

} // namespace velmora
