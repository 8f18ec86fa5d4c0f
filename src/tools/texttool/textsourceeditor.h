#pragma once

#include <QPlainTextEdit>

namespace velmora {

class StyledLabel;

// The source text of a text tool's page: a plain editor in the reading style with its
// placeholder over the top-leading corner. The first time it gains the focus, the focus stays
// only when a click or a key brought it there, so opening the page leaves no caret in it.
class TextSourceEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    // Where the text and the placeholder begin, from every edge.
    static constexpr int kInset = 16;
    // The editing area reaches this close to the sides; the lines keep a padding inside it, so
    // the text still begins at kInset and the caret and selection have room before the first letter.
    static constexpr int kSideInset = 11;
    static constexpr int kLinePadding = kInset - kSideInset;
    // How far the placeholder moves towards the trailing side while the editor has the focus.
    static constexpr int kFocusedShift = 3;

    explicit TextSourceEditor(QWidget *parent = nullptr);

    StyledLabel *placeholder() const { return m_placeholder; }
    // Until the editor has gained the focus once.
    bool isFirstFocus() const { return m_firstFocus; }

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStyle();
    void placePlaceholder();

    StyledLabel *m_placeholder;
    bool m_firstFocus = true;
};

} // namespace velmora
