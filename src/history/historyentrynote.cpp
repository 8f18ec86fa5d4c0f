#include "history/historyentrynote.h"

#include "history/historyentrylabels.h"

#include <QCoreApplication>

namespace velmora::HistoryEntryNote {

std::optional<QString> text(const QString &toolName, const QDateTime &createdAt, const HistoryEntryDetail &detail,
                            const std::optional<EntrySectionLabels> &labels, const QLocale &formattingLocale) {
    if (!labels)
        return std::nullopt;
    std::optional<QString> input;
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (artifact.role == LibraryArtifact::Role::Input && artifact.kind == LibraryArtifact::Kind::Text) {
            input = artifact.text;
            break;
        }
    }
    std::optional<QString> output;
    for (qsizetype i = detail.artifacts.size() - 1; i >= 0; --i) {
        const LibraryArtifact &artifact = detail.artifacts.at(i);
        if (artifact.role == LibraryArtifact::Role::Output && artifact.kind == LibraryArtifact::Kind::Text &&
            artifact.text && !artifact.text->isEmpty()) {
            output = artifact.text;
            break;
        }
    }
    QStringList sections;
    const auto add = [&sections](const std::optional<QString> &title, const std::optional<QString> &body) {
        // The text as stored: a text of spaces is still a text.
        if (title && body && !body->isEmpty())
            sections.append(QStringLiteral("## ") + *title + QStringLiteral("\n\n") + *body);
    };
    add(labels->input, input);
    add(labels->output, output);
    if (sections.isEmpty())
        return std::nullopt;
    const QString when =
        HistoryEntryLabels::dateTime(createdAt, HistoryEntryLabels::DateStyle::Medium, formattingLocale);
    const QString title =
        QCoreApplication::translate("Workspace", "%1 on %2",
                                    "Title of a note saved from a History entry: tool name, then its date and time")
            .arg(toolName, when);
    sections.prepend(QStringLiteral("# ") + title);
    return sections.join(QStringLiteral("\n\n"));
}

} // namespace velmora::HistoryEntryNote
