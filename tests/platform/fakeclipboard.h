#pragma once

#include "platform/clipboard.h"

namespace velmora {

// An in-memory clipboard for tests. What "another program" does is played through paste()
// (reads a type the way a pasting program does, which runs lazily supplied data) and
// setForeign() (replaces the contents).
class FakeClipboard : public Clipboard {
public:
    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QStringList> types() override;
    std::optional<QByteArray> data(const QString &type) override;
    qint64 clear() override;
    bool write(std::unique_ptr<QMimeData> contents) override;

    // Another program owns the clipboard with these types and data, in order.
    void setForeign(const QList<QPair<QString, QByteArray>> &entries);
    // Another program reads a type; none when it is not on offer.
    std::optional<QByteArray> paste(const QString &type = QStringLiteral("text/plain"));
    // The contents as (type, data) pairs, without running lazily supplied data.
    QList<QPair<QString, QByteArray>> entries() const;
    const QMimeData *contents() const { return m_contents.get(); }

    // Faults: the owner's type list cannot be read; writes are refused.
    bool unreadableTypes = false;
    bool failWrites = false;
    // Runs inside every types() call, as another program writing while the clipboard is read.
    std::function<void()> onTypes;
    int writes = 0;
    int clears = 0;

private:
    std::unique_ptr<QMimeData> m_contents;
    qint64 m_changeCount = 0;
};

} // namespace velmora
