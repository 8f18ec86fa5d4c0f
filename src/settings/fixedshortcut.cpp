#include "settings/fixedshortcut.h"

#include <QCoreApplication>

namespace velmora {

namespace {

FixedShortcut::Key cap(const char *text) {
    return {QString::fromUtf8(text)};
}

} // namespace

QStringList FixedShortcut::capTexts() const {
    QStringList texts;
    for (const Key &key : keys)
        texts.append(key.named ? QCoreApplication::translate("ShortcutList", "Space", "Space bar key cap") : key.text);
    return texts;
}

QString FixedShortcut::title() const {
    return QCoreApplication::translate("ShortcutList", label, comment);
}

QString FixedShortcut::title(const Group &group) {
    return QCoreApplication::translate("ShortcutList", group.title, group.comment);
}

const QList<FixedShortcut::Group> &FixedShortcut::groups() {
    static const QList<Group> groups = [] {
        const Key ctrl = cap("Ctrl"), alt = cap("Alt"), shift = cap("Shift");
        const Key space{QStringLiteral("Space"), true};
        return QList<Group>{
            {QT_TRANSLATE_NOOP("ShortcutList", "App"),
             "Shortcuts section for app-wide shortcuts",
             {
                 {QT_TRANSLATE_NOOP("ShortcutList", "Quick switcher"), nullptr, {ctrl, cap("K")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Open a pinned tool"), nullptr, {ctrl, cap("1–9")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Back"), nullptr, {ctrl, cap("[")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Forward"), nullptr, {ctrl, cap("]")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Previous sidebar item"), nullptr, {alt, cap("↑")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Next sidebar item"), nullptr, {alt, cap("↓")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Show or hide sidebar"), nullptr, {ctrl, cap("B")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Show or hide the Notes or History list"),
                  nullptr,
                  {ctrl, alt, cap("B")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Bigger text"), nullptr, {ctrl, cap("+")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Smaller text"), nullptr, {ctrl, cap("−")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Actual text size"), nullptr, {ctrl, cap("0")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Settings"), nullptr, {ctrl, cap(",")}},
             }},
            {QT_TRANSLATE_NOOP("ShortcutList", "Tools"),
             "Shortcuts section for shortcuts on tool pages",
             {
                 {QT_TRANSLATE_NOOP("ShortcutList", "Run the current tool"),
                  "Shortcut that starts the tool's main action",
                  {ctrl, cap("↩")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Save quick note on Home"), nullptr, {ctrl, cap("↩")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Record or stop in Voice Compose"), nullptr, {space}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Cancel in Voice Compose"), nullptr, {cap("Esc")}},
             }},
            {QT_TRANSLATE_NOOP("ShortcutList", "Notes"),
             "Shortcuts section for the Notes page",
             {
                 {QT_TRANSLATE_NOOP("ShortcutList", "New note"), nullptr, {ctrl, cap("N")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Find in note"), nullptr, {ctrl, cap("F")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Bold"), nullptr, {ctrl, cap("B")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Italic"), nullptr, {ctrl, cap("I")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Title"), nullptr, {ctrl, shift, cap("T")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Heading"), nullptr, {ctrl, shift, cap("H")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Subheading"), nullptr, {ctrl, shift, cap("J")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Body"), nullptr, {ctrl, shift, cap("B")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Bulleted list"), nullptr, {ctrl, shift, cap("7")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Numbered list"), nullptr, {ctrl, shift, cap("9")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Checklist"), nullptr, {ctrl, shift, cap("L")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Quote"), nullptr, {ctrl, cap("'")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Delete note"), nullptr, {ctrl, cap("⌫")}},
             }},
            {QT_TRANSLATE_NOOP("ShortcutList", "History"),
             "Shortcuts section for the History page",
             {
                 {QT_TRANSLATE_NOOP("ShortcutList", "Search"), nullptr, {ctrl, cap("F")}},
                 {QT_TRANSLATE_NOOP("ShortcutList", "Delete entry"), nullptr, {cap("⌫")}},
             }},
        };
    }();
    return groups;
}

} // namespace velmora
