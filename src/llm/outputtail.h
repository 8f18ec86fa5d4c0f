#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <deque>
#include <memory>

class QSocketNotifier;

namespace velmora {

// The last lines a child process wrote to one of its pipes. The pipe is read whenever it has
// bytes, so the child never waits on a full pipe, and only the last lines are kept: a server
// that logs for hours holds a few hundred bytes here. The descriptor stays its owner's.
class OutputTail : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 12;
    static constexpr qsizetype kMaxLineBytes = 400;

    OutputTail(int fd, QObject *parent = nullptr);
    ~OutputTail() override;

    // Reads what the pipe holds now (the child has ended: the rest of what it wrote).
    void drain();
    // The kept lines, oldest first, a line not yet ended last.
    QStringList lines() const;
    // Whether a kept line holds text.
    bool contains(QByteArrayView text) const;

private:
    void keep(QByteArray line);

    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::deque<QByteArray> m_lines;
    QByteArray m_partial;
};

} // namespace velmora
