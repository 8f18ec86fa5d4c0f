/*
 * Finds text in a note and marks, counts and steps through the matches. search takes a snapshot of
 * the field and the note, then searchSlice works through it piece by piece from the event loop,
 * adding to m_matches in text order; searchWhole finishes the rest at once when an answer can't
 * wait. The current match has two forms: m_currentStart, its position, may be known from the part
 * on screen before m_current, its index, is. mark paints what the view shows, reveal scrolls to
 * the current match, and selectCurrent hands it to the editor as its selection. Both mark and
 * reveal do nothing while the bar is hidden.
 */
#include "notes/notefindbar.h"

#include "notes/columntextview.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/searchfield.h"
#include "ui/styledlabel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace velmora {

NoteFindBar::NoteFindBar(ColumnTextView &editor, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_count(new StyledLabel(Typography::Meta)),
      m_previous(new Button(QString(), QStringLiteral("chevron.backward"), IconButtonStyle{}, this)),
      m_next(new Button(QString(), QStringLiteral("chevron.forward"), IconButtonStyle{}, this)),
      m_done(new Button(QString(), QString(), SmallButtonStyle{}, this)) {
    m_count->setColor(ColorName::TextSecondary);
    m_field = new SearchField(QString(), m_count, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 7);
    row->setSpacing(4);
    row->addWidget(m_field, 1);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addSpacing(4);
    row->addWidget(m_done);
    // Clicking a button leaves the keyboard focus in the field, so typing and Return go on working
    // there.
    for (Button *button : {m_previous, m_next, m_done})
        button->setFocusPolicy(Qt::NoFocus);
    hide();

    connect(m_field, &SearchField::textChanged, this, [this] {
        // Finding as the user types starts from the caret, so the nearest match below shows.
        search(m_editor.selection().location);
    });
    connect(m_field, &SearchField::exitRequested, this, &NoteFindBar::close);
    // Scrolled, the view shows other matches to mark.
    connect(m_editor.verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteFindBar::mark);
    connect(m_previous, &QAbstractButton::clicked, this, &NoteFindBar::findPrevious);
    connect(m_next, &QAbstractButton::clicked, this, &NoteFindBar::findNext);
    connect(m_done, &QAbstractButton::clicked, this, &NoteFindBar::close);
    m_field->lineEdit()->installEventFilter(this);
    // Comes last: it sets the texts of the widgets made above, and the buttons were built without
    // any.
    retranslate();
}

NoteFindBar::~NoteFindBar() = default;

void NoteFindBar::setFindText(const QString &text) {
    m_field->setText(text);
}

void NoteFindBar::open() {
    const QTextCursor cursor = m_editor.textCursor();
    const QString selected = cursor.selectedText();
    // A selection across paragraphs holds U+2029 between them and is not taken over; the field
    // then keeps its earlier text.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_field->setText(selected);
    // Shown before the search, since mark and reveal return early on a hidden bar.
    show();
    m_field->setFocused(true);
    m_field->lineEdit()->selectAll();
    // Called outright because the field's text may not have changed, and the note or the caret may
    // have since the last search.
    search(cursor.selectionStart());
}

void NoteFindBar::close() {
    if (isHidden())
        return;
    // Hidden before the rest, so the scrolling selectCurrent may cause does not bring the marks
    // back through mark.
    hide();
    m_editor.setExtraSelections({});
    selectCurrent();
    m_editor.setFocus(Qt::OtherFocusReason);
}

void NoteFindBar::selectCurrent() {
    // With no match known yet, the rest of the note is searched now rather than in later slices; a
    // position already known is enough without that.
    if (m_searching && !m_currentStart)
        searchWhole();
    if (!m_currentStart)
        return;
    QTextCursor found(m_editor.document());
    found.setPosition(int(*m_currentStart));
    found.setPosition(int(*m_currentStart + m_needle.size()), QTextCursor::KeepAnchor);
    m_editor.setTextCursor(found);
    m_editor.ensureCursorVisible();
}

void NoteFindBar::findAgain(bool backwards) {
    if (m_field->text().isEmpty())
        return;
    const auto selection = m_editor.selection();
    // Works with the bar hidden too. Starting at 0 is only a beginning: the current match is
    // chosen below from the editor's selection, which needs the full list.
    search(0);
    searchWhole();
    if (m_matches.isEmpty())
        return;
    // The wrapped answer is the default, and the loop replaces it if a match lies on the wanted
    // side. With matches at 5, 20 and 40 and 20 to 23 selected, forwards gives 40 and backwards 5;
    // with 40 to 43 selected, forwards finds none and stays at 5.
    m_current = backwards ? m_matches.size() - 1 : 0;
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        const qsizetype at = backwards ? m_matches.size() - 1 - i : i;
        const TextRange &match = m_matches.at(at);
        if (backwards ? match.start < selection.location : match.start >= selection.end()) {
            m_current = at;
            break;
        }
    }
    m_currentStart = m_matches.at(*m_current).start;
    mark();
    reveal();
    selectCurrent();
}

void NoteFindBar::refresh() {
    if (isHidden())
        return;
    // Searching from the current match's old start keeps it current if it is still there, or else
    // moves on to the next one below.
    search(m_currentStart ? *m_currentStart : m_editor.selection().location);
}

void NoteFindBar::findNext() {
    step(1);
}

void NoteFindBar::findPrevious() {
    step(-1);
}

std::optional<qsizetype> NoteFindBar::current() const {
    // Empty while the match shown has a known position but is not yet reached by the count.
    return m_current;
}

QList<TextRange> NoteFindBar::matchesIn(qsizetype from, qsizetype to) const {
    QList<TextRange> found;
    const qsizetype length = m_needle.size();
    if (length == 0 || from >= to || from >= m_text.size())
        return found;
    // A character on either side of the part is read too, so a letter made of two surrogates at
    // its edge compares as in a search of the whole text.
    const qsizetype start = std::max<qsizetype>(0, from - 1);
    // Reaches past the part so a match that begins inside it and ends outside is found whole. For
    // a needle of 4 and a part from 100 to 200, characters 99 to 203 are read: a match at 199
    // counts, one at 200 belongs to the next part.
    const qsizetype end = std::min(m_text.size(), to + length);
    const QStringView part = QStringView(m_text).sliced(start, end - start);
    // The search goes on after the end of each match, so matches never overlap: "aa" occurs twice
    // in "aaaa", at 0 and 2.
    for (qsizetype at = part.indexOf(m_needle, from - start, Qt::CaseInsensitive); at >= 0 && start + at < to;
         at = part.indexOf(m_needle, at + length, Qt::CaseInsensitive))
        found.append({start + at, start + at + length});
    return found;
}

void NoteFindBar::search(qsizetype from) {
    // Slices still queued for the search before carry the old number and do nothing when they run.
    ++m_generation;
    m_matches.clear();
    m_current.reset();
    m_currentStart.reset();
    m_pendingSteps = 0;
    // Kept for settleCurrent, which may need it several slices later.
    m_from = from;
    m_needle = m_field->text();
    // All match positions refer to this snapshot, so they hold only until the note changes;
    // refresh searches the new text.
    m_text = m_editor.plainText();
    m_searchedUpTo = 0;
    m_searching = !m_needle.isEmpty();
    if (!m_searching) {
        m_searchedUpTo = m_text.size();
        mark();
        return;
    }
    // The match the view shows is known from the part on screen before the note is counted up to it.
    const NoteMarkdown::Range shown = m_editor.shownBlocks();
    if (from >= shown.location && from < shown.end()) {
        const QList<TextRange> below = matchesIn(from, shown.end());
        if (!below.isEmpty())
            m_currentStart = below.first().start;
    }
    searchSlice();
    reveal();
}

void NoteFindBar::searchSlice() {
    const bool known = m_currentStart.has_value();
    const qsizetype to = std::min(m_text.size(), m_searchedUpTo + kSlice);
    const QList<TextRange> found = matchesIn(m_searchedUpTo, to);
    m_matches.append(found);
    // A match may run over the slice's edge, and the next slice then starts at its end, so that no
    // match overlapping it is added.
    m_searchedUpTo = found.isEmpty() ? to : std::max(to, found.last().end);
    m_searching = m_searchedUpTo < m_text.size();
    settleCurrent();
    if (m_pendingSteps != 0) {
        // Steps asked for earlier are taken once their target is in the list, or when the search
        // has ended and they can wrap. The count is zeroed before the call, as step may add to it
        // again.
        const qsizetype target = m_current ? *m_current + m_pendingSteps : -1;
        if (!m_searching || (target >= 0 && target < m_matches.size()))
            step(std::exchange(m_pendingSteps, 0));
    }
    mark();
    // Scrolls only when this slice is what made the match known; otherwise each slice would pull
    // the view back from where the user scrolled.
    if (!known && m_currentStart)
        reveal();
    if (m_searching) {
        // A delay of 0 lets waiting events run between slices, so typing isn't held up by a long
        // note.
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            if (generation == m_generation && m_searching)
                searchSlice();
        });
    }
}

void NoteFindBar::searchWhole() {
    if (!m_searching)
        return;
    ++m_generation; // the slices on their way are done here
    m_matches.append(matchesIn(m_searchedUpTo, m_text.size()));
    m_searchedUpTo = m_text.size();
    // Cleared before settling, because settleCurrent wraps to the top only once the search is
    // over.
    m_searching = false;
    settleCurrent();
    if (m_pendingSteps != 0)
        step(std::exchange(m_pendingSteps, 0));
}

void NoteFindBar::settleCurrent() {
    if (m_current)
        return;
    // The list is sorted by start, so this is the first match at or below the place the search
    // began.
    const auto first = std::lower_bound(m_matches.cbegin(), m_matches.cend(), m_from,
                                        [](const TextRange &match, qsizetype at) { return match.start < at; });
    if (first != m_matches.cend()) {
        m_current = first - m_matches.cbegin();
    } else if (m_searching) {
        // A later slice may still hold a match below, so wrapping now would be too early.
        return;
    } else if (!m_matches.isEmpty()) {
        m_current = 0; // nothing below: wrap to the top
    }
    // Written again even if search had set it, as counting from the top can place matches
    // differently: for "aa" in "aaaa" from 1, the early look gives 1, the list 2.
    m_currentStart = m_current ? std::optional(m_matches.at(*m_current).start) : std::nullopt;
}

void NoteFindBar::step(int by) {
    if (m_searching) {
        // Within the matches found, at once; past them (or wrapping), once the note is searched.
        const qsizetype target = m_current ? *m_current + by : -1;
        if (target < 0 || target >= m_matches.size()) {
            m_pendingSteps += by;
            return;
        }
        m_current = target;
    } else {
        if (m_matches.isEmpty())
            return;
        const qsizetype count = m_matches.size();
        // Without a current match, a step forward lands on the first and a step back on the last.
        const qsizetype at = m_current ? *m_current : (by > 0 ? count - 1 : 0);
        // The remainder of a negative number is negative in C++, hence the added count: from 0
        // back by 1 among 3 matches gives -1, then 2.
        m_current = ((at + by) % count + count) % count;
    }
    m_currentStart = m_matches.at(*m_current).start;
    mark();
    reveal();
}

void NoteFindBar::mark() {
    if (isHidden())
        return;
    // Every match on the highlight colour; the one shown stands out in a stronger shade of it.
    const QColor all = Environment::color(this, ColorName::Highlight);
    const QColor now = QColor::fromHsvF(all.hsvHueF(), std::min(1.0f, all.hsvSaturationF() * 2.2f), all.valueF());
    QList<QTextEdit::ExtraSelection> selections;
    if (!m_needle.isEmpty()) {
        // Only what the view shows is marked: marks far off would each be laid out first.
        const NoteMarkdown::Range shown = m_editor.shownBlocks();
        const auto first = std::lower_bound(m_matches.cbegin(), m_matches.cend(), shown.location,
                                            [](const TextRange &match, qsizetype at) { return match.start < at; });
        QList<TextRange> marked;
        for (auto it = first; it != m_matches.cend() && it->start < shown.end(); ++it)
            marked.append(*it);
        // The list doesn't reach past m_searchedUpTo yet, so the part of the view beyond it is
        // searched here for the marks alone.
        if (m_searching)
            marked.append(matchesIn(std::max(shown.location, m_searchedUpTo), shown.end()));
        // characterCount includes the final paragraph separator. The matches come from the
        // snapshot and the document may be shorter by now; being sorted, they can stop at the
        // first one past its end.
        const qsizetype length = m_editor.document()->characterCount() - 1;
        selections.reserve(marked.size());
        for (const TextRange &match : marked) {
            if (match.end > length)
                break;
            QTextEdit::ExtraSelection s;
            s.cursor = QTextCursor(m_editor.document());
            s.cursor.setPosition(int(match.start));
            s.cursor.setPosition(int(match.end), QTextCursor::KeepAnchor);
            s.format.setBackground(match.start == m_currentStart ? now : all);
            selections.append(s);
        }
    }
    m_editor.setExtraSelections(selections);
    // A position from the part on screen is enough to enable the buttons; step holds their clicks
    // until the count gets there.
    const bool any = !m_matches.isEmpty() || m_currentStart.has_value();
    m_previous->setEnabled(any);
    m_next->setEnabled(any);
    m_count->setText(countText());
    m_count->setVisible(!m_field->text().isEmpty());
}

void NoteFindBar::reveal() {
    if (isHidden() || !m_currentStart)
        return;
    QTextCursor at(m_editor.document());
    at.setPosition(int(*m_currentStart));
    const QRect rect = m_editor.cursorRect(at);
    const QRect visible = m_editor.viewport()->rect();
    if (!visible.contains(rect)) {
        QScrollBar *bar = m_editor.verticalScrollBar();
        // Puts the start of the match at mid-height: at 900 in a view 600 high, the bar moves on
        // by 600. The bar's change signal then runs mark for the part now shown.
        bar->setValue(bar->value() + rect.center().y() - visible.height() / 2);
    }
}

QString NoteFindBar::countText() const {
    // Stays empty until a current match has an index, so "Not found" appears only after the whole
    // note is searched. During the search the total is the matches found so far.
    if (m_field->text().isEmpty() || (m_searching && !m_current))
        return {};
    if (!m_current)
        return QCoreApplication::translate("Notes", "Not found", "Find bar: the text does not occur in the note");
    return QCoreApplication::translate("Notes", "%1 of %2", "Find bar: which match is shown, of how many")
        .arg(*m_current + 1)
        .arg(m_matches.size());
}

bool NoteFindBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_field->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers().testFlag(Qt::ShiftModifier))
                findPrevious();
            else
                findNext();
            // Taken here, so the line edit does not act on Return itself.
            return true;
        }
        if (key->matches(QKeySequence::FindNext) ||
            (key->key() == Qt::Key_G && key->modifiers() == Qt::ControlModifier)) {
            findNext();
            return true;
        }
        if (key->matches(QKeySequence::FindPrevious) ||
            (key->key() == Qt::Key_G && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
            findPrevious();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool NoteFindBar::event(QEvent *event) {
    if (Environment::isChange(event) && isVisible())
        mark();
    return QWidget::event(event);
}

void NoteFindBar::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void NoteFindBar::retranslate() {
    m_field->setPlaceholder(QCoreApplication::translate("Notes", "Find in Note", "Find bar field placeholder"));
    m_previous->setText(QCoreApplication::translate("Notes", "Previous", "Find bar button: the match before"));
    m_next->setText(QCoreApplication::translate("Notes", "Next", "Find bar button: the match after"));
    m_done->setText(QCoreApplication::translate("Notes", "Done", "Find bar button that closes the bar"));
    m_count->setText(countText());
}

void NoteFindBar::paintEvent(QPaintEvent *event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Environment::color(this, ColorName::LineHairline));
}

} // namespace velmora
