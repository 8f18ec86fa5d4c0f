/*
 * Builds the row of buttons for a note: paragraph format, copy, send to, and a menu for the rest.
 * Text given to setNoteText feeds the copy and send buttons, while a chosen format goes through
 * NoteBlockSender to the shared NoteEditorFocus, so the row never edits text itself. Both menus
 * are built anew on each click and run modally, so they pick up the current language without being
 * retranslated.
 */
#include "notes/noteactions.h"

#include "notes/noteblocksender.h"
#include "notes/noteparagraphmenuitems.h"
#include "notes/notesummary.h"
#include "ui/button.h"
#include "ui/copybutton.h"
#include "ui/environment.h"
#include "workspace/sendabletext.h"
#include "workspace/sendtobutton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>

namespace velmora {

NoteActions::NoteActions(ToolHandoff &handoff, NoteEditorFocus &focus, QWidget *parent)
    : QWidget(parent), m_focus(focus),
      m_format(new Button(QString(), QStringLiteral("textformat"), IconButtonStyle{}, this)),
      m_copy(new CopyButton(true, this)), m_sendTo(new SendToButton(handoff, this)),
      m_more(new Button(QString(), QStringLiteral("ellipsis"), IconButtonStyle{}, this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_format->setSymbolSize(13);
    m_more->setSymbolSize(13);
    m_copy->setButtonStyle(PaneButtonStyle{false});
    row->addWidget(m_format);
    row->addWidget(m_copy);
    row->addWidget(m_sendTo);
    row->addWidget(m_more);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_format, &QAbstractButton::clicked, this, [this] {
        // exec runs a nested event loop in which this widget, the menu's parent, may be destroyed
        // and take the menu with it. The QPointer is then null and the delete does nothing;
        // otherwise the menu is freed here instead of piling up under the parent.
        QPointer<QMenu> menu = createFormatMenu(this);
        menu->exec(m_format->mapToGlobal(QPoint(0, m_format->height())));
        delete menu.data();
    });
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        QPointer<QMenu> menu = createMoreMenu(this);
        menu->exec(m_more->mapToGlobal(QPoint(0, m_more->height())));
        delete menu.data();
    });
    retranslate();
    setNoteText(QString());
}

void NoteActions::setNoteText(const QString &text) {
    const bool blank = NoteSummary::isBlank(text);
    // A blank note gives nullopt, not an empty string, so a note with no content differs from text
    // to copy.
    m_copy->setCopyText(blank ? std::nullopt : std::optional<QString>(text));
    m_sendTo->setContent(SendableText::fromNote(text, NoteSummary::title(text)));
}

void NoteActions::setCompact(bool compact) {
    if (compact == m_compact)
        return;
    m_compact = compact;
    m_copy->setButtonStyle(PaneButtonStyle{compact});
    // A compressed Send to shows its symbol and chevron alone.
    Environment::setCompressesHeaderOptions(m_sendTo, compact);
    // The fixed size policy keeps a layout from stretching the row, so it is resized to its new
    // hint here.
    adjustSize();
}

QMenu *NoteActions::createFormatMenu(QWidget *parent) const {
    auto *menu = new QMenu(parent);
    // The callback holds the focus object, not this widget, so that object must outlive the menu.
    NoteEditorFocus *focus = &m_focus;
    NoteParagraphMenuItems::addTo(menu, false, [focus](std::optional<NoteBlockFormatting::Block> block) {
        NoteBlockSender::send(*focus, block);
    });
    return menu;
}

QMenu *NoteActions::createMoreMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    // Choosing the item only triggers deleteRequested; nothing is deleted here.
    menu->addAction(QCoreApplication::translate("Notes", "Delete Note…", "Notes ⋯ menu item"), this,
                    &NoteActions::deleteRequested);
    return menu;
}

void NoteActions::retranslate() {
    m_format->setText(QCoreApplication::translate("Notes", "Format", "Menu title"));
    m_more->setText(QCoreApplication::translate("Notes", "More", "Accessible label for the open note's ⋯ menu"));
    m_more->setToolTip(QString());
}

void NoteActions::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
