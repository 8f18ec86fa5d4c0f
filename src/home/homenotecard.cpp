/*
 * Shows one note as a clickable card that opens it, with a context menu for sending or deleting
 * its text. The card paints from the copy in m_note, taken when it was made, and shows() tells
 * whether that copy still matches a note of the store. Deleting goes back to the store by id, then
 * through a confirmation that the card creates on first use and keeps.
 */
#include "home/homenotecard.h"

#include "notes/notedeleteconfirmation.h"

#include "home/homehistorycard.h"
#include "notes/notesstore.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"
#include "workspace/itemcontextmenu.h"
#include "workspace/sendabletext.h"
#include "workspace/toolhandoff.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

// The labels read m_note, not the moved-from note, so m_note must stay declared before them in the
// class.
HomeNoteCard::HomeNoteCard(HomeNote note, Services services, QWidget *parent)
    : Button(QString(), QString(), FillButtonStyle{ColorName::SurfaceContent, 12, ColorName::LineStrong}, parent),
      m_note(std::move(note)), m_notes(services.notes), m_navigation(services.navigation), m_handoff(services.handoff),
      m_title(new StyledLabel(m_note.title, Typography::BodyEmphasis)),
      m_excerpt(new StyledLabel(HomeHistoryCard::shownText(m_note.excerpt), Typography::Meta)),
      m_date(new StyledLabel(m_note.date, Typography::Caption)) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(HomeHistoryCard::kMargin, HomeHistoryCard::kMargin, HomeHistoryCard::kMargin,
                               HomeHistoryCard::kMargin);
    column->setSpacing(8);
    m_title->setWordWrap(true);
    m_title->setMaximumLineCount(2);
    // Given up front so the texts are laid out at that width only.
    m_title->setFixedWidth(HomeHistoryCard::kTextWidth);
    column->addWidget(m_title);
    m_excerpt->setWordWrap(true);
    m_excerpt->setMaximumLineCount(5);
    m_excerpt->setFixedWidth(HomeHistoryCard::kTextWidth);
    m_excerpt->setColor(ColorName::TextSecondary);
    m_excerpt->setVisible(!m_note.excerpt.isEmpty());
    column->addWidget(m_excerpt);
    // Takes up the spare height of the fixed-size card, so the date sits at the bottom however
    // short the texts are.
    column->addStretch(1);
    column->addWidget(m_date);
    setLabelWidget(content);
    // The same frame as a History card.
    setFixedSize(HomeHistoryCard::kWidth, HomeHistoryCard::height(Environment::textSize(this)));
    QStringList parts{m_note.title};
    // An empty excerpt is left out, so the joined text has no doubled comma: "Title, date".
    if (!m_note.excerpt.isEmpty())
        parts.append(m_note.excerpt);
    parts.append(m_note.date);
    setText(parts.join(QStringLiteral(", ")));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_navigation)
            m_navigation->openNote(m_note.id);
    });
}

// The date label is not compared: it also depends on the moment the card was made.
bool HomeNoteCard::shows(const LibraryNote &note) const {
    // A note the store did not touch shares its text with the card's copy: no megabytes compared.
    const bool sameText = note.text.size() == m_note.text.size() &&
                          (note.text.constData() == m_note.text.constData() || note.text == m_note.text);
    return note.id == m_note.id && note.updatedAt == m_note.updatedAt && sameText;
}

// The menu has no parent, so the caller must see to its deletion. Without a handoff it comes back
// empty.
QMenu *HomeNoteCard::createContextMenu() {
    auto *menu = new QMenu;
    // The menu can outlive the card, so its delete action checks that the card still exists.
    QPointer<HomeNoteCard> self(this);
    if (m_handoff) {
        ItemContextMenu::addTo(menu, SendableText::fromNote(m_note.text, m_note.title), *m_handoff, [self] {
            if (self)
                self->askToDelete();
        });
    }
    return menu;
}

void HomeNoteCard::askToDelete() {
    if (confirmation() || !m_notes)
        return;
    // The note may have changed or gone since the card was made, so the store's current one is
    // looked up; if it is gone, nothing is asked.
    const QList<LibraryNote> &notes = m_notes->notes();
    const auto found =
        std::find_if(notes.begin(), notes.end(), [&](const LibraryNote &n) { return n.id == m_note.id; });
    if (found == notes.end())
        return;
    m_deleting = *found;
    // Made once, so closed is connected once and later requests reuse it.
    if (!m_asker) {
        m_asker = new NoteDeleteConfirmation(*m_notes, this);
        connect(m_asker, &NoteDeleteConfirmation::closed, this, [this] { m_deleting.reset(); });
    }
    m_asker->ask(m_note.id);
}

QMessageBox *HomeNoteCard::confirmation() const {
    return m_asker ? m_asker->dialog() : nullptr;
}

void HomeNoteCard::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = createContextMenu();
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

bool HomeNoteCard::event(QEvent *event) {
    // The card's height follows the text size, so the fixed size is set anew on such a change.
    if (Environment::isChange(event))
        setFixedSize(HomeHistoryCard::kWidth, HomeHistoryCard::height(Environment::textSize(this)));
    return Button::event(event);
}

} // namespace velmora
