/*
 * Loads the dictation settings into members once, at construction; afterwards each setter passes
 * its change to Defaults and emits its signal only when update returns true. Text for the
 * vocabulary is split into terms, merged in front of the current list and saved through
 * setVocabulary. The cleanup context is built from the members alone, with free text passed
 * through sanitize, which leaves the stored text untouched.
 */
#include "recording/dictationcontext.h"

#include "core/defaults.h"
#include "recording/recordingsettings.h"
#include "text/characters.h"
#include "text/wordcount.h"

#include <QTextBoundaryFinder>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <functional>

namespace velmora {

namespace {

// Tab needs its own test because Unicode classes it as a control character, not a space separator.
bool isBlank(char32_t c) {
    return c == u'\t' || QChar::category(c) == QChar::Separator_Space;
}

// Splits the text at every user-perceived character for which isSeparator holds; empty pieces
// are dropped.
QStringList splitCharacters(const QString &text, const std::function<bool(QStringView)> &isSeparator) {
    QStringList pieces;
    QString current;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder returns -1 past the last boundary, which ends the loop; empty text yields no
    // pieces.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QStringView character = QStringView(text).mid(start, end - start);
        start = end;
        if (isSeparator(character)) {
            if (!current.isEmpty())
                pieces.append(current);
            current.clear();
        } else {
            current += character;
        }
    }
    // The last piece has no separator after it, so it is added here.
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

bool startsWithLineBreak(QStringView character) {
    // A CR LF pair is one grapheme, so it arrives whole and is judged by its first code point.
    return !character.isEmpty() && isLineBreak(character.toUcs4().first());
}

// The root locale keeps keys the same whatever the user's language; Turkish rules, for example,
// would lower "I" differently.
QString lowered(const QString &text) {
    icu::UnicodeString unicode(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    unicode.toLower(icu::Locale::getRoot());
    return QString(reinterpret_cast<const QChar *>(unicode.getBuffer()), unicode.length());
}

} // namespace

DictationContext::DictationContext(Defaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults) {
    // Stored text that names no known field falls back to Unspecified.
    m_field = dictationFieldFromString(defaults.storedOrDefault(kDictationField)).value_or(DictationField::Unspecified);
    m_fieldName = defaults.storedOrDefault(kDictationFieldName);
    m_about = defaults.storedOrDefault(kDictationAbout);
    m_vocabulary = defaults.storedOrDefault(kDictationVocabulary);
}

void DictationContext::setField(DictationField field) {
    if (m_defaults.update(kDictationField, toString(field), m_field, field))
        emit fieldChanged();
}

void DictationContext::setFieldName(const QString &name) {
    if (m_defaults.update(kDictationFieldName, m_fieldName, name))
        emit fieldNameChanged();
}

void DictationContext::setAbout(const QString &about) {
    if (m_defaults.update(kDictationAbout, m_about, about))
        emit aboutChanged();
}

void DictationContext::setVocabulary(const QStringList &terms) {
    if (m_defaults.update(kDictationVocabulary, m_vocabulary, terms))
        emit vocabularyChanged();
}

QStringList DictationContext::vocabularyTerms(const QString &text) {
    const QStringList pieces = splitCharacters(text, [](QStringView character) {
        return character == u"," || character == u"\u3001" || startsWithLineBreak(character);
    });
    QStringList terms;
    for (const QString &piece : pieces) {
        const QString term = trimmedBy(piece, isBlank);
        if (!term.isEmpty())
            terms.append(term);
    }
    return terms;
}

// Works on a copy and saves once at the end. With [Foo, Bar] stored, "bar, Baz" removes Bar from
// the copy, collects [bar, Baz] and saves [bar, Baz, Foo].
QStringList DictationContext::addVocabulary(const QString &text) {
    const QStringList terms = vocabularyTerms(text);
    if (terms.isEmpty())
        return {};
    QStringList working = m_vocabulary;
    QStringList added, rejected;
    QStringList addedKeys;
    for (const QString &term : terms) {
        const QString key = lowered(term);
        // Within one input the first accepted spelling wins; later repeats are skipped without
        // being reported as refused.
        if (addedKeys.contains(key))
            continue;
        qsizetype match = -1;
        for (qsizetype i = 0; i < working.size(); ++i) {
            if (lowered(working[i]) == key) {
                match = i;
                break;
            }
        }
        // Tested before any removal, so a refused term leaves an existing entry in place.
        if (countCharacters(term) > kTermLimit) {
            rejected.append(term);
            continue;
        }
        // Counts both lists, as accepted terms have yet to be joined. With 99 stored, one new term
        // fits and the next is refused; a match still passes when full, since it replaces an
        // entry.
        if (match < 0 && added.size() + working.size() >= kVocabularyLimit) {
            rejected.append(term);
            continue;
        }
        if (match >= 0)
            working.removeAt(match);
        added.append(term);
        addedKeys.append(key);
    }
    // With nothing accepted, the setter is not called.
    if (added.isEmpty())
        return rejected;
    setVocabulary(added + working);
    return rejected;
}

void DictationContext::removeVocabulary(const QString &term) {
    QStringList kept = m_vocabulary;
    kept.removeAll(term);
    setVocabulary(kept);
}

std::optional<QString> DictationContext::sanitize(const QString &text, qint64 limit) {
    // Dropping empty pieces makes a run of line breaks one space: "a\n\nb" becomes "a b".
    const QString oneLine = splitCharacters(text, startsWithLineBreak).join(QLatin1Char(' '));
    // Trimmed first so that leading blanks don't use up the limit, and again because the cut may
    // end on a blank: "ab cd" cut to 3 is "ab ", then "ab".
    const QString cut = trimmedBy(firstCharacters(trimmedBy(oneLine, isBlank), limit), isBlank);
    if (cut.isEmpty())
        return std::nullopt;
    return cut;
}

CleanupContext DictationContext::cleanupContext() const {
    CleanupContext context;
    // The typed name counts only while the field is Other; otherwise it stays stored but unused.
    context.field = m_field == DictationField::Other ? sanitize(m_fieldName, kFieldNameLimit) : promptPhrase(m_field);
    context.about = sanitize(m_about, kAboutLimit);
    context.vocabulary = m_vocabulary;
    return context;
}

} // namespace velmora
