#pragma once

#include "text/spellchecker.h"

namespace velmora {

// Knows the words it is given per language; remembers the thread of each lookup.
class FakeSpellChecker : public SpellChecker {
public:
    QStringList languages() override {
        QStringList names = words.keys();
        names.sort();
        return names;
    }
    std::optional<bool> isSpelledCorrectly(const QString &word, const QString &language) override {
        lookupThreads.append(QThread::currentThread());
        const auto known = words.constFind(language);
        if (known == words.cend())
            return std::nullopt;
        return known->contains(word);
    }

    QHash<QString, QSet<QString>> words;
    QList<QThread *> lookupThreads;
};

} // namespace velmora
