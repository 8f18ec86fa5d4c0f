#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The application's own shortcuts as the Shortcuts pane lists them: a display table only, which
// binds nothing. Labels and titles are untranslated keys of the "ShortcutList" context; caps
// are shown as written, except the translated "Space".
struct FixedShortcut {
    struct Key {
        QString text;
        // Translated at display (only "Space").
        bool named = false;
    };
    struct Group {
        const char *title;
        const char *comment;
        QList<FixedShortcut> shortcuts;
    };

    const char *label;
    const char *comment = nullptr;
    QList<Key> keys;

    // The caps in the interface language.
    QStringList capTexts() const;
    QString title() const;

    // App, Tools, Notes and History, built once.
    static const QList<Group> &groups();
    static QString title(const Group &group);
};

} // namespace velmora
