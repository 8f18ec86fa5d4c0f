/*
 * Holds the table of the app's fixed shortcuts, in groups, and turns its entries into text for
 * display. groups() builds the table once with untranslated source strings; title() and capTexts()
 * look the translations up at each call, so text asked for after a language change comes out in
 * the new language. The table is plain text and binds no keys, so an entry has to be kept in step
 * by hand with the code that handles the shortcut.
 */
#include "settings/fixedshortcut.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// The literals are read as UTF-8 because some caps, such as ↑ and ⌫, lie outside ASCII.
FixedShortcut::Key cap(const char *text) {
    return {QString::fromUtf8(text)};
}

} // namespace

QStringList FixedShortcut::capTexts() const {
    QStringList texts;
    // A named key is translated as the space bar whatever its text says, so the flag fits no other
    // key. Other caps are shown as written: Ctrl, Shift and T give those three texts.
    for (const Key &key : keys)
        texts.append(key.named ? QCoreApplication::translate("ShortcutList", "Space", "Space bar key cap") : key.text);
    return texts;
}

QString FixedShortcut::title() const {
    // The comment is part of the lookup, so it must be the one given in the table, as "Run the
    // current tool" has.
    return QCoreApplication::translate("ShortcutList", label.source, label.comment);
}

QString FixedShortcut::title(const Group &group) {
    return QCoreApplication::translate("ShortcutList", group.title.source, group.title.comment);
}

// The caps do not identify an entry: Ctrl and B stand for the sidebar in App and for bold in
// Notes, and Ctrl and F appear in both Notes and History.
const QList<FixedShortcut::Group> &FixedShortcut::groups() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const QList<Group> groups = [] {
        const Key ctrl = cap("Ctrl"), alt = cap("Alt"), shift = cap("Shift");
        const Key space{QStringLiteral("Space"), true};
        // QT_TRANSLATE_NOOP3 expands to a braced pair of source and comment, while
        // QT_TRANSLATE_NOOP gives the bare string. That is why entries with a comment have one
        // pair of braces less around the title.
        return QList<Group>{
            {QT_TRANSLATE_NOOP3("ShortcutList", "App", "Shortcuts section for app-wide shortcuts"),
             {
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Quick switcher")}, {ctrl, cap("K")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Open a pinned tool")}, {ctrl, cap("1–9")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Back")}, {ctrl, cap("[")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Forward")}, {ctrl, cap("]")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Previous sidebar item")}, {alt, cap("↑")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Next sidebar item")}, {alt, cap("↓")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Show or hide sidebar")}, {ctrl, cap("B")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Show or hide the Notes or History list")}, {ctrl, alt, cap("B")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Bigger text")}, {ctrl, cap("+")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Smaller text")}, {ctrl, cap("−")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Actual text size")}, {ctrl, cap("0")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Settings")}, {ctrl, cap(",")}},
             }},
            {QT_TRANSLATE_NOOP3("ShortcutList", "Tools", "Shortcuts section for shortcuts on tool pages"),
             {
                 {QT_TRANSLATE_NOOP3("ShortcutList", "Run the current tool",
                                     "Shortcut that starts the tool's main action"),
                  {ctrl, cap("↩")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Save quick note on Home")}, {ctrl, cap("↩")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Record or stop in Voice Compose")}, {space}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Cancel in Voice Compose")}, {cap("Esc")}},
             }},
            {QT_TRANSLATE_NOOP3("ShortcutList", "Notes", "Shortcuts section for the Notes page"),
             {
                 {{QT_TRANSLATE_NOOP("ShortcutList", "New note")}, {ctrl, cap("N")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Find in note")}, {ctrl, cap("F")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Bold")}, {ctrl, cap("B")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Italic")}, {ctrl, cap("I")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Title")}, {ctrl, shift, cap("T")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Heading")}, {ctrl, shift, cap("H")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Subheading")}, {ctrl, shift, cap("J")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Body")}, {ctrl, shift, cap("B")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Bulleted list")}, {ctrl, shift, cap("7")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Numbered list")}, {ctrl, shift, cap("9")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Checklist")}, {ctrl, shift, cap("L")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Quote")}, {ctrl, cap("'")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Delete note")}, {ctrl, cap("⌫")}},
             }},
            {QT_TRANSLATE_NOOP3("ShortcutList", "History", "Shortcuts section for the History page"),
             {
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Search")}, {ctrl, cap("F")}},
                 {{QT_TRANSLATE_NOOP("ShortcutList", "Delete entry")}, {cap("⌫")}},
             }},
        };
    }();
    return groups;
}

} // namespace velmora
