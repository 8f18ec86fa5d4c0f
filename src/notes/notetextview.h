#pragma once
// The Notes page's editor: one note's Markdown in a ColumnTextView, restyled as it changes. It
// restyles the title pair and the edited paragraphs (each run on its own) after each change (and
// below them as far as a fence line that came or went reaches), the paragraph the caret left and
// the one it entered, the whole text on a load and a text-size change; it holds every restyle and change report while
// an input method composes. Changes go out whole through changed(). A fence line that turns a
// long stretch below it restyles at once only what the view shows and a screen below, the rest a
// step at a time on later turns (at once wherever the view goes meanwhile).
#include "notes/notemarkdown.h"
#include "ui/textsize.h"

#include <QBasicTimer>
#include <QTextCursor>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

namespace velmora {

class ColumnTextView;
class NoteFindBar;
class NoteEditorFocus;
class TextMenuProvider;

class NoteTextView : public QWidget {
    Q_OBJECT
public:
    explicit NoteTextView(NoteEditorFocus &focus, QWidget *parent = nullptr);
    ~NoteTextView() override;

    // Loads the note unless it is the one shown: the same note handed in again with another text
    // is not reloaded. An open composition is committed to the note shown first.
    void showNote(const QUuid &id, const QString &text);
    std::optional<QUuid> noteID() const { return m_noteID; }
    // Moves focus into the editor for the note: at once when it is shown (the caret at the end
    // when it has not been placed yet), else when it loads. False without an editable editor.
    bool focusEditor(const QUuid &id);
    // Commits an open composition, so that leaving or quitting keeps it.
    void commitComposition();

    ColumnTextView *editor() const { return m_editor; }
    NoteFindBar *findBar() const { return m_findBar; }
    QString text() const;
    // The paragraph whose Markdown shows; none while the editor has no focus.
    std::optional<NoteMarkdown::Range> revealed() const { return m_revealed; }
    void setAccessory(QWidget *accessory);
    void setSendTo(std::shared_ptr<const TextMenuProvider> sendTo);

    // Whether a note's text ends its lines with CR LF throughout. The editor holds paragraphs
    // without their ends; such a note's changes go out with CR LF again, so that an edit keeps
    // the note's line ends (new lines included). A note of mixed ends goes out with line feeds.
    static bool endsLinesWithCrLf(const QString &text);

    // Paragraphs a fence line turned wait for their look (none of them shown).
    bool hasUnstyled() const { return !m_unstyled.isEmpty(); }
    // A stretch a fence line turns is restyled at once when at most this long.
    static constexpr qsizetype kStyledAtOnce = 8192;
    // What a later step restyles: about this many characters, whole paragraphs.
    static constexpr qsizetype kStyleStep = 4096;

signals:
    // The whole text after a change of the user's, with the note's own line ends.
    void changed(const QString &text);
    void escaped();
    // A restyle ran over these characters (whole paragraphs); one change may restyle several
    // separate runs of paragraphs, in order.
    void restyled(NoteMarkdown::Range range);

protected:
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void load(const QUuid &id, const QString &text);
    void edited(qsizetype start, qsizetype removed, qsizetype added);
    void textDidChange();
    void restyle();
    void updateRevealed();
    void style(NoteMarkdown::Range range);
    std::optional<NoteMarkdown::Range> revealedRange() const;
    // The paragraphs the range touches; of a long paragraph shown in pieces, the pieces.
    NoteMarkdown::Range paragraphsOf(NoteMarkdown::Range range) const;
    void applyTextSize(TextSize size);
    // Keeps the paragraphs of the range to be restyled later, their shown ones restyled now.
    void styleLater(NoteMarkdown::Range range);
    // Restyles those waiting that the view shows or a screen below it.
    void styleShown();
    void styleStep();
    // Stops the steps once none waits.
    void finishIfWhole();
    // Takes the range out of the paragraphs waiting, returning the parts of it that were.
    QList<NoteMarkdown::Range> takeUnstyled(NoteMarkdown::Range range);

    NoteEditorFocus &m_focus;
    ColumnTextView *m_editor;
    NoteFindBar *m_findBar;
    std::optional<QUuid> m_noteID;
    bool m_crLf = false;
    std::optional<QUuid> m_focusOnLoad;
    TextSize m_size = TextSize::Standard;
    std::optional<NoteMarkdown::Range> m_dirty;
    std::optional<NoteMarkdown::Range> m_revealed;
    bool m_pending = false; // a change came in during a composition
    // Stretches waiting for their look, each a selection that follows the edits.
    QList<QTextCursor> m_unstyled;
    QBasicTimer m_stepTimer;
    bool m_stylingShown = false;
};

} // namespace velmora
