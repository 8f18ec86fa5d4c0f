/*
 * Builds the read-only sections that show a recorded check's original and corrected text.
 * Content::from picks the two texts out of the entry's artifacts and measures those that can be
 * counted at once. The constructor makes a section only for a text that exists and starts a
 * TextCount for a length still open. Labels, sizes and the note are filled in by retranslate,
 * which runs at the end of construction, after each late count and when the language changes.
 */
#include "tools/proofread/proofreadentrysections.h"

#include "text/countlabel.h"
#include "text/languagename.h"
#include "text/textcount.h"
#include "tools/proofread/proofreadtext.h"
#include "ui/styledlabel.h"
#include "workspace/entrysection.h"

#include <QEvent>
#include <QLocale>
#include <QVBoxLayout>

namespace velmora {

namespace {

bool isText(const LibraryArtifact &artifact, LibraryArtifact::Role role) {
    return artifact.role == role && artifact.kind == LibraryArtifact::Kind::Text;
}

} // namespace

// Takes the first text input but the last text output: with outputs A and then B, the loop without
// a break leaves B. Artifacts of another role or kind are passed over, and a text that is not
// found stays unset.
ProofreadEntrySections::Content ProofreadEntrySections::Content::from(const HistoryEntryDetail &detail) {
    Content content;
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (isText(artifact, LibraryArtifact::Role::Input)) {
            // Text and language come from the same artifact, so the language always belongs to the
            // text shown.
            content.inputText = artifact.text;
            content.inputLanguage = artifact.language;
            break;
        }
    }
    // The text as the user left it: the last one written back.
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (isText(artifact, LibraryArtifact::Role::Output))
            content.outputText = artifact.text;
    }
    // A length can stay unset although its text is there; the constructor takes that as the sign
    // to count in the background.
    if (content.inputText)
        content.inputLength = TextCount::atOnce(*content.inputText, content.inputLanguage);
    if (content.outputText)
        content.outputLength = TextCount::atOnce(*content.outputText, content.inputLanguage);
    content.partial = detail.outcome == ActivityEvent::Outcome::Partial;
    return content;
}

// Leaves out what isn't known, so the list can be empty, or hold the language alone until the
// count arrives.
QStringList ProofreadEntrySections::Content::originalStats() const {
    QStringList stats;
    if (inputLanguage)
        stats.append(languageDisplayName(*inputLanguage, QLocale().name()));
    if (inputLength)
        stats.append(countLabel(*inputLength));
    return stats;
}

QStringList ProofreadEntrySections::Content::correctedStats() const {
    // Counted as the original is: a corrected Japanese text is still counted in characters.
    return outputLength ? QStringList{countLabel(*outputLength)} : QStringList{};
}

ProofreadEntrySections::ProofreadEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms,
                                               ToolHandoff &handoff, QWidget *parent)
    : QWidget(parent), m_content(Content::from(detail)), m_terms(searchTerms) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    if (m_content.inputText) {
        m_original = new EntrySection(this);
        m_original->setActions(
            new EntryTextActions(handoff, *m_content.inputText, std::nullopt, ProofreadText::original()));
        auto *body = new QWidget;
        auto *stack = new QVBoxLayout(body);
        stack->setContentsMargins(0, 0, 0, 0);
        m_originalText = makeEntryText(*m_content.inputText, m_terms, this);
        stack->addWidget(m_originalText);
        m_original->setContent(body);
        column->addWidget(m_original);
    }
    if (m_content.outputText) {
        m_corrected = new EntrySection(this);
        m_corrected->setActions(
            new EntryTextActions(handoff, *m_content.outputText, std::nullopt, ProofreadText::corrected()));
        auto *body = new QWidget;
        auto *stack = new QVBoxLayout(body);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        // The note is made only inside the corrected section, so a partial check without an output
        // text shows none. It is added before the text to stand above it, and gets its words in
        // retranslate.
        if (m_content.partial) {
            m_note = new StyledLabel(QString(), Typography::Body);
            m_note->setColor(ColorName::TextSecondary);
            m_note->setWordWrap(true);
            stack->addWidget(m_note);
        }
        m_correctedText = makeEntryText(*m_content.outputText, m_terms, this);
        stack->addWidget(m_correctedText);
        m_corrected->setContent(body);
        column->addWidget(m_corrected);
    }
    column->addStretch(1);
    // Serves both texts: the pointer to member says which length the result goes into. The text
    // and length references are used only during the call; the handler that runs later keeps just
    // the counter and the member pointer.
    const auto counter = [this](const std::optional<QString> &text, const std::optional<TextLength> &length,
                                std::optional<TextLength> Content::*field) {
        // A long text is counted off the main thread, and its count shown when it comes.
        if (!text || length)
            return;
        // As a child of this widget, and with the widget as the connection's context, the counter
        // cannot deliver a result to sections that are gone.
        auto *count = new TextCount(this);
        connect(count, &TextCount::counted, this, [this, count, field] {
            m_content.*field = count->length();
            retranslate();
        });
        // Starts only after the connection is made, so the result cannot be missed.
        count->count(*text, m_content.inputLanguage);
    };
    counter(m_content.inputText, m_content.inputLength, &Content::inputLength);
    counter(m_content.outputText, m_content.outputLength, &Content::outputLength);
    retranslate();
}

void ProofreadEntrySections::retranslate() {
    if (m_original) {
        m_original->setLabel(ProofreadText::original());
        m_original->setStats(m_content.originalStats());
        // The cast holds because the constructor gives both sections an EntryTextActions; other
        // actions there would need a change here too.
        static_cast<EntryTextActions *>(m_original->actions())->setLabel(ProofreadText::original());
    }
    if (m_corrected) {
        m_corrected->setLabel(ProofreadText::corrected());
        m_corrected->setStats(m_content.correctedStats());
        static_cast<EntryTextActions *>(m_corrected->actions())->setLabel(ProofreadText::corrected());
    }
    if (m_note)
        m_note->setText(ProofreadText::stoppedNote());
}

void ProofreadEntrySections::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
