/*
 * Runs a helper program as a child process and talks to it in lines: requests go to its standard
 * input, and replies come back from its standard output as one JSON object each. Output is
 * gathered in m_buffer, which keeps whatever follows the first newline for the next call.
 * nextFinal builds on next to skip progress replies, and closeAndWait ends the input and collects
 * the remaining output.
 */
#include "helperconversation.h"

#include "support/testsupport.h"

#include <QJsonDocument>

namespace velmora::test {

HelperConversation::HelperConversation(const QString &program) {
    m_process.setProgram(program);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start();
    m_process.waitForStarted(kPatienceMs);
}

HelperConversation::~HelperConversation() {
    endProcess(m_process);
}

void HelperConversation::send(const QByteArray &line) {
    m_process.write(line + '\n');
    m_process.waitForBytesWritten(kPatienceMs);
}

std::optional<QJsonObject> HelperConversation::next() {
    // A read may bring half a line or several, so this loops until a newline is there; kPatienceMs
    // limits each wait, not the whole line.
    while (!m_buffer.contains('\n')) {
        m_buffer += m_process.readAllStandardOutput();
        if (m_buffer.contains('\n'))
            break;
        // The wait also fails when the process exits, so output is read once more before giving
        // up.
        if (!m_process.waitForReadyRead(kPatienceMs)) {
            m_buffer += m_process.readAllStandardOutput();
            if (!m_buffer.contains('\n'))
                return std::nullopt;
        }
    }
    const qsizetype end = m_buffer.indexOf('\n');
    raw = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    const QJsonDocument doc = QJsonDocument::fromJson(raw);
    // The bad line is already consumed, but raw still holds it for the caller.
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Adds to *working without resetting it, so the caller sets the starting value.
std::optional<QJsonObject> HelperConversation::nextFinal(int *working) {
    for (;;) {
        auto reply = next();
        if (!reply || reply->value(QLatin1String("type")).toString() != QLatin1String("working"))
            return reply;
        if (working)
            ++*working;
    }
}

bool HelperConversation::closeAndWait() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kPatienceMs))
        return false;
    m_buffer += m_process.readAllStandardOutput();
    return true;
}

void writeSamples(const QString &path, const std::vector<float> &samples) {
    // Raw floats in native byte order with no header, 4 bytes each: 3 samples make 12 bytes.
    writeFile(path, QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 4)));
}

} // namespace velmora::test
