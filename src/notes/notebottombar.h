#pragma once
// The status bar under the open note: when it was last edited, its line, word and character
// counts, and the warning while notes can't be saved, with its cause (the bar grows to show it
// whole). The counts follow the text 0.3 s after typing pauses, at once while they show no
// characters. A long note is counted on a worker thread (recognising its language and finding its
// words take a while for megabytes), and its counts show when they come; the bar never reads such
// a text on the main thread.
#include "core/newestload.h"
#include "notes/notesummary.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace velmora {

class Debouncer;
class NotesStore;
class StyledLabel;

class NoteBottomBar : public QWidget {
    Q_OBJECT
public:
    // A text up to this long is counted on the main thread.
    static constexpr qsizetype kCountedAtOnce = 65536;
    // What counts a text: NoteSummary::stats.
    using Counter = std::function<NoteSummary::Stats(const QString &)>;

    explicit NoteBottomBar(NotesStore &store, QWidget *parent = nullptr, Counter counter = &NoteSummary::stats);

    void setNote(const QString &text, const QDateTime &updatedAt);
    const NoteSummary::Stats &stats() const { return m_stats; }
    // Which of the statistics are shown: the edited time, the lines and characters.
    bool showsEdited() const;
    bool showsAllCounts() const;
    bool showsWarning() const;
    StyledLabel *warning() const { return m_warning; }
    QString editedText() const;

    // "Edited today at 22:43" in the locale.
    static QString editedLabel(const QDateTime &updatedAt, const QLocale &locale);

signals:
    // The counts on display changed.
    void statsChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void count();
    void show(const NoteSummary::Stats &stats);
    void refresh();
    void fit();
    int baseHeight() const;
    // The bar's height: its own, or the warning's lines where they need more.
    void fitHeight();

    NotesStore &m_store;
    Counter m_counter;
    NewestLoad m_counted;
    QString m_text;
    QDateTime m_updatedAt;
    NoteSummary::Stats m_stats;
    Debouncer *m_counting;
    StyledLabel *m_edited;
    StyledLabel *m_lines;
    StyledLabel *m_words;
    StyledLabel *m_characters;
    StyledLabel *m_warning;
};

} // namespace velmora
