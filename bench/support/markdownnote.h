#pragma once

#include <QString>
#include <QStringList>

namespace velmora::bench {

// A note of about the given size with every kind of paragraph the styler draws, repeated.
inline QString markdownNote(qsizetype size) {
    const QStringList parts = {
        QStringLiteral("## Section heading\n"),
        QStringLiteral("Plain text with **bold**, *italic*, `code` and a [link](https://example.com/page) "
                       "running on long enough to wrap across the column once or twice at the standard size.\n"),
        QStringLiteral("- a bullet item\n  - a nested item\n1. a numbered item\n"),
        QStringLiteral("- [ ] an open task\n- [x] a done task\n"),
        QStringLiteral("> a quoted line that says something worth quoting\n"),
        QStringLiteral("```\nlet code = block();\n```\n"),
        QStringLiteral("---\n"),
        QStringLiteral("日本語の段落も少し入れておく。メモは Markdown で書く。\n"),
    };
    QString text = QStringLiteral("# A long note\n");
    for (int i = 0; text.size() < size; ++i)
        text += parts.at(i % parts.size());
    return text;
}

// One paragraph of inline Markdown and prose, about the given size, without a line break.
inline QString oneParagraph(qsizetype size) {
    const QString sentence = QStringLiteral("Plain text with **bold**, *italic*, `code` and a "
                                            "[link](https://example.com/page) running on and on. ");
    QString text;
    text.reserve(size + sentence.size());
    while (text.size() < size)
        text += sentence;
    return text;
}

} // namespace velmora::bench
