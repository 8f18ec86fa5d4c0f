/*
 * Decides which Send to entries a text gets and turns them into menu actions. items builds a plain
 * list from what the content allows and what the hand-off can do at that moment; addTo walks that
 * list and adds a separator or an action for each entry. The hand-off is called only when an
 * action is triggered.
 */
#include "workspace/sendtoitems.h"

#include "workspace/toolhandoff.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace velmora {

QString SendToItems::Item::title() const {
    switch (kind) {
    case Kind::NewNote:
        return QCoreApplication::translate("SendTo", "New Note",
                                           "Send to menu item: saves the text as a new note and opens it");
    case Kind::NewNoteWithOriginal:
        return QCoreApplication::translate("SendTo", "New Note with Original Text",
                                           "Send to menu item: a new note with the original text, then the result");
    case Kind::Tool: return tool ? toolName(*tool) : QString();
    case Kind::SaveAsFile:
        return QCoreApplication::translate("SendTo", "Save as File…",
                                           "Send to menu item: saves the text as a .txt file");
    case Kind::Share:
        return QCoreApplication::translate("SendTo", "Share…",
                                           "Send to menu item: a menu to copy the text or send it by email");
    case Kind::Separator: return {};
    }
    return {};
}

QString SendToItems::sendToTitle() {
    return QCoreApplication::translate("SendTo", "Send to",
                                       "Menu button that sends text to a new note, another tool, a file or Share");
}

QList<SendToItems::Item> SendToItems::items(const SendableText &content, const ToolHandoff &handoff) {
    QList<Item> items;
    // The separator is added before a group, not after it, so a list that begins with the file
    // group has none at its top.
    const auto startGroup = [&items] {
        if (!items.isEmpty())
            items.append({Kind::Separator, std::nullopt});
    };
    if (content.allowsNewNote && handoff.makesNotes()) {
        items.append({Kind::NewNote, std::nullopt});
        if (content.original)
            items.append({Kind::NewNoteWithOriginal, std::nullopt});
    }
    // The group starts with the first accepted tool. If none is accepted, the list runs New Note,
    // separator, Save as File, Share, without two separators in a row.
    bool grouped = false;
    for (WorkspaceTool tool : content.targets()) {
        if (!handoff.accepts(tool))
            continue;
        if (!grouped)
            startGroup();
        grouped = true;
        items.append({Kind::Tool, tool});
    }
    if (content.allowsFiles) {
        startGroup();
        items.append({Kind::SaveAsFile, std::nullopt});
        items.append({Kind::Share, std::nullopt});
    }
    return items;
}

void SendToItems::addTo(QMenu *menu, const SendableText &content, ToolHandoff &handoff) {
    // The menu may outlive the hand-off; the weak pointer then makes its actions do nothing.
    QPointer<ToolHandoff> target(&handoff);
    for (const Item &item : items(content, handoff)) {
        if (item.kind == Kind::Separator) {
            menu->addSeparator();
            continue;
        }
        // The lambda copies the item and the content, because both references end with this call
        // while the action runs later. The menu as context ends the connection along with it.
        menu->addAction(item.title(), menu, [target, item, content] {
            if (!target)
                return;
            switch (item.kind) {
            case Kind::NewNote: target->newNote(content.text); break;
            case Kind::NewNoteWithOriginal:
                target->newNoteWithOriginal(content.original.value_or(QString()), content.text);
                break;
            // The tool is present here, as items sets one for each entry of this kind.
            case Kind::Tool: target->send(content.text, *item.tool); break;
            case Kind::SaveAsFile: target->saveAsFile(content.text, content.fileName); break;
            case Kind::Share: target->share(content.text); break;
            case Kind::Separator: break;
            }
        });
    }
}

} // namespace velmora
