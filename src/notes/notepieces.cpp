#include "notes/notepieces.h"

#include "notes/notedocumentlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace velmora {

namespace {

using Range = NoteMarkdown::Range;

// Breaks to make (true) or to take back into spaces (false), by offset.
using Changes = std::map<qsizetype, bool>;

// A paragraph of the text and the blocks it is shown in.
struct Paragraph {
    QTextBlock first;
    QTextBlock last;
    qsizetype start = 0;
    qsizetype end = 0; // where its line feed is, or the text's end
    qsizetype length() const { return end - start; }
    bool inPieces() const { return first != last; }
};

Paragraph paragraphOf(const QTextBlock &block, const QString &text) {
    Paragraph p;
    p.first = NotePieces::paragraphStart(block, text);
    p.last = NotePieces::paragraphEnd(block, text);
    p.start = p.first.position();
    p.end = std::min<qsizetype>(p.last.position() + p.last.length() - 1, text.size());
    return p;
}

// Where a piece may begin: a line's start just after a space, the word before it and the piece
// it begins not empty.
bool breakableAt(const QString &text, qsizetype at, const Paragraph &p) {
    return at - 1 > p.start && at < p.end && text.at(at - 1) == u' ' && !text.at(at).isSpace();
}

bool hasBreakableSpace(const QString &text, const Paragraph &p) {
    for (qsizetype at = text.indexOf(u' ', p.start + 1); at >= 0 && at + 1 < p.end; at = text.indexOf(u' ', at + 1))
        if (!text.at(at + 1).isSpace())
            return true;
    return false;
}

// What a paragraph's lines are laid out with: the styler's format (the same over the whole of a
// long paragraph) and the document's line setting for its paragraph format.
struct Look {
    QFont font;
    std::optional<QTextCharFormat> format;
    NoteLineSetting setting;

    void layOut(QTextLayout &layout) const {
        if (format)
            layout.setFormats({{0, int(layout.text().size()), *format}});
        layoutLines(layout, setting);
    }
};

// The look of a paragraph as its piece `from` has it: the same over the whole paragraph but for
// the pieces not styled yet.
std::optional<Look> lookOf(const QTextDocument *document, const QTextBlock &from) {
    const auto setting = lineSetting(document, from.blockFormat(), from.textDirection());
    if (!setting)
        return std::nullopt;
    Look look{document->defaultFont(), std::nullopt, *setting};
    if (const QTextLayout *layout = from.layout(); layout && !layout->formats().isEmpty())
        look.format = layout->formats().constFirst().format;
    return look;
}

// Where breaks may change: none before `floor`, where a line starts, and none at or after
// `ceiling`. A stretch not laid out yet bounds the paragraphs on either side of it.
struct Bounds {
    qsizetype floor = 0;
    qsizetype ceiling = std::numeric_limits<qsizetype>::max();
    bool allows(qsizetype at) const { return at >= floor && at < ceiling; }
};

// The starts of a paragraph's lines after a known line start, as Qt breaks them: laid out a few
// pieces' length at a time, each stretch from the start of the last line of the one before, whose
// end may change with the text after it.
class LineStarts {
public:
    LineStarts(const QString &text, qsizetype from, qsizetype end, const Look &look)
        : m_text(text), m_from(from), m_end(end), m_look(look) {}

    // The next line's start, or -1 past the last line.
    qsizetype next() {
        while (m_at >= m_starts.size()) {
            if (m_done)
                return -1;
            layOutStretch();
        }
        return m_starts[m_at++];
    }

private:
    void layOutStretch() {
        m_starts.clear();
        m_at = 0;
        for (qsizetype span = 3 * NotePieces::kPiece;; span *= 2) {
            const qsizetype to = std::min(m_end, m_from + span);
            QTextLayout layout(m_text.mid(m_from, to - m_from), m_look.font);
            m_look.layOut(layout);
            const int lines = layout.lineCount();
            if (to == m_end) {
                for (int i = 1; i < lines; ++i)
                    m_starts.push_back(m_from + layout.lineAt(i).textStart());
                m_done = true;
                return;
            }
            if (lines < 3)
                continue; // too few lines in the stretch to tell where one ends: a longer one
            for (int i = 1; i < lines - 1; ++i)
                m_starts.push_back(m_from + layout.lineAt(i).textStart());
            m_from = m_starts.back();
            return;
        }
    }

    const QString &m_text;
    qsizetype m_from;
    qsizetype m_end;
    const Look &m_look;
    std::vector<qsizetype> m_starts;
    size_t m_at = 0;
    bool m_done = false;
};

// Remembers the length at which a piece was found to have no place for a break, so that it is not
// laid out again for every key until it has grown by a piece's length.
class Unbreakable : public QTextBlockUserData {
public:
    explicit Unbreakable(qsizetype length) : length(length) {}
    qsizetype length;
};

bool triedAlready(const QTextBlock &block) {
    const auto *tried = dynamic_cast<const Unbreakable *>(block.userData());
    return tried && block.length() < tried->length + NotePieces::kPiece;
}

// A piece that should be broken again, or joined to the one before.
bool misfits(const QTextBlock &block, const Paragraph &p) {
    const qsizetype length = block.length() - 1;
    if (length > 2 * NotePieces::kPiece)
        return !triedAlready(block);
    return p.inPieces() && block != p.last && length < NotePieces::kPiece / 4;
}

// Whether the break before `after` falls where the paragraph's line ends: the first word of
// `after` does not fit at the end of the last line of `before`.
bool breakHolds(const QTextDocument *document, const QTextBlock &before, const QTextBlock &after, const Look &look) {
    // Qt lays a document out lazily: these two may not be laid out yet.
    document->documentLayout()->blockBoundingRect(after);
    const QTextLayout *a = before.layout();
    const QTextLayout *b = after.layout();
    if (!a || !b || a->lineCount() == 0 || b->lineCount() == 0)
        return false;
    const QTextLine last = a->lineAt(a->lineCount() - 1);
    const QTextLine first = b->lineAt(0);
    if (std::llround(last.naturalTextWidth() * 64) > std::llround(look.setting.width * 64))
        return false;
    const QString ending = before.text().mid(last.textStart(), last.textLength());
    QTextLayout probe(ending + u' ' + after.text().mid(first.textStart(), first.textLength()), look.font);
    look.layOut(probe);
    return probe.lineCount() > 1 && probe.lineAt(1).textStart() == ending.size() + 1;
}

// The breaks to change, and where breaks may still be out of place when the work stopped short:
// from there on, and surely up to the end of that range.
struct Plan {
    Changes changes;
    std::optional<Range> rest;
};

// Chooses the breaks of a paragraph from the start of block `from` on: at lines' starts after a
// space, a piece's length or more apart, keeping breaks that still fall at a line's start. Past
// `settledFrom` the first such kept break ends the work, since the paragraph is laid out as before
// from there. Lines need not fall into place again (text that repeats itself can wrap differently
// to its end): past `limit` the work stops at the next break it makes, and the rest is left for
// later.
Plan plan(const QString &text, const Paragraph &p, const QTextBlock &from, qsizetype settledFrom, qsizetype limit,
          const Look &look, qsizetype ceiling = std::numeric_limits<qsizetype>::max()) {
    std::set<qsizetype> old;
    for (QTextBlock b = from.next(); b.isValid() && b.position() <= p.last.position() && b.position() - 1 < ceiling;
         b = b.next())
        old.insert(b.position() - 1);
    std::vector<qsizetype> chosen;
    const qsizetype start = from.position();
    qsizetype current = start;
    qsizetype stop = ceiling <= p.end ? ceiling - 1 : p.end;
    std::optional<Range> rest;
    LineStarts lines(text, start, p.end, look);
    for (qsizetype at = lines.next(); at >= 0; at = lines.next()) {
        if (at - 1 >= ceiling)
            break; // the breaks from there on are not to be touched
        if (old.count(at - 1)) {
            if (at - current < NotePieces::kPiece / 4) {
                // Too short a piece before it: joined to the piece before, or to the one after.
                if (chosen.empty() || chosen.back() != current - 1)
                    continue;
                chosen.pop_back();
                current = chosen.empty() ? start : chosen.back() + 1;
            }
            chosen.push_back(at - 1);
            current = at;
            if (at > settledFrom) {
                stop = at - 1;
                break;
            }
            continue;
        }
        if (at - current < NotePieces::kPiece || !breakableAt(text, at, p))
            continue;
        // A break still in its place a little further on is kept rather than one made before it.
        const auto ahead = old.lower_bound(at);
        if (ahead != old.end() && *ahead + 1 - current <= 2 * NotePieces::kPiece)
            continue;
        chosen.push_back(at - 1);
        current = at;
        if (at > limit) {
            stop = at - 1;
            rest = Range{at, std::max<qsizetype>(settledFrom - at, 0)};
            break;
        }
    }
    if (stop == p.end && !chosen.empty() && p.end - current < NotePieces::kPiece / 4)
        chosen.pop_back(); // a short last piece goes with the one before
    Plan result{{}, rest};
    const std::set<qsizetype> kept(chosen.begin(), chosen.end());
    for (const qsizetype at : old)
        if (at <= stop && !kept.count(at))
            result.changes[at] = false;
    for (const qsizetype at : kept)
        if (!old.count(at))
            result.changes[at] = true;
    return result;
}

// Every piece of the paragraph back into one block (within the bounds).
Changes joinAll(const Paragraph &p, const Bounds &bounds) {
    Changes changes;
    for (QTextBlock b = p.first.next(); b.isValid() && b.position() <= p.last.position(); b = b.next())
        if (bounds.allows(b.position() - 1))
            changes[b.position() - 1] = false;
    return changes;
}

// Notes the changed blocks that are still too long: no place for a break was found in them.
void rememberUnbreakable(QTextDocument *document, Range range) {
    for (QTextBlock b = document->findBlock(int(range.location)); b.isValid() && b.position() <= range.end();
         b = b.next())
        if (b.length() - 1 > 2 * NotePieces::kPiece && !triedAlready(b))
            b.setUserData(new Unbreakable(b.length()));
}

bool apply(QTextDocument *document, const Changes &changes, const NotePieces::Restyle &restyle) {
    if (changes.empty())
        return false;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const auto &[at, makeBreak] : changes) {
        cursor.setPosition(int(at));
        cursor.setPosition(int(at + 1), QTextCursor::KeepAnchor);
        if (makeBreak)
            cursor.insertBlock();
        else
            cursor.insertText(QStringLiteral(" "));
    }
    const qsizetype from = changes.begin()->first;
    const qsizetype to = changes.rbegin()->first + 2;
    // Blocks made or joined here have their fence states read again from the ones above.
    for (QTextBlock b = document->findBlock(int(from)); b.isValid() && b.position() < to; b = b.next())
        b.setUserState(-1);
    if (restyle)
        restyle({from, to - from});
    cursor.endEditBlock();
    return true;
}

// The changes one paragraph needs after a change over range, or all of them anew (none given).
Plan planFor(const QTextDocument *document, const QString &text, const Paragraph &p, std::optional<Range> range,
             const std::function<qsizetype()> &upTo, const Bounds &bounds = {}) {
    if (p.length() < NotePieces::kLong)
        return {p.inPieces() ? joinAll(p, bounds) : Changes{}, std::nullopt};
    // The first piece breaks may change after: a line starts there.
    const QTextBlock floor = bounds.floor > p.start ? document->findBlock(int(bounds.floor)) : p.first;
    const auto look = lookOf(document, floor);
    if (!look)
        return {};
    if (!range || !p.inPieces()) {
        if (!p.inPieces() && ((range && triedAlready(p.first)) || !hasBreakableSpace(text, p)))
            return {};
        // Anew from the paragraph's start: all of it at once when it is realigned, a few pieces at
        // a time when it became long (a paste of a whole book stops no key for long).
        return plan(text, p, floor, p.end, range ? std::max(floor.position() + 3 * NotePieces::kPiece, upTo()) : p.end,
                    *look, bounds.ceiling);
    }
    const qsizetype from = std::clamp(range->location, p.start, p.end);
    const qsizetype to = std::clamp(range->end(), from, p.end);
    const QTextBlock first = document->findBlock(int(from));
    const QTextBlock last = document->findBlock(int(std::max(from, to - 1)));
    // One piece changed: it is right as long as its size is, and the words on either side of its
    // breaks would not fit on the line before. Over more, its breaks are found anew.
    bool holds = first == last && !misfits(first, p);
    if (holds && first != p.first)
        holds = breakHolds(document, first.previous(), first, *look);
    if (holds && last != p.last)
        holds = breakHolds(document, last, last.next(), *look);
    if (holds)
        return {};
    const QTextBlock start = first == p.first || first.position() <= floor.position() ? first : first.previous();
    return plan(text, p, start, last.position() + last.length() - 1,
                std::max<qsizetype>(start.position() + 3 * NotePieces::kPiece, upTo()), *look, bounds.ceiling);
}

// The range without the untouched stretch: what is before it and what is after it, each with the
// bounds the stretch sets it.
QList<std::pair<Range, Bounds>> around(Range range, std::optional<Range> untouched) {
    if (!untouched || untouched->length <= 0)
        return {{range, Bounds{}}};
    QList<std::pair<Range, Bounds>> parts;
    if (range.location < untouched->location) {
        const qsizetype end = std::min(range.end(), untouched->location);
        parts.append({{range.location, end - range.location}, Bounds{0, untouched->location - 1}});
    }
    if (range.end() > untouched->end()) {
        const qsizetype start = std::max(range.location, untouched->end());
        parts.append({{start, range.end() - start}, Bounds{untouched->end()}});
    }
    return parts;
}

} // namespace

bool NotePieces::continues(const QTextBlock &block, const QString &text) {
    const qsizetype before = qsizetype(block.position()) - 1;
    return block.isValid() && before >= 0 && before < text.size() && text.at(before) != u'\n';
}

QTextBlock NotePieces::paragraphStart(QTextBlock block, const QString &text) {
    while (continues(block, text))
        block = block.previous();
    return block;
}

QTextBlock NotePieces::paragraphEnd(QTextBlock block, const QString &text) {
    for (QTextBlock next = block.next(); continues(next, text); next = next.next())
        block = next;
    return block;
}

bool NotePieces::inPieces(const QTextBlock &block, const QString &text) {
    return continues(block, text) || continues(block.next(), text);
}

bool NotePieces::isLong(const QTextBlock &block, const QString &text) {
    return block.isValid() && (block.length() - 1 >= kLong || inPieces(block, text));
}

QString NotePieces::provisional(const QString &text) {
    QString pieces = text;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (end - start >= kLong) {
            for (qsizetype at = text.indexOf(u' ', start + kPiece); at >= 0 && at + kPiece / 4 < end;
                 at = text.indexOf(u' ', at + 1)) {
                if (text.at(at + 1).isSpace())
                    continue;
                pieces[at] = u'\n';
                at += kPiece;
            }
        }
        start = end + 1;
    }
    return pieces;
}

NotePieces::Settled NotePieces::settle(QTextDocument *document, const QString &text, Range range,
                                       const Restyle &restyle, const std::function<qsizetype()> &upTo,
                                       std::optional<Range> untouched) {
    if (!document || document->characterCount() - 1 != text.size())
        return {};
    // Asked once, and only when a long paragraph's breaks are found anew.
    std::optional<qsizetype> seen;
    const std::function<qsizetype()> seenOnce = [&] {
        if (!seen)
            seen = upTo ? upTo() : 0;
        return *seen;
    };
    const qsizetype from = std::clamp<qsizetype>(range.location, 0, text.size());
    const qsizetype to = std::clamp<qsizetype>(range.end(), from, text.size());
    Changes changes;
    Settled settled;
    for (const auto &[part, bounds] : around({from, to - from}, untouched)) {
        QList<Range> rests;
        for (QTextBlock b = document->findBlock(int(part.location)); b.isValid() && b.position() <= part.end();) {
            const Paragraph p = paragraphOf(b, text);
            if (p.start >= bounds.ceiling)
                break;
            Plan planned = planFor(document, text, p, part, seenOnce, bounds);
            changes.merge(planned.changes);
            if (planned.rest)
                rests.append(*planned.rest);
            b = p.last.next();
        }
        // Up to where the work went: a piece past a rest is not known to have no place for a break.
        qsizetype tried = part.end();
        for (const Range &rest : std::as_const(rests))
            tried = std::min(tried, rest.location - 1);
        if (tried > part.location)
            rememberUnbreakable(document, {part.location, tried - part.location});
        settled.rest += rests;
    }
    settled.changed = apply(document, changes, restyle);
    return settled;
}

bool NotePieces::realign(QTextDocument *document, const QString &text, const Restyle &restyle,
                         std::optional<Range> untouched) {
    if (!document || document->characterCount() - 1 != text.size())
        return false;
    Changes changes;
    for (QTextBlock b = document->begin(); b.isValid();) {
        const Paragraph p = paragraphOf(b, text);
        for (const auto &[part, bounds] : around({p.start, p.end - p.start + 1}, untouched))
            changes.merge(planFor(document, text, p, std::nullopt, {}, bounds).changes);
        b = p.last.next();
    }
    return apply(document, changes, restyle);
}

} // namespace velmora
