/*
 * Holds the clipboard as a single QMimeData that write() and setForeign() replace and clear()
 * drops, each raising the change count so a reader can notice a change between two looks.
 */
#include "platform/fakeclipboard.h"

#include <QMimeData>

namespace velmora {

std::optional<QStringList> FakeClipboard::types() {
    // Runs before the formats are read, so what the hook writes is already in this answer.
    if (onTypes)
        onTypes();
    if (unreadableTypes)
        return std::nullopt;
    // An empty clipboard gives an empty list; nullopt is kept for a list that cannot be read.
    return m_contents ? m_contents->formats() : QStringList();
}

std::optional<QByteArray> FakeClipboard::data(const QString &type) {
    if (!m_contents || !m_contents->hasFormat(type))
        return std::nullopt;
    return m_contents->data(type);
}

qint64 FakeClipboard::clear() {
    ++clears;
    m_contents.reset();
    return ++m_changeCount;
}

bool FakeClipboard::write(std::unique_ptr<QMimeData> contents) {
    ++writes;
    // A refused write leaves the old contents and the change count alone.
    if (failWrites)
        return false;
    m_contents = std::move(contents);
    ++m_changeCount;
    return true;
}

void FakeClipboard::setForeign(const QList<QPair<QString, QByteArray>> &entries) {
    auto contents = std::make_unique<QMimeData>();
    for (const auto &[type, bytes] : entries)
        contents->setData(type, bytes);
    m_contents = std::move(contents);
    ++m_changeCount;
}

std::optional<QByteArray> FakeClipboard::paste(const QString &type) {
    return data(type);
}

QList<QPair<QString, QByteArray>> FakeClipboard::entries() const {
    QList<QPair<QString, QByteArray>> out;
    if (!m_contents)
        return out;
    for (const QString &type : m_contents->formats())
        out.append({type, m_contents->QMimeData::data(type)});
    return out;
}

} // namespace velmora
