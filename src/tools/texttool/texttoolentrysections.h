#pragma once

#include "library/history.h"
#include "text/countlabel.h"
#include "workspace/workspacetool.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velmora {

class CopyButton;
class SendToButton;
class StyledLabel;
class TextCount;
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
        // The texts' lengths: a short text's, measured with the texts; a long one's once the
        // sections have counted it off the main thread.
        std::optional<TextLength> inputLength;
        std::optional<TextLength> outputLength;
        // The run has an outcome other than completed.
        bool unfinished = false;
        // What an unfinished run's result section says above it, in the in-app language.
        std::optional<QString> note;

        static Texts from(const HistoryEntryDetail &detail);
        // The texts as a tool's content, whose note is `stopped` when an unfinished run left
        // some text and `failed` when it left none.
        template <typename Content>
        static Content of(const HistoryEntryDetail &detail, const QString &stopped, const QString &failed) {
            Content content;
            static_cast<Texts &>(content) = from(detail);
            if (content.unfinished)
                content.note = content.outputText ? stopped : failed;
            return content;
        }
        bool hasInput() const { return inputText.has_value(); }
        // An unfinished run shows its note even without text.
        bool hasResult() const { return outputText.has_value() || unfinished; }
        // The input's facts: its language's name when there is one, then its length once known.
        QStringList inputFacts(const std::optional<QString> &languageName) const;
    };

    // The run's measurements; none when there are none or they do not decode.
    template <typename Measurements>
    static std::optional<Measurements> measurements(const HistoryEntryDetail &detail) {
        return detail.measurements ? Measurements::decode(*detail.measurements) : std::nullopt;
    }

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
        // The text: a label, or a LongTextView for a long one (makeEntryText).
        QWidget *text = nullptr;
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
    // Gives the texts the lengths of long texts counted so far.
    void addLengths(Texts &texts) const;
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
    // Long texts are counted on a worker thread; the headings follow when a count comes.
    TextCount *m_inputCount = nullptr;
    TextCount *m_outputCount = nullptr;
};

// The sections of a tool whose view of the entry is a `Content`: a `Texts` that makes itself
// from the entry (`Content::from`) and gives the two sections' headings (`headings()`, in the
// in-app language).
template <typename C, WorkspaceTool tool>
class TextToolEntrySectionsOf : public TextToolEntrySections {
public:
    using Content = C;

    TextToolEntrySectionsOf(const HistoryEntryDetail &detail, const QStringList &searchTerms, ToolHandoff &handoff,
                            QWidget *parent = nullptr)
        : TextToolEntrySections(detail, searchTerms, handoff, tool, parent), m_content(Content::from(detail)) {
        build(m_content);
    }

    const Content &content() const { return m_content; }

protected:
    // Notes, facts and names are texts of the in-app language.
    void derive() override {
        m_content = Content::from(detail());
        addLengths(m_content);
    }
    Heading originalHeading() const override { return m_content.headings().first; }
    Heading resultHeading() const override { return m_content.headings().second; }

private:
    Content m_content;
};

} // namespace velmora
