// The speech engine: answers the speech helper protocol (version 1) on standard input and
// output with offline US English recognition by PocketSphinx.
//
// "load" names the model folder (the layout of Debian's pocketsphinx-en-us package,
// /usr/share/pocketsphinx/model/en-us); "loaded" says which languages it hears in an extra
// "languages" member. "transcribe" reads its range of the 16 kHz float sample file and answers
// with the words heard, writing "working" every second while it decodes. The engine hears
// English whatever "language" asks for. Status codes of "error": 1 the model cannot be loaded
// (a "message" member names what is missing; a model so damaged that PocketSphinx exits or
// crashes on it ends the helper after the reply), 2 no model loaded, 3 the decoder failed, 4 the
// range cannot be read whole; 100 and 101 unreadable requests.

#include "helperprotocol.h"
#include "pocketsphinxrecogniser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace helper = velmora::helper;

namespace {

// The reply of the "load" under way, ready to be written if the library ends the process while
// it reads the model: PocketSphinx exits on some damaged files and crashes on others (a
// truncated mdef is read past its end). Kept as plain bytes so a signal handler can write it.
char g_lastWords[4096];
volatile std::sig_atomic_t g_lastWordsLength = 0;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void sayLastWords() {
    const std::sig_atomic_t length = g_lastWordsLength;
    g_lastWordsLength = 0;
    for (std::sig_atomic_t done = 0; done < length;) {
        const ssize_t n = ::write(helper::Output::fd(), g_lastWords + done, size_t(length - done));
        if (n <= 0)
            return;
        done += std::sig_atomic_t(n);
    }
}

extern "C" void answerLoadOnSignal(int signal) {
    sayLastWords();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void answerLoadOnExit() {
    sayLastWords();
}

// Arms the last words for a "load" of folder, and the handlers that say them.
void armLastWords(const QString &id, const QString &folder) {
    auto line = [&](const QString &message) {
        return QJsonDocument(QJsonObject{{"v", 1},
                                         {"type", "error"},
                                         {"id", id},
                                         {"status", helper::kStatusLoadFailed},
                                         {"message", message}})
                   .toJson(QJsonDocument::Compact) +
               '\n';
    };
    QByteArray bytes = line(QStringLiteral("The speech model in %1 is damaged").arg(folder));
    if (bytes.size() > qsizetype(sizeof g_lastWords))
        bytes = line(QStringLiteral("The speech model is damaged"));
    if (bytes.size() > qsizetype(sizeof g_lastWords))
        return;
    std::memcpy(g_lastWords, bytes.constData(), size_t(bytes.size()));
    g_lastWordsLength = std::sig_atomic_t(bytes.size());
    for (int signal : kFatalSignals)
        std::signal(signal, answerLoadOnSignal);
}

void disarmLastWords() {
    g_lastWordsLength = 0;
    for (int signal : kFatalSignals)
        std::signal(signal, SIG_DFL);
}

class PocketSphinxEngine : public helper::HelperEngine {
public:
    void load(const helper::HelperRequest &request) override {
        QString error;
        // One model per helper run: a second "load" replaces the first.
        m_recogniser.reset();
        const QString folder = request.object.value(QLatin1String("path")).toString();
        armLastWords(request.id, folder);
        m_recogniser = helper::PocketSphinxRecogniser::open(folder, error);
        disarmLastWords();
        if (!m_recogniser) {
            helper::Output::writeObject(QJsonObject{{"v", 1},
                                                    {"type", "error"},
                                                    {"id", request.id},
                                                    {"status", helper::kStatusLoadFailed},
                                                    {"message", error}});
            return;
        }
        helper::Output::writeObject(
            QJsonObject{{"v", 1},
                        {"type", "loaded"},
                        {"id", request.id},
                        {"backend", "MTL0"},
                        {"languages", QJsonArray::fromStringList(helper::PocketSphinxRecogniser::languages())}});
    }

    void transcribe(const helper::HelperRequest &request) override {
        if (!m_recogniser) {
            helper::Output::replyError(request.id, helper::kStatusNotLoaded, true);
            return;
        }
        std::vector<float> samples;
        if (!read(request, samples)) {
            helper::Output::replyError(request.id, helper::kStatusBadRange, true);
            return;
        }
        QString text;
        bool ok = false;
        {
            const helper::WorkingTicker ticker(request.id, std::chrono::seconds(1));
            ok = m_recogniser->recognise(samples, text);
        }
        if (ok)
            helper::Output::replyResult(request.id, text);
        else
            helper::Output::replyError(request.id, helper::kStatusEngineFailed, true, text);
    }

private:
    // Samples [offset, offset + samples) of the raw little-endian float file; false when the
    // range cannot be read whole.
    static bool read(const helper::HelperRequest &request, std::vector<float> &samples) {
        const qint64 offset = request.object.value(QLatin1String("offset")).toInteger(-1);
        const qint64 count = request.object.value(QLatin1String("samples")).toInteger(0);
        if (offset < 0 || count < 1 || count > 2147483647)
            return false;
        QFile file(request.object.value(QLatin1String("path")).toString());
        if (!file.open(QIODevice::ReadOnly) || file.size() < (offset + count) * 4 || !file.seek(offset * 4))
            return false;
        samples.resize(size_t(count));
        const qint64 want = count * 4;
        return file.read(reinterpret_cast<char *>(samples.data()), want) == want;
    }

    std::unique_ptr<helper::PocketSphinxRecogniser> m_recogniser;
};

} // namespace

int main() {
    helper::Output::claim();
    std::atexit(answerLoadOnExit);
    PocketSphinxEngine engine;
    return helper::runProtocol(engine);
}
