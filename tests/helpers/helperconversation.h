#pragma once

// A speech helper program run by hand: requests written as lines, replies read as JSON objects.

#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <optional>

namespace velmora::test {

class HelperConversation {
public:
    explicit HelperConversation(const QString &program);
    ~HelperConversation();

    QProcess &process() { return m_process; }
    void send(const QByteArray &line);
    // The next reply line, decoded; none when the helper wrote no whole line in time or the line
    // is not a JSON object (then raw holds it).
    std::optional<QJsonObject> next();
    // The next reply that is not "working"; counts the "working" lines skipped.
    std::optional<QJsonObject> nextFinal(int *working = nullptr);
    // Closes standard input and waits for the helper to end.
    bool closeAndWait();
    QByteArray raw;

private:
    QProcess m_process;
    QByteArray m_buffer;
};

// A raw little-endian float sample file.
void writeSamples(const QString &path, const std::vector<float> &samples);

} // namespace velmora::test
