#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The application's own shortcuts as the Shortcuts pane lists them: a display table only, which
// binds nothing. Labels and titles are untranslated keys of the "ShortcutList" context; caps
// are shown as written, except the translated "Space".
struct FixedShortcut {
    // A text and its comment, marked with QT_TRANSLATE_NOOP3 (or QT_TRANSLATE_NOOP without a comment).
    struct Text {
        const char *source;
        const char *comment = nullptr;
    };
    struct Key {
        QString text;
        // Translated at display (only "Space").
        bool named = false;
    };
    struct Group {
        Text title;
        QList<FixedShortcut> shortcuts;
    };

    Text label;
    QList<Key> keys;

    // The caps in the interface language.
    QStringList capTexts() const;
    QString title() const;

    // App, Tools, Notes and History, built once.
    static const QList<Group> &groups();
    static QString title(const Group &group);
};

} // namespace velmora
