/*
 * Turns a stored entry or a note into the text a Send to menu offers, and lists the tools that
 * text may go to.
 */
#include "workspace/sendabletext.h"

#include <algorithm>

namespace velmora {

QList<WorkspaceTool> SendableText::targets() const {
    QList<WorkspaceTool> tools;
    for (WorkspaceTool tool : allTools()) {
        // With no source tool, from is empty and differs from every tool, so nothing is left out.
        if (tool != from)
            tools.append(tool);
    }
    return tools;
}

std::optional<SendableText> SendableText::fromEntry(const HistoryEntry &entry, std::optional<WorkspaceTool> from) {
    if (!entry.text)
        return std::nullopt;
    SendableText sendable;
    sendable.text = *entry.text;
    // An entry whose tool string is not recognised keeps that raw string as its file name.
    const auto tool = workspaceToolFromString(entry.tool);
    sendable.fileName = tool ? toolName(*tool) : entry.tool;
    sendable.from = from;
    return sendable;
}

std::optional<SendableText> SendableText::fromNote(const QString &text, const QString &title) {
    // Read up to the first character that is not a space: a note of megabytes is not copied.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    SendableText sendable;
    sendable.text = text;
    sendable.fileName = title;
    sendable.allowsNewNote = false;
    return sendable;
}

} // namespace velmora
