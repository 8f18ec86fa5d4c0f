#include "text/searchmatches.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <utility>

namespace velmora {

namespace {

// The UTF-16 positions where user-perceived characters start, and the text's end.
QList<qsizetype> characterBoundaries(const QString &text) {
    QList<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        boundaries.append(at);
    return boundaries;
}

bool isWhiteSpace(QStringView character) {
    return std::all_of(character.begin(), character.end(), [](QChar c) { return c.isSpace(); });
}

// Tells whether a stretch of a text holds whole user-perceived characters.
class Graphemes {
public:
    explicit Graphemes(QStringView text) : m_text(text) {}

    bool holdsWhole(qsizetype start, qsizetype end) { return isBoundary(start) && isBoundary(end); }

private:
    bool isBoundary(qsizetype at) {
        if (at == 0 || at == m_text.size())
            return true;
        // Below U+0300 nothing extends or joins a character, so only CR LF holds together.
        const char16_t before = m_text[at - 1].unicode();
        const char16_t after = m_text[at].unicode();
        if (before < 0x300 && after < 0x300)
            return !(before == u'\r' && after == u'\n');
        // Built at the first place that needs it: most texts never do.
        if (!m_finder)
            m_finder.emplace(QTextBoundaryFinder::Grapheme, m_text);
        m_finder->setPosition(at);
        return m_finder->isAtBoundary();
    }

    QStringView m_text;
    std::optional<QTextBoundaryFinder> m_finder;
};

} // namespace

QList<TextRange> matchRanges(const QStringList &terms, QStringView text) {
    QList<TextRange> found;
    Graphemes graphemes(text);
    for (const QString &term : terms) {
        if (term.isEmpty())
            continue;
        for (qsizetype at = text.indexOf(term, 0, Qt::CaseInsensitive); at >= 0;) {
            // Qt folds case one code point to one of the same length (simple folding), so the
            // occurrence is as long as the term. It counts only when it holds whole characters:
            // "e" is no match in an "e" followed by a combining accent.
            if (graphemes.holdsWhole(at, at + term.size()))
                found.append({at, at + term.size()});
            const qsizetype step = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
            at = text.indexOf(term, at + step, Qt::CaseInsensitive);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
    QList<TextRange> merged;
    for (const TextRange &range : found) {
        if (!merged.isEmpty() && merged.last().end >= range.start)
            merged.last().end = std::max(merged.last().end, range.end);
        else
            merged.append(range);
    }
    return merged;
}

std::optional<QString> searchSnippet(const QString &text, const QStringList &terms, qsizetype back, qsizetype length) {
    const QList<TextRange> ranges = matchRanges(terms, text);
    if (ranges.isEmpty())
        return std::nullopt;
    const QList<qsizetype> boundaries = characterBoundaries(text);
    // The character holding the match's first unit.
    const auto firstAt = std::upper_bound(boundaries.begin(), boundaries.end(), ranges.first().start) - 1;
    const qsizetype firstIndex = firstAt - boundaries.begin();
    const qsizetype cutIndex = std::max<qsizetype>(0, firstIndex - std::max<qsizetype>(0, back));
    qsizetype startIndex = cutIndex;
    if (cutIndex > 0) {
        for (qsizetype i = cutIndex; i < firstIndex; ++i) {
            if (isWhiteSpace(QStringView(text).sliced(boundaries[i], boundaries[i + 1] - boundaries[i]))) {
                startIndex = i + 1;
                break;
            }
        }
    }
    const qsizetype endIndex = std::min(boundaries.size() - 1, startIndex + std::max<qsizetype>(0, length));
    const QStringView piece =
        QStringView(text).sliced(boundaries[startIndex], boundaries[endIndex] - boundaries[startIndex]);
    QString line;
    line.reserve(piece.size());
    bool inSpace = false;
    for (const QChar c : piece) {
        if (c.isSpace()) {
            inSpace = true;
            continue;
        }
        if (inSpace && !line.isEmpty())
            line += u' ';
        inSpace = false;
        line += c;
    }
    if (cutIndex > 0)
        line.prepend(QChar(0x2026));
    return line;
}

SearchableText::SearchableText(QString text) : m_text(std::move(text)), m_folded(m_text.toCaseFolded()) {
    // Simple folding keeps every offset; should a fold ever change the length, search unfolded.
    if (m_folded.size() != m_text.size()) {
        m_folded.clear();
        return;
    }
    const char16_t *units = reinterpret_cast<const char16_t *>(m_folded.constData());
    for (qsizetype i = 1; i < m_folded.size(); ++i)
        m_pairs.set(size_t(pairBit(units[i - 1], units[i])));
}

qsizetype SearchableText::pairBit(char16_t first, char16_t second) {
    // The top bits of a Fibonacci hash: both units reach them.
    static_assert(kPairBits == 1 << 11);
    return qsizetype((quint32(first) << 16 | second) * 0x9E3779B1u >> 21);
}

bool SearchableText::mayContain(const QString &foldedTerm) const {
    // Without a folding (never seen) every text is searched.
    if (m_folded.isEmpty())
        return true;
    const char16_t *units = reinterpret_cast<const char16_t *>(foldedTerm.constData());
    for (qsizetype i = 1; i < foldedTerm.size(); ++i) {
        if (!m_pairs.test(size_t(pairBit(units[i - 1], units[i]))))
            return false;
    }
    return true;
}

QStringList SearchableText::foldTerms(const QStringList &terms) {
    QStringList folded;
    for (const QString &term : terms) {
        if (!term.isEmpty())
            folded.append(term.toCaseFolded());
    }
    return folded;
}

bool SearchableText::containsAll(const QStringList &foldedTerms) const {
    Graphemes graphemes(m_text);
    const bool folded = !m_folded.isEmpty() || m_text.isEmpty();
    const QStringView haystack = folded ? QStringView(m_folded) : QStringView(m_text);
    const Qt::CaseSensitivity sensitivity = folded ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return std::all_of(foldedTerms.begin(), foldedTerms.end(), [&](const QString &term) {
        if (term.isEmpty())
            return true;
        if (!mayContain(term))
            return false;
        for (qsizetype at = haystack.indexOf(term, 0, sensitivity); at >= 0;
             at = haystack.indexOf(term, at + 1, sensitivity)) {
            if (graphemes.holdsWhole(at, at + term.size()))
                return true;
        }
        return false;
    });
}

QString highlightedHtml(const QString &text, const QStringList &terms, const QString &color) {
    const QString open = QStringLiteral("<span style=\"background-color:%1\">").arg(color);
    QString html;
    qsizetype at = 0;
    for (const TextRange &range : matchRanges(terms, text)) {
        html += QStringView(text).sliced(at, range.start - at).toString().toHtmlEscaped();
        html += open + QStringView(text).sliced(range.start, range.length()).toString().toHtmlEscaped() +
                QStringLiteral("</span>");
        at = range.end;
    }
    html += QStringView(text).sliced(at).toString().toHtmlEscaped();
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

} // namespace velmora
