#pragma once

// Keeps one page's unfinished state as a versioned JSON draft in the Library, under the page's
// tool key ("translate", "summarize", "proofread", "quickNote"). Changes are throttled: the
// first change starts a one-second timer and the newest value is written when it fires.
// Writes and deletions run one after another in call order, each bringing the row to the newest
// state there is when it runs: an older value a newer one replaced is never written, so it can't
// take the room on a nearly full disk that the newer one needs. A state whose write failed is
// tried again (WriteRetry) until it is written, so a page left alone after a failure reaches the
// Library once the disk takes writes again, and at flush.

#include "core/debouncer.h"
#include "core/serialqueue.h"
#include "library/library.h"
#include "library/writeretry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// A draft value: encodes to a JSON object and decodes from one, throwing when a value it
// requires is missing or wrong.
template <typename T>
concept DraftValue = std::copyable<T> && requires(const T &value, const QJsonObject &json) {
    { value.toJson() } -> std::convertible_to<QJsonObject>;
    { T::fromJson(json) } -> std::convertible_to<T>;
};

// What every store shares, whatever its draft type.
class DraftStoreBase : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kVersion = 1;
    static constexpr std::chrono::milliseconds kInterval{1000};

    // A failed write is tried again after the retry's sleep (on the continuous clock unless given).
    DraftStoreBase(std::shared_ptr<Library> library, QString tool, QObject *parent = nullptr);
    DraftStoreBase(std::shared_ptr<Library> library, QString tool, WriteRetry::Sleep retrySleep,
                   QObject *parent = nullptr);
    ~DraftStoreBase() override;

    bool saveFailed() const { return m_saveFailed; }
    // Why the storage refused the last failed write, as the Library told it then; kept while the
    // page's state stays unwritten, since a later write of other work may clear the Library's own.
    std::optional<Library::UnavailableReason> refusal() const { return m_refusal; }
    const QString &tool() const { return m_tool; }
    bool timerRunning() const { return m_throttle.isPending(); }
    // Whether a write or deletion is on its way to the Library.
    bool isWriting() const { return m_operations.pending() > 0; }
    // Whether the row does not hold the page's newest state yet: it waits for the timer, is on its
    // way, or failed and waits for its next try.
    bool hasUnwritten() const;

    // Drops any waiting value and queues the deletion of the row.
    void clear();
    // Queues the page's newest state at once (also after a failure) and waits for every queued
    // write and deletion.
    QCoro::Task<> flush();

signals:
    void saveFailedChanged(bool saveFailed);
    // refusal() changed: the storage gave another cause, or the page's state was written.
    void refusalChanged();

protected:
    // The stored content of the tool's row when its version is this store's; none when there
    // is none or its version differs. Logs and gives none when the read fails.
    QCoro::Task<std::optional<QString>> loadContent();
    void logLoadFailure(const std::exception_ptr &error) const;
    // The page's whole state now, as what a write stores (encoded off the main thread), written
    // when the running (or a new) timer fires, or by a write that runs before it.
    void keep(std::function<QString()> encode);

private:
    // The page's newest state, shared with the writes on the Library's connection: a write takes
    // whatever is newest when it runs, so a state a newer one replaced is never written.
    struct Newest;
    void saveLatest();
    // Queues bringing the row to the newest state.
    void enqueue();
    static QCoro::Task<> runQueued(QPointer<DraftStoreBase> store, std::shared_ptr<Newest> newest,
                                   std::shared_ptr<Library> library, QString tool);
    // The retry is due: the newest state is queued again unless a write of it is on its way.
    void retryUnwritten();
    void setSaveFailed(bool failed);
    void setRefusal(std::optional<Library::UnavailableReason> refusal);

    std::shared_ptr<Library> m_library;
    QString m_tool;
    bool m_saveFailed = false;
    std::optional<Library::UnavailableReason> m_refusal;
    Debouncer m_throttle{Debouncer::Mode::Throttling, kInterval};
    SerialQueue m_operations;
    std::shared_ptr<Newest> m_newest;
    WriteRetry *m_retry;
};

template <DraftValue T>
class DraftStore : public DraftStoreBase {
public:
    using DraftStoreBase::DraftStoreBase;

    // The saved draft, or none when there is no usable one. Never fails.
    QCoro::Task<std::optional<T>> load() {
        const QPointer<DraftStoreBase> self(this);
        auto loading = loadContent();
        const std::optional<QString> content = co_await std::move(loading);
        if (!content)
            co_return std::nullopt;
        try {
            co_return decode(*content);
        } catch (...) {
            if (self)
                logLoadFailure(std::current_exception());
        }
        co_return std::nullopt;
    }

    // Keeps the page's whole state; it is written when the running (or a new) timer fires.
    void schedule(T value) {
        keep([value = std::move(value)] { return encode(value); });
    }

    // A draft's content as a write stores it.
    static QString encode(const T &value) {
        return QString::fromUtf8(QJsonDocument(value.toJson()).toJson(QJsonDocument::Compact));
    }

    static T decode(const QString &content) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(content.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw LibraryDecodingError(QStringLiteral("draft is not a JSON object"));
        return T::fromJson(document.object());
    }
};

} // namespace velmora
