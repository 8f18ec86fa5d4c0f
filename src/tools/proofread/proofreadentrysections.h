#pragma once

#include "library/history.h"
#include "text/countlabel.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace velmora {

class EntrySection;
class EntryTextActions;
class StyledLabel;
class ToolHandoff;

// The body of a History entry page for a Proofread check: the "Original" section with the text
// as the check began and the "Corrected" section with the text after review, each with its size
// (and the original's language), Copy and Send to, and the search terms marked. A check that
// stopped or partly failed carries a note above the corrected text. It only reads.
class ProofreadEntrySections : public QWidget {
    Q_OBJECT
public:
    // What the sections show, taken from the entry.
    struct Content {
        std::optional<QString> inputText;
        std::optional<QString> inputLanguage;
        std::optional<QString> outputText;
        // The texts' lengths (the corrected text counted as the original is): a short text's,
        // measured with it; a long one's once counted off the main thread.
        std::optional<TextLength> inputLength;
        std::optional<TextLength> outputLength;
        bool partial = false;

        static Content from(const HistoryEntryDetail &detail);
        // In the in-app language.
        QStringList originalStats() const;
        QStringList correctedStats() const;
    };

    ProofreadEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms, ToolHandoff &handoff,
                           QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    // Null when absent.
    EntrySection *original() const { return m_original; }
    EntrySection *corrected() const { return m_corrected; }
    StyledLabel *note() const { return m_note; }
    QWidget *originalText() const { return m_originalText; }
    QWidget *correctedText() const { return m_correctedText; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Content m_content;
    QStringList m_terms;
    EntrySection *m_original = nullptr;
    EntrySection *m_corrected = nullptr;
    StyledLabel *m_note = nullptr;
    QWidget *m_originalText = nullptr;
    QWidget *m_correctedText = nullptr;
};

} // namespace velmora
