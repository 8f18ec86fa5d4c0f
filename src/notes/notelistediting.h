#pragma once

// The pure rules behind editing lists in a note: Return continues (and renumbers) a list,
// Backspace removes a list, quote or divider marker, Tab and Shift-Tab indent list items, a
// click toggles a checkbox. Each gives one edit, or none when the key's ordinary behaviour
// applies.

#include "notes/noteedit.h"

#include <QString>

#include <optional>

namespace velmora {

class NoteListEditing {
public:
    struct Item {
        QString indent;
        QString marker; // "-", "*", "+" or digits with their delimiter
        std::optional<qint64> number;
        QString delimiter; // "." or ")", empty for bullets
        QString spacing;
        std::optional<QString> checkbox; // with its trailing white space
        qsizetype markerEnd = 0;
        qsizetype contentStart = 0;
        qsizetype lineEnd = 0; // contents end
    };

    static std::optional<Item> item(const QString &text, const NoteLine &line);
    static std::optional<NoteEdit> continueList(const QString &text, qsizetype caret);
    static std::optional<NoteEdit> removeMarker(const QString &text, qsizetype caret);
    static std::optional<NoteEdit> indent(const QString &text, NoteMarkdown::Range selection, bool outdent);
    // location: where the checkbox's "[" stands.
    static std::optional<NoteEdit> toggleCheckbox(const QString &text, qsizetype location,
                                                  NoteMarkdown::Range selection);
    // One line's contents: three or more of one of "-", "*", "_", spaces and tabs aside.
    static bool isDivider(const QString &contents);
};

} // namespace velmora
