#pragma once

#include "library/history.h"
#include "tools/summarize/summarystyle.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;

namespace velmora {

class CopyButton;
class SendToButton;
class StyledLabel;
class ToolHandoff;

// The body of a History entry page for a Summarize run: the "Original" section with the text that
// was summarized and the "Summary" section with the summary, each with a line of facts (style,
// language, length), Copy and Send to, and for a run that did not finish a note above the
// summary. Search terms are highlighted in both texts. It only reads.
class SummarizeEntrySections : public QWidget {
    Q_OBJECT
public:
    // What the sections show, derived from the entry.
    struct Content {
        std::optional<QString> inputText;
        std::optional<QString> inputLanguage;
        std::optional<QString> outputText;
        std::optional<QString> outputLanguage;
        std::optional<QString> note;
        std::optional<SummaryStyle> style;

        static Content from(const HistoryEntryDetail &detail);
        // Facts in order; texts and language names in the in-app language.
        QStringList originalFacts() const;
        QStringList summaryFacts() const;
        bool hasOriginal() const { return inputText.has_value(); }
        bool hasSummary() const { return outputText.has_value() || note.has_value(); }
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

    SummarizeEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms, ToolHandoff &handoff,
                           QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    // Absent sections have no widget.
    const Section &original() const { return m_original; }
    const Section &summary() const { return m_summary; }

protected:
    void changeEvent(QEvent *event) override;

private:
    Section makeSection(const QString &text, const std::optional<QString> &original);
    void retranslate();

    HistoryEntryDetail m_detail;
    QStringList m_terms;
    ToolHandoff &m_handoff;
    Content m_content;
    Section m_original;
    Section m_summary;
};

} // namespace velmora
