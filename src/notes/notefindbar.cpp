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

#include <algorithm>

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
    for (Button *button : {m_previous, m_next, m_done})
        button->setFocusPolicy(Qt::NoFocus);
    hide();

    connect(m_field, &SearchField::textChanged, this, [this] {
        // Finding as the user types starts from the caret, so the nearest match below shows.
        search(m_editor.selection().location);
    });
    connect(m_field, &SearchField::exitRequested, this, &NoteFindBar::close);
    connect(m_previous, &QAbstractButton::clicked, this, &NoteFindBar::findPrevious);
    connect(m_next, &QAbstractButton::clicked, this, &NoteFindBar::findNext);
    connect(m_done, &QAbstractButton::clicked, this, &NoteFindBar::close);
    m_field->lineEdit()->installEventFilter(this);
    retranslate();
}

NoteFindBar::~NoteFindBar() = default;

void NoteFindBar::setFindText(const QString &text) {
    m_field->setText(text);
}

void NoteFindBar::open() {
    const QTextCursor cursor = m_editor.textCursor();
    const QString selected = cursor.selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_field->setText(selected);
    show();
    m_field->setFocused(true);
    m_field->lineEdit()->selectAll();
    search(cursor.selectionStart());
}

void NoteFindBar::close() {
    if (isHidden())
        return;
    hide();
    m_editor.setExtraSelections({});
    selectCurrent();
    m_editor.setFocus(Qt::OtherFocusReason);
}

void NoteFindBar::selectCurrent() {
    if (!m_current)
        return;
    const TextRange &match = m_matches.at(*m_current);
    QTextCursor found(m_editor.document());
    found.setPosition(int(match.start));
    found.setPosition(int(match.end), QTextCursor::KeepAnchor);
    m_editor.setTextCursor(found);
    m_editor.ensureCursorVisible();
}

void NoteFindBar::findAgain(bool backwards) {
    if (m_field->text().isEmpty())
        return;
    const auto selection = m_editor.selection();
    search(0);
    if (m_matches.isEmpty())
        return;
    m_current = backwards ? m_matches.size() - 1 : 0;
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        const qsizetype at = backwards ? m_matches.size() - 1 - i : i;
        const TextRange &match = m_matches.at(at);
        if (backwards ? match.start < selection.location : match.start >= selection.end()) {
            m_current = at;
            break;
        }
    }
    mark();
    selectCurrent();
}

void NoteFindBar::refresh() {
    if (isHidden())
        return;
    search(m_current ? m_matches.at(*m_current).start : m_editor.selection().location);
}

void NoteFindBar::findNext() {
    step(1);
}

void NoteFindBar::findPrevious() {
    step(-1);
}

void NoteFindBar::search(qsizetype from) {
    m_matches.clear();
    m_current.reset();
    const QString needle = m_field->text();
    const QString &text = m_editor.plainText();
    if (!needle.isEmpty()) {
        for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
            m_matches.append({at, at + needle.size()});
    }
    for (qsizetype i = 0; i < m_matches.size() && !m_current; ++i) {
        if (m_matches.at(i).start >= from)
            m_current = i;
    }
    if (!m_current && !m_matches.isEmpty())
        m_current = 0; // nothing below: wrap to the top
    mark();
}

void NoteFindBar::step(int by) {
    if (m_matches.isEmpty())
        return;
    const qsizetype count = m_matches.size();
    const qsizetype at = m_current ? *m_current : (by > 0 ? count - 1 : 0);
    m_current = ((at + by) % count + count) % count;
    mark();
}

void NoteFindBar::mark() {
    if (isHidden())
        return;
    // Every match on the highlight colour; the one shown stands out in a stronger shade of it.
    const QColor all = Environment::color(this, ColorName::Highlight);
    const QColor now = QColor::fromHsvF(all.hsvHueF(), std::min(1.0f, all.hsvSaturationF() * 2.2f), all.valueF());
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(m_matches.size());
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(m_editor.document());
        s.cursor.setPosition(int(m_matches.at(i).start));
        s.cursor.setPosition(int(m_matches.at(i).end), QTextCursor::KeepAnchor);
        s.format.setBackground(i == m_current ? now : all);
        selections.append(s);
    }
    m_editor.setExtraSelections(selections);
    if (m_current) {
        // Scrolls the match into view without moving the caret.
        QTextCursor at(m_editor.document());
        at.setPosition(int(m_matches.at(*m_current).start));
        const QRect rect = m_editor.cursorRect(at);
        const QRect visible = m_editor.viewport()->rect();
        if (!visible.contains(rect)) {
            QScrollBar *bar = m_editor.verticalScrollBar();
            bar->setValue(bar->value() + rect.center().y() - visible.height() / 2);
        }
    }
    const bool any = !m_matches.isEmpty();
    m_previous->setEnabled(any);
    m_next->setEnabled(any);
    m_count->setText(countText());
    m_count->setVisible(!m_field->text().isEmpty());
}

QString NoteFindBar::countText() const {
    if (m_field->text().isEmpty())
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
