#pragma once

#include <QWidget>

namespace velmora {

class WorkspacePane;

// The working area of a text tool's page: the source pane and the result pane side by side at
// the top, both the full height, split by TextToolCount::paneWidths (the result pane takes an
// odd leftover pixel). A tool lays its own controls over them in placed().
class TextToolPanes : public QWidget {
    Q_OBJECT
public:
    // Takes both panes as children.
    TextToolPanes(WorkspacePane *source, WorkspacePane *result, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    // The panes have been placed within inner (their frames' rectangle).
    virtual void placed(const QRect &inner) { Q_UNUSED(inner); }
    void place();

private:
    WorkspacePane *m_source;
    WorkspacePane *m_result;
};

} // namespace velmora
