#include "llm/promptecho.h"

#include <QRegularExpression>
#include <QSet>

namespace velmora {

namespace {

// Shorter lines ("Rules:") are too common in ordinary text to tell an echo.
constexpr qsizetype kInstructionLength = 24;

const QRegularExpression &tagPattern() {
    static const QRegularExpression pattern(QStringLiteral("</?[A-Za-z][A-Za-z0-9_-]*>"));
    return pattern;
}

const QRegularExpression &openingLinePattern() {
    static const QRegularExpression pattern(QStringLiteral("^<([A-Za-z][A-Za-z0-9_-]*)>$"));
    return pattern;
}

void addTags(const QString &text, QSet<QString> &tags) {
    for (auto it = tagPattern().globalMatch(text); it.hasNext();)
        tags.insert(it.next().captured());
}

struct Scaffold {
    QSet<QString> tags;
    QSet<QString> expectedTags;
    QStringList instructions;
    QString content; // the tagged blocks' contents, one after another

    void addMessage(const LLMMessage &message) {
        if (message.role == QLatin1String("assistant")) {
            addTags(message.content, expectedTags);
            content += message.content + QLatin1Char('\n');
            return;
        }
        const QStringList lines = message.content.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch opening = openingLinePattern().match(lines[i]);
            // A block ends at the last closing line, as the text inside may hold one itself.
            const qsizetype closing =
                opening.hasMatch() ? lines.lastIndexOf(QStringLiteral("</%1>").arg(opening.captured(1))) : -1;
            if (closing > i) {
                tags.insert(lines[i]);
                tags.insert(lines[closing]);
                content += lines.mid(i + 1, closing - i - 1).join(QLatin1Char('\n')) + QLatin1Char('\n');
                i = closing;
                continue;
            }
            addTags(lines[i], tags);
            QString line = lines[i].trimmed();
            // A rule may come back without its bullet.
            if (line.startsWith(QLatin1String("* ")) || line.startsWith(QLatin1String("- ")))
                line = line.mid(2);
            if (line.size() >= kInstructionLength)
                instructions.append(line);
        }
    }
};

} // namespace

bool PromptEcho::carries(const QString &reply, const LLMChatRequest &request) {
    Scaffold scaffold;
    for (const LLMMessage &message : request.messages)
        scaffold.addMessage(message);
    // A tool breaks a tag inside the user's own text with a word joiner so it cannot close the
    // block; the reply may bring that tag back whole, and it is still the user's text.
    scaffold.content.remove(QChar(0x2060));
    for (const QString &tag : std::as_const(scaffold.tags)) {
        if (!scaffold.expectedTags.contains(tag) && !scaffold.content.contains(tag) && reply.contains(tag))
            return true;
    }
    for (const QString &line : std::as_const(scaffold.instructions)) {
        if (!scaffold.content.contains(line) && reply.contains(line))
            return true;
    }
    return false;
}

} // namespace velmora
