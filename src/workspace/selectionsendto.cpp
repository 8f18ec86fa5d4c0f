/*
 * Puts a Send to submenu on top of a text widget's standard context menu, so that the selected
 * text can go to a new note or another tool. There are two ways in: attach() installs an event
 * filter that builds and shows the whole menu, while menuProvider() gives an object that adds the
 * items to a menu someone else builds. Both end in addItems, which decides what the submenu holds.
 * The hand-off is held through guarded pointers throughout, since widgets, providers and open
 * menus may outlive it.
 */
#include "workspace/selectionsendto.h"

#include "ui/resulttextview.h"
#include "workspace/sendtoitems.h"
#include "workspace/toolhandoff.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace velmora {

namespace {

// QTextCursor gives paragraph breaks as U+2029 and line breaks inside a paragraph as U+2028, not
// as newlines. Without the replacement, two selected paragraphs would reach the other tool with no
// ordinary line break between them.
QString plainSelection(const QTextCursor &cursor) {
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

class SendToMenuProvider : public TextMenuProvider {
public:
    SendToMenuProvider(ToolHandoff &handoff, std::optional<WorkspaceTool> from) : m_handoff(&handoff), m_from(from) {}
    void addItems(QMenu *menu, QTextEdit *textView) const override {
        if (m_handoff)
            SelectionSendTo::addItems(menu, SelectionSendTo::selectedText(textView), *m_handoff, m_from);
    }

private:
    QPointer<ToolHandoff> m_handoff;
    std::optional<WorkspaceTool> m_from;
};

} // namespace

std::shared_ptr<const TextMenuProvider> SelectionSendTo::menuProvider(ToolHandoff &handoff,
                                                                      std::optional<WorkspaceTool> from) {
    return std::make_shared<SendToMenuProvider>(handoff, from);
}

// The text widget is the parent, so the filter is deleted with it and m_widget needs no guard.
SelectionSendTo::SelectionSendTo(QWidget *textWidget, ToolHandoff &handoff, std::optional<WorkspaceTool> from)
    : QObject(textWidget), m_widget(textWidget), m_handoff(&handoff), m_from(from) {}

SelectionSendTo *SelectionSendTo::attach(QWidget *textWidget, ToolHandoff &handoff, std::optional<WorkspaceTool> from) {
    auto *sendTo = new SelectionSendTo(textWidget, handoff, from);
    textWidget->installEventFilter(sendTo);
    // A text edit gets mouse right clicks on its viewport and the menu key on itself.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(textWidget))
        area->viewport()->installEventFilter(sendTo);
    return sendTo;
}

QString SelectionSendTo::selectedText(const QWidget *textWidget) {
    // A result's cuts are no line breaks of its text.
    if (auto *result = qobject_cast<const ResultTextView *>(textWidget))
        return result->selectedText();
    if (auto *edit = qobject_cast<const QTextEdit *>(textWidget))
        return plainSelection(edit->textCursor());
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(textWidget))
        return plainSelection(edit->textCursor());
    if (auto *edit = qobject_cast<const QLineEdit *>(textWidget))
        return edit->selectedText();
    return {};
}

void SelectionSendTo::addItems(QMenu *menu, const QString &selection, ToolHandoff &handoff,
                               std::optional<WorkspaceTool> from) {
    // A selection of nothing but spaces or line breaks has no content to send, so the menu stays
    // as it was.
    if (selection.isEmpty() || selection.trimmed().isEmpty())
        return;
    SendableText content;
    content.from = from;
    QList<WorkspaceTool> tools;
    // The source tool goes into the content first, because the targets are worked out from it; the
    // hand-off then drops those it does not accept.
    for (WorkspaceTool tool : content.targets()) {
        if (handoff.accepts(tool))
            tools.append(tool);
    }
    // Nothing the hand-off can carry out: no Send to at all.
    if (!handoff.makesNotes() && tools.isEmpty())
        return;
    auto *submenu = new QMenu(SendToItems::sendToTitle(), menu);
    QPointer<ToolHandoff> target(&handoff);
    if (handoff.makesNotes()) {
        // The action keeps its own copy of the selection, so it sends what was selected when the
        // menu was built even if the selection changes while the menu is open.
        submenu->addAction(SendToItems::Item{SendToItems::Kind::NewNote, std::nullopt}.title(), submenu,
                           [target, selection] {
                               if (target)
                                   target->newNote(selection);
                           });
        if (!tools.isEmpty())
            submenu->addSeparator();
    }
    for (WorkspaceTool tool : tools) {
        submenu->addAction(toolName(tool), submenu, [target, selection, tool] {
            if (target)
                target->send(selection, tool);
        });
    }
    // Both insertions go before the old first action, which gives Send to, a separator, then the
    // standard items. In an empty menu the action is null, and Qt then appends instead.
    QAction *first = menu->actions().value(0);
    menu->insertMenu(first, submenu);
    menu->insertSeparator(first);
}

QMenu *SelectionSendTo::createMenu(const QPoint &pos) const {
    QMenu *menu = nullptr;
    if (auto *edit = qobject_cast<QTextEdit *>(m_widget)) {
        // QTextEdit expects document coordinates here, so the scroll offset is added: a click at y
        // 20 in a view scrolled down by 300 means 320.
        const QPoint document(edit->horizontalScrollBar()->value(), edit->verticalScrollBar()->value());
        menu = edit->createStandardContextMenu(pos + document);
    } else if (auto *edit = qobject_cast<QPlainTextEdit *>(m_widget)) {
        menu = edit->createStandardContextMenu(pos);
    } else if (auto *edit = qobject_cast<QLineEdit *>(m_widget)) {
        menu = edit->createStandardContextMenu();
    }
    if (menu && m_handoff)
        addItems(menu, selectedText(m_widget), *m_handoff, m_from);
    return menu;
}

bool SelectionSendTo::eventFilter(QObject *watched, QEvent *event) {
    // With another context menu policy the owner of the widget has chosen its own handling, so the
    // event passes on untouched.
    if (event->type() != QEvent::ContextMenu || m_widget->contextMenuPolicy() != Qt::DefaultContextMenu)
        return QObject::eventFilter(watched, event);
    auto *menuEvent = static_cast<QContextMenuEvent *>(event);
    QPoint pos = menuEvent->pos();
    // An event sent to the widget itself counts from the widget's corner, one sent to the viewport
    // from the viewport's. This brings both to viewport coordinates, which createMenu starts from.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(m_widget); area && watched == m_widget)
        pos = area->viewport()->mapFrom(m_widget, pos);
    QMenu *menu = createMenu(pos);
    if (!menu)
        return QObject::eventFilter(watched, event);
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(menuEvent->globalPos());
    event->accept();
    // Returning true keeps the event from the widget, which would otherwise open its own standard
    // menu as well.
    return true;
}

} // namespace velmora
