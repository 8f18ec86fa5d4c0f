#pragma once

#include "library/history.h"
#include "workspace/workspacetool.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace velmora {

class CopyButton;
class SendToButton;
class StyledLabel;
class ToolHandoff;

// The body of a text tool's History entry page: a section with the text the tool was given and
// one with its result, each with a heading (title and a line of facts), Copy and Send to, and for
// a run that did not finish a note above the result, which then has no text if none came. Search
// terms are highlighted in both texts. The tool supplies the headings, in the in-app language,
// and derives them again when it changes. It only reads.
class TextToolEntrySections : public QWidget {
    Q_OBJECT
public:
    // The texts of an entry: the first input text and the last output text that is not empty.
    struct Texts {
        std::optional<QString> inputText;
        std::optional<QString> inputLanguage;
        std::optional<QString> outputText;
        std::optional<QString> outputLanguage;
        // The run has an outcome other than completed.
        bool unfinished = false;

        static Texts from(const HistoryEntryDetail &detail);
        bool hasInput() const { return inputText.has_value(); }
        // An unfinished run shows its note even without text.
        bool hasResult() const { return outputText.has_value() || unfinished; }
    };

    // What a section says above its text.
    struct Heading {
        QString title;
        QStringList facts;
        std::optional<QString> note;
    };

    // One titled section.
    struct Section {
        QWidget *widget = nullptr;
        StyledLabel *title = nullptr;
        StyledLabel *facts = nullptr;
        StyledLabel *note = nullptr;
        QLabel *text = nullptr;
        CopyButton *copy = nullptr;
        SendToButton *sendTo = nullptr;
    };

    // Absent sections have no widget.
    const Section &original() const { return m_original; }
    const Section &result() const { return m_result; }

protected:
    TextToolEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms, ToolHandoff &handoff,
                          WorkspaceTool from, QWidget *parent);

    // Makes the sections for the texts; the tool calls it once, at the end of its constructor.
    void build(const Texts &texts);
    const HistoryEntryDetail &detail() const { return m_detail; }

    // Derives the tool's view of the entry again, before the headings are read.
    virtual void derive() = 0;
    virtual Heading originalHeading() const = 0;
    virtual Heading resultHeading() const = 0;

    void changeEvent(QEvent *event) override;

private:
    Section makeSection(const QString &text, const std::optional<QString> &original);
    void retranslate();

    HistoryEntryDetail m_detail;
    QStringList m_terms;
    ToolHandoff &m_handoff;
    WorkspaceTool m_from;
    QVBoxLayout *m_layout = nullptr;
    Section m_original;
    Section m_result;
};

} // namespace velmora
