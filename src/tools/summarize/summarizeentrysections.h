#pragma once

#include "tools/summarize/summarystyle.h"
#include "tools/texttool/texttoolentrysections.h"

#include <QStringList>

#include <optional>

namespace velmora {

// The body of a History entry page for a Summarize run: the "Original" section with the text that
// was summarized and the "Summary" section with the summary, each with a line of facts (style,
// language, length), Copy and Send to, and for a run that did not finish a note above the
// summary. Search terms are highlighted in both texts. It only reads.
class SummarizeEntrySections : public TextToolEntrySections {
    Q_OBJECT
public:
    // What the sections show, derived from the entry.
    struct Content : Texts {
        std::optional<QString> note;
        std::optional<SummaryStyle> style;

        static Content from(const HistoryEntryDetail &detail);
        // Facts in order; texts and language names in the in-app language.
        QStringList originalFacts() const;
        QStringList summaryFacts() const;
    };

    SummarizeEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms, ToolHandoff &handoff,
                           QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    const Section &summary() const { return result(); }

protected:
    void derive() override;
    Heading originalHeading() const override;
    Heading resultHeading() const override;

private:
    Content m_content;
};

} // namespace velmora
