#pragma once

// Single-word spelling lookups in the system's dictionaries.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <map>
#include <memory>
#include <optional>

class Hunspell;

namespace velmora {

// Blocking and not thread-safe: the spelling service keeps its checker on a thread of its own.
class SpellChecker {
public:
    virtual ~SpellChecker() = default;
    // The languages with a dictionary, named as their files are ("en_US", "en_GB"), sorted.
    virtual QStringList languages() = 0;
    // Whether the word is spelled correctly in the language; none when the language has no
    // dictionary. Canonically equivalent spellings get the same answer.
    virtual std::optional<bool> isSpelledCorrectly(const QString &word, const QString &language) = 0;
};

// Hunspell over the dictionaries of a folder: a language is a pair of "<language>.aff" and
// "<language>.dic" files there, loaded on its first lookup.
class HunspellChecker : public SpellChecker {
public:
    // Where Debian's hunspell-* packages put their dictionaries.
    static QString systemFolder();

    explicit HunspellChecker(QString folder = systemFolder());
    ~HunspellChecker() override;

    QStringList languages() override;
    std::optional<bool> isSpelledCorrectly(const QString &word, const QString &language) override;

private:
    QString m_folder;
    std::map<QString, std::unique_ptr<Hunspell>> m_loaded;
};

} // namespace velmora
