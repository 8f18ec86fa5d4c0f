/*
 * Picks the input and one result from a run's artifacts and writes them as Markdown, with a
 * first-level title and a second-level heading for each part. hasText() and text() choose through
 * the same Parts, so a menu item switched on by the first agrees with the note made by the second.
 */
#include "history/historyentrynote.h"

#include "history/historyentrylabels.h"

#include <QCoreApplication>

namespace velmora::HistoryEntryNote {

namespace {

// The run's input text and its newest non-empty result, each under its section's title; none
// where the tool has no such title or the run no such text.
struct Parts {
    std::optional<QString> input;
    std::optional<QString> output;

    Parts(const HistoryEntryDetail &detail, const EntrySectionLabels &labels) {
        // The first text input decides, even if its text is none or empty; later inputs are not
        // tried.
        for (const LibraryArtifact &artifact : detail.artifacts) {
            if (artifact.role == LibraryArtifact::Role::Input && artifact.kind == LibraryArtifact::Kind::Text) {
                input = artifact.text;
                break;
            }
        }
        // Walks back from the end, which takes the list to run from oldest to newest. Outputs "A",
        // "B" and "" give "B". The signed index makes an empty list start at -1 and skip the loop.
        for (qsizetype i = detail.artifacts.size() - 1; i >= 0; --i) {
            const LibraryArtifact &artifact = detail.artifacts.at(i);
            if (artifact.role == LibraryArtifact::Role::Output && artifact.kind == LibraryArtifact::Kind::Text &&
                artifact.text && !artifact.text->isEmpty()) {
                output = artifact.text;
                break;
            }
        }
        // The text as stored: a text of spaces is still a text.
        if (!labels.input || (input && input->isEmpty()))
            input.reset();
    }
    bool isEmpty() const { return !input && !output; }
};

} // namespace

bool hasText(const HistoryEntryDetail &detail, const std::optional<EntrySectionLabels> &labels) {
    return labels && !Parts(detail, *labels).isEmpty();
}

std::optional<QString> text(const QString &toolName, const QDateTime &createdAt, const HistoryEntryDetail &detail,
                            const std::optional<EntrySectionLabels> &labels, const QLocale &formattingLocale) {
    if (!labels)
        return std::nullopt;
    const Parts parts(detail, *labels);
    if (parts.isEmpty())
        return std::nullopt;
    QStringList sections;
    // The label can be dereferenced here because Parts drops the input when there is no title for
    // it.
    if (parts.input)
        sections.append(QStringLiteral("## ") + *labels->input + QStringLiteral("\n\n") + *parts.input);
    if (parts.output)
        sections.append(QStringLiteral("## ") + labels->output + QStringLiteral("\n\n") + *parts.output);
    const QString when =
        HistoryEntryLabels::dateTime(createdAt, HistoryEntryLabels::DateStyle::Medium, formattingLocale);
    const QString title =
        QCoreApplication::translate("Workspace", "%1 on %2",
                                    "Title of a note saved from a History entry: tool name, then its date and time")
            .arg(toolName, when);
    sections.prepend(QStringLiteral("# ") + title);
    // A run with a result alone gives the "# " title, a blank line, the "## " heading, a blank
    // line and the text.
    return sections.join(QStringLiteral("\n\n"));
}

} // namespace velmora::HistoryEntryNote
