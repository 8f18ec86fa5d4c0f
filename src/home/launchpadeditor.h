#pragma once

#include <QPlainTextEdit>
#include <QPointer>

namespace velmora {

class NotesStore;

// The text area of Home's quick-start box: edits the notes store's quick note in place, starts
// three lines high and grows with its text, always with room for one more line, up to ten; then
// it scrolls. While empty it shows the placeholder, or the box's status in its place.
class LaunchpadEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMinLines = 3;
    static constexpr int kMaxLines = 10;
    static constexpr int kSideInset = 16;
    static constexpr int kTopInset = 12;

    explicit LaunchpadEditor(NotesStore *notes, QWidget *parent = nullptr);

    static QString placeholder();
    // Shown in place of the placeholder while the box is empty; empty for none.
    void setStatus(const QString &status);
    const QString &status() const { return m_status; }

    // The editor font's point size at the current text size (15 to 21).
    int pointSize() const;
    // The height of one line of the editor font.
    int lineHeight() const;
    // The editor's height for its text now, inside its insets.
    int textAreaHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyFont();
    void fromStore();
    void fit();

    QPointer<NotesStore> m_notes;
    QString m_status;
    bool m_writing = false;
};

} // namespace velmora
