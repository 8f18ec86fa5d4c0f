/*
 * Pastes dictated text by lending it to the clipboard: deliver() waits for the modifier keys,
 * snapshots the clipboard, puts a promise of the text there, posts the paste chord and watches
 * whether the promise gets read. The clipboard's change count ties the steps together, since each
 * write or restore goes ahead only while the count is the one last seen. A copy() raises a shared
 * revision number, which makes a delivery that has not yet posted its chord give up. After each
 * suspension the object may be gone, so members are touched only once the guarded pointer has been
 * checked.
 */
#include "dictation/dictationdelivery.h"

#include "core/log.h"
#include "dictation/dictationpastepromise.h"
#include "platform/accessibilitytrust.h"
#include "platform/clipboard.h"
#include "platform/keyboardstate.h"
#include "platform/secureinput.h"
#include "recording/dictationlog.h"

#include <QPointer>

#include <unicode/uchar.h>

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr auto kModifierPoll = 10ms;
constexpr auto kChordGap = 100ms;
constexpr auto kReadPoll = 15ms;

// Needs non-empty text. A surrogate pair is joined first, so D840 DC00 yields 0x20000, which
// endsWithoutSpace() can match; a lone surrogate comes back as its own value.
char32_t lastCodePoint(const QString &text) {
    const QChar last = text.back();
    if (last.isLowSurrogate() && text.size() >= 2 && text.at(text.size() - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(text.size() - 2), last);
    return last.unicode();
}

// Ranges whose scripts and full-width forms are written without a space between sentences. Hangul
// syllables, from 0xAC00, lie outside them and so get the space.
bool endsWithoutSpace(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// A sleep that the caller's cancellation does not cut short.
QCoro::Task<> pause(std::chrono::milliseconds duration) {
    QCoro::Task<> sleeping = sleepFor(duration);
    co_await std::move(sleeping);
}

qint64 wholeMilliseconds(ContinuousClock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

} // namespace

DictationDelivery::DictationDelivery(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies) {}

// Adds a space so that the next dictation does not run into this one: "Done." becomes "Done. ",
// while text ending in whitespace or in the full stop U+3002 stays as it is.
QString DictationDelivery::pasteText(const QString &text) {
    if (text.isEmpty())
        return text;
    const char32_t last = lastCodePoint(text);
    if (u_isUWhiteSpace(UChar32(last)) || endsWithoutSpace(last))
        return text;
    return text + QLatin1Char(' ');
}

// The count is read before and after copying the data; if it moved, the items could mix two
// clipboard contents, so there is no snapshot at all.
std::optional<DictationDelivery::Snapshot> DictationDelivery::snapshot(Clipboard &board) {
    const qint64 before = board.changeCount();
    const std::optional<QStringList> types = board.types();
    if (!types)
        return std::nullopt;
    Snapshot snapshot;
    snapshot.changeCount = before;
    // Contents marked concealed or transient are never copied. The snapshot is still valid but has
    // no items, so a later restore() leaves the clipboard empty.
    bool concealed = types->contains(QStringLiteral("org.nspasteboard.ConcealedType")) ||
                     types->contains(QStringLiteral("org.nspasteboard.TransientType"));
    const QString hint = QString::fromLatin1(DictationPastePromise::kPasswordManagerHint);
    if (!concealed && types->contains(hint))
        concealed = board.data(hint).value_or(QByteArray()).trimmed() == "secret";
    if (!concealed && !types->isEmpty()) {
        Item item;
        for (const QString &type : *types) {
            if (std::optional<QByteArray> bytes = board.data(type))
                item.append({type, *bytes});
        }
        snapshot.items.append(item);
    }
    if (board.changeCount() != before)
        return std::nullopt;
    return snapshot;
}

bool DictationDelivery::modifiersReleased() {
    return m_deps.keyboard->modifiersReleased();
}

bool DictationDelivery::eligible() {
    return m_deps.trust->isTrusted(false) && !m_deps.secureInput->isEnabled();
}

// Returns the change count that identifies our contents, which later steps compare against. A
// count other than the expected one means somebody else wrote since the snapshot, and nothing is
// touched; if the write itself fails, the old contents are put back.
std::optional<qint64> DictationDelivery::writePromise(DictationPastePromise &promise, qint64 expected,
                                                      const Snapshot &snapshot) {
    Clipboard &board = *m_deps.board;
    if (board.changeCount() != expected)
        return std::nullopt;
    const qint64 cleared = board.clear();
    if (board.changeCount() != cleared)
        return std::nullopt;
    if (!board.write(promise.makeContents())) {
        restore(snapshot, board.changeCount());
        return std::nullopt;
    }
    return board.changeCount();
}

// Does nothing once the count has moved on, so newer contents from another program or from copy()
// survive. With an empty snapshot it only clears.
void DictationDelivery::restore(const Snapshot &snapshot, qint64 ifChangeCount) {
    Clipboard &board = *m_deps.board;
    if (board.changeCount() != ifChangeCount)
        return;
    auto rebuilt = std::make_unique<QMimeData>();
    for (const Item &item : snapshot.items) {
        for (const auto &[type, bytes] : item) {
            if (!rebuilt->hasFormat(type))
                rebuilt->setData(type, bytes);
        }
    }
    const qint64 cleared = board.clear();
    if (cleared == board.changeCount() && !snapshot.items.isEmpty())
        board.write(std::move(rebuilt));
}

QCoro::Task<> DictationDelivery::postPasteChord(KeySender::PasteChord chord) {
    // Held in a local because the object may be destroyed during the gap; the release must not go
    // through a member.
    KeySender *keys = m_deps.keys;
    keys->pressPasteChord(chord);
    // The gap runs to its end even when the delivery is cancelled, so Ctrl is always released.
    QCoro::Task<> gap = pause(kChordGap);
    co_await std::move(gap);
    keys->releasePasteChord(chord);
}

// The promise is held by reference, so the caller must keep it alive until this ends. Replacement
// is tested first and therefore wins over a read.
QCoro::Task<DictationDelivery::ReadOutcome>
DictationDelivery::waitForRead(const DictationPastePromise &promise, qint64 changeCount, CancellationToken token) {
    QPointer<DictationDelivery> self(this);
    const ContinuousClock::time_point chordTime = promise.injectedAt().value_or(ContinuousClock::now());
    for (;;) {
        if (m_deps.board->changeCount() != changeCount)
            co_return ReadOutcome::Replaced;
        const auto now = ContinuousClock::now();
        if (const auto lastRead = promise.lastRead()) {
            // A read counts only after a quiet spell, as a program may fetch the data more than
            // once. If quiet were 200 ms and the last read came 40 ms after the chord, the wait
            // would end at the first poll from 240 ms on.
            if (now - *lastRead >= m_deps.timing.quiet) {
                Log::dictation().notice("Paste read %ld ms after chord", {wholeMilliseconds(*lastRead - chordTime)});
                co_return ReadOutcome::Read;
            }
        } else {
            // Cancelling changes only the limit for an unread promise; once a read was seen, the
            // quiet spell still runs in full.
            const auto limit = token.isCancelled() ? m_deps.timing.canceled : m_deps.timing.unread;
            if (now - chordTime >= limit) {
                Log::dictation().notice("Paste not read before timeout");
                co_return ReadOutcome::Unread;
            }
        }
        QCoro::Task<> poll = pause(kReadPoll);
        co_await std::move(poll);
        if (!self)
            co_return ReadOutcome::Unread;
    }
}

QCoro::Task<bool> DictationDelivery::deliver(QString text, std::function<bool()> isCurrent, CancellationToken token) {
    // One delivery at a time; a second call returns false without disturbing the first.
    if (m_delivering || text.isEmpty())
        co_return false;
    QPointer<DictationDelivery> self(this);
    m_delivering = true;
    const qint64 revision = m_copyRevision;
    // Touches a member, so call it only while the object is known to be alive.
    const auto giveUp = [this] {
        m_delivering = false;
        return false;
    };

    // Modifiers still held from the shortcut would combine with the paste chord. The deadline is
    // fixed once, so polling cannot extend it.
    const auto modifierDeadline = ContinuousClock::now() + m_deps.modifierTimeout;
    while (!modifiersReleased()) {
        if (token.isCancelled() || !isCurrent() || m_copyRevision != revision ||
            ContinuousClock::now() >= modifierDeadline)
            co_return giveUp();
        QCoro::Task<> poll = sleepFor(kModifierPoll, token);
        bool slept = true;
        try {
            co_await std::move(poll);
        } catch (...) {
            // Only noted here, so that the check for a destroyed object comes before giveUp().
            slept = false;
        }
        if (!self)
            co_return false;
        if (!slept)
            co_return giveUp();
    }

    auto promise = std::make_shared<DictationPastePromise>(pasteText(text));
    if (token.isCancelled() || !isCurrent() || m_copyRevision != revision || !eligible())
        co_return giveUp();
    const std::optional<Snapshot> saved = snapshot(*m_deps.board);
    if (!saved)
        co_return giveUp();
    // Prepared before the clipboard is written, so a failure here leaves the user's contents
    // untouched.
    const std::optional<KeySender::PasteChord> chord = m_deps.keys->preparePasteChord();
    if (!chord)
        co_return giveUp();
    const std::optional<qint64> written = writePromise(*promise, saved->changeCount, *saved);
    if (!written)
        co_return giveUp();
    // The last point of return: everything is asked again, because once the chord is posted the
    // paste can't be called back.
    if (!eligible() || token.isCancelled() || !isCurrent() || m_copyRevision != revision || !modifiersReleased() ||
        m_deps.board->changeCount() != *written) {
        restore(*saved, *written);
        co_return giveUp();
    }

    // Set before the keys go down, so the unread limit also covers the 100 ms gap of the chord.
    promise->setInjectedAt(ContinuousClock::now());
    QCoro::Task<> posting = postPasteChord(*chord);
    co_await std::move(posting);
    if (!self)
        co_return false;
    QCoro::Task<ReadOutcome> reading = waitForRead(*promise, *written, token);
    const ReadOutcome outcome = co_await std::move(reading);
    if (!self)
        co_return false;

    if (outcome == ReadOutcome::Unread && !token.isCancelled()) {
        // Nobody took the text: leave it on the clipboard as an ordinary copy, so it can still
        // be pasted by hand, and report that it was not pasted.
        if (m_deps.board->changeCount() == *written) {
            // The plain text replaces the promise without the space added by pasteText(), and the
            // earlier contents are not brought back.
            m_deps.board->clear();
            auto plain = std::make_unique<QMimeData>();
            plain->setText(text);
            m_deps.board->write(std::move(plain));
        }
        co_return giveUp();
    }
    restore(*saved, *written);
    m_delivering = false;
    co_return true;
}

void DictationDelivery::copy(const QString &text) {
    ++m_copyRevision;
    m_deps.board->clear();
    auto contents = std::make_unique<QMimeData>();
    contents->setText(text);
    m_deps.board->write(std::move(contents));
}

} // namespace velmora
