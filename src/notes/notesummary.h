#pragma once

// A note described from its Markdown text alone: its title, second line, preview, blank test
// and counts. A note has no stored title; every list computes it from the text.

#include "library/records.h"
#include "workspace/datesection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

class NoteSummary {
public:
    struct Stats {
        qint64 lines = 0;
        qint64 words = 0;
        qint64 characters = 0;
        bool operator==(const Stats &) const = default;
    };

    // "New Note" in the interface language at the moment of the call.
    static QString newNoteTitle();

    // True when the text holds nothing but white space.
    static bool isBlank(const QString &text);
    // One line without its leading white space, its block markers (any number, any order) and
    // the spaces around what is left.
    static QString stripMarkers(const QString &line);
    // A line a summary gives is cut after this many characters: more than a list row, a card, a
    // dialog or a file name shows of it, so a note of one long paragraph (a paste of megabytes) is
    // not copied, stripped and laid out whole each time a list names it.
    static constexpr qsizetype kLongestLine = 1000;

    // The first `count` lines that say something once stripped, stripped, each cut after
    // kLongestLine characters.
    static QStringList leadingLines(const QString &text, int count = 2);
    // Whether leadingLines would find a line: stops at the first line with text, and strips only
    // a line that starts with what could be a marker.
    static bool hasTitle(const QString &text);
    static QString title(const QString &text);
    static std::optional<QString> subtitle(const QString &text);
    // The body after the first line, flattened for display; empty for a one-line note.
    static QString preview(const QString &text);
    // The lines preview() joins with line feeds, one at a time, until line returns false: a
    // caller that shows only the start of the preview reads no more of the note than that.
    static void previewLines(const QString &text, const std::function<bool(const QString &)> &line);
    // What searchSnippet gives of preview(text), reading the note only as far as the snippet
    // needs: to the first occurrence of a term and `length` characters on.
    static std::optional<QString> previewSnippet(const QString &text, const QStringList &terms, qsizetype back,
                                                 qsizetype length);
    static Stats stats(const QString &text);
    // The notes, newest edit first, cut into the note list's sections: where each begins.
    static QList<DateSectionStart> dateSections(const QList<LibraryNote> &notes, const QDateTime &now,
                                                const icu::Calendar &calendar);

    // The lines of the text as the platform enumerates them (LF, CR, CR LF, NEL, LS, PS end a
    // line), without their terminators.
    static QStringList lines(const QString &text);
};

} // namespace velmora
