#pragma once

#include "tools/texttool/texttoolentrysections.h"
#include "tools/translate/translatetone.h"

#include <QStringList>

#include <optional>

namespace velmora {

// The body of a History entry page for a Translate run: the "Original" section with the text
// that was translated and the "Translation" section with the result, each with a line of facts
// (language, tone, length), Copy and Send to, and for a run that did not finish a note above the
// translation. Search terms are highlighted in both texts. It only reads.
class TranslateEntrySections : public TextToolEntrySections {
    Q_OBJECT
public:
    // What the sections show, derived from the entry.
    struct Content : Texts {
        std::optional<QString> note;
        std::optional<TranslateTone> tone;

        static Content from(const HistoryEntryDetail &detail);
        // Facts in order; texts in the in-app language.
        QStringList originalFacts() const;
        QStringList translationFacts() const;
    };

    TranslateEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms, ToolHandoff &handoff,
                           QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    const Section &translation() const { return result(); }

    // The language's own name for "ja" and "en"; none for any other code.
    static std::optional<QString> languageName(const std::optional<QString> &code);

protected:
    void derive() override;
    Heading originalHeading() const override;
    Heading resultHeading() const override;

private:
    Content m_content;
};

} // namespace velmora
