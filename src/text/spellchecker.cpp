/*
 * Answers whether Hunspell accepts a word in a language. A lookup takes the language's loaded
 * dictionary or, the first time, checks the folder and loads the pair of files; it then composes
 * the word, converts it to the dictionary's encoding and asks Hunspell. Loaded dictionaries stay
 * in m_loaded as long as the checker lives, so later lookups skip the folder.
 */
#include "text/spellchecker.h"

#include <QDir>
#include <QFile>

#include <hunspell/hunspell.hxx>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <string>

namespace velmora {

namespace {

// The word in the dictionary's own encoding; none when the encoding cannot hold it (the word
// then cannot be in the dictionary).
std::optional<std::string> encodedFor(const Hunspell &dictionary, const QString &word) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open(dictionary.get_dict_encoding().c_str(), &status), &ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    // Stop at a character the encoding lacks rather than write a substitute that might be a
    // word of its own.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const icu::UnicodeString unicode(reinterpret_cast<const UChar *>(word.utf16()), int32_t(word.size()));
    // Four bytes per UTF-16 unit and four to spare, so 5 units get 24 bytes; a result that still
    // did not fit would set a failing status and give none.
    std::string bytes(size_t(unicode.length()) * 4 + 4, '\0');
    const int32_t length = unicode.extract(bytes.data(), int32_t(bytes.size()), converter.get(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    bytes.resize(size_t(length));
    return bytes;
}

} // namespace

QString HunspellChecker::systemFolder() {
    return QStringLiteral("/usr/share/hunspell");
}

HunspellChecker::HunspellChecker(QString folder) : m_folder(std::move(folder)) {}

HunspellChecker::~HunspellChecker() = default;

QStringList HunspellChecker::languages() {
    QStringList names;
    const QDir folder(m_folder);
    for (const QString &dic : folder.entryList({QStringLiteral("*.dic")}, QDir::Files | QDir::Readable, QDir::Name)) {
        const QString name = dic.chopped(4);
        if (QFile::exists(folder.filePath(name + QStringLiteral(".aff"))))
            names.append(name);
    }
    return names;
}

std::optional<bool> HunspellChecker::isSpelledCorrectly(const QString &word, const QString &language) {
    auto loaded = m_loaded.find(language);
    if (loaded == m_loaded.end()) {
        // An unknown language is not remembered, so a dictionary installed later is found by the
        // next lookup.
        if (language.contains(u'/') || !languages().contains(language))
            return std::nullopt;
        const QDir folder(m_folder);
        const QByteArray aff = QFile::encodeName(folder.filePath(language + QStringLiteral(".aff")));
        const QByteArray dic = QFile::encodeName(folder.filePath(language + QStringLiteral(".dic")));
        loaded = m_loaded.emplace(language, std::make_unique<Hunspell>(aff.constData(), dic.constData())).first;
    }
    // Tested after the load, so an empty word in a language without a dictionary gives none, not
    // true.
    if (word.isEmpty())
        return true;
    // The dictionaries hold composed forms.
    const std::optional<std::string> encoded =
        encodedFor(*loaded->second, word.normalized(QString::NormalizationForm_C));
    // A word the encoding cannot hold is misspelled, not unanswered.
    return encoded && loaded->second->spell(*encoded);
}

} // namespace velmora
