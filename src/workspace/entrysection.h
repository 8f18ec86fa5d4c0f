#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace velmora {

class CopyButton;
class SendToButton;
class StyledLabel;
class ToolHandoff;

// One titled section of a History entry page, the frame every tool's sections share: a header
// row with the title and, at its end, the section's actions (with their titles when they fit
// beside the title, their symbols alone when not); the content; and a line of short facts under
// it that wraps when narrow, absent when there are none. No padding or background of its own.
class EntrySection : public QWidget {
    Q_OBJECT
public:
    explicit EntrySection(QWidget *parent = nullptr);

    // Shown as given: the caller has translated it.
    void setLabel(const QString &label);
    QString label() const;
    void setStats(const QStringList &stats);
    const QStringList &stats() const { return m_stats; }
    // Takes the widget; its buttons are given the pane button look by the header.
    void setActions(QWidget *actions);
    QWidget *actions() const { return m_actions; }
    void setContent(QWidget *content);

    StyledLabel *title() const { return m_title; }
    QWidget *statsLine() const { return m_statsLine; }
    bool actionsShowTitles() const { return !m_iconOnly; }
    QWidget *header() const { return m_header; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitActions();
    void styleActions();

    QVBoxLayout *m_column;
    QWidget *m_header;
    QHBoxLayout *m_headerRow;
    StyledLabel *m_title;
    QWidget *m_actions = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_statsLine;
    QStringList m_stats;
    bool m_iconOnly = false;
    // The actions' width with their titles, measured while they show them.
    std::optional<int> m_titledWidth;
};

// A section's text in the reading style: selectable, with every match of the search terms
// marked. The context gives the text size and colours. A text of up to kEntryLabelLength
// characters wraps at its full height (a QLabel); a longer one (a whole document's translation)
// is a LongTextView, laid out as it comes on screen and scrolling inside the height the entry
// page gives it.
inline constexpr qsizetype kEntryLabelLength = 8000;
QWidget *makeEntryText(const QString &text, const QStringList &searchTerms, const QWidget *context);
// Marks new search terms in every text makeEntryText made under root, in place: a label is
// marked again, a long text only where it is on screen (the rest as it comes). Nothing is made
// again, so the page keeps its look and its scroll positions.
void setEntryTextsSearchTerms(const QWidget *root, const QStringList &searchTerms);

// The Copy and Send to pair of a section that shows a text.
class EntryTextActions : public QWidget {
    Q_OBJECT
public:
    // original: the run's input when the text derives from it; label: the text's name, the
    // suggested file name.
    EntryTextActions(ToolHandoff &handoff, const QString &text, const std::optional<QString> &original,
                     const QString &label, QWidget *parent = nullptr);

    // After a language change.
    void setLabel(const QString &label);

    CopyButton *copy() const { return m_copy; }
    SendToButton *sendTo() const { return m_sendTo; }

private:
    CopyButton *m_copy;
    SendToButton *m_sendTo;
};

} // namespace velmora
