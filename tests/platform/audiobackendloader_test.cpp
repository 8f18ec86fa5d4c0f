/*
 * Runs AudioBackendLoader against three folders: one with the built module, one empty, and one
 * whose module file holds plain text. Each case gets a fresh loader and log capture, asks for the
 * backend twice, and then compares the loader's state and the captured faults with whether the
 * module should open.
 */
#include "core/log.h"
#include "platform/audiobackend.h"
#include "platform/audiobackendloader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(AudioBackendLoader, OpensTheModuleOnceAndLogsOneFaultWhenItCannot) {
    QTemporaryDir empty;
    QTemporaryDir broken;
    ASSERT_TRUE(empty.isValid() && broken.isValid());
    {
        // The inner scope closes the file, so the text is flushed to disk before a loader tries to
        // open it.
        QFile notALibrary(broken.filePath(QStringLiteral("velmora-audio.so")));
        ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
        notALibrary.write("not a shared library\n");
    }
    const struct {
        const char *name;
        QString folder;
        bool opens;
    } cases[] = {
        {"the built module", QString::fromUtf8(VELMORA_HELPERS_DIR), true},
        {"no module", empty.path(), false},
        {"a file that is no library", broken.path(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        AudioBackendLoader loader(c.folder);
        EXPECT_FALSE(loader.isLoaded()) << "nothing opens before the first use";
        AudioBackend *first = loader.backend();
        EXPECT_EQ(first != nullptr, c.opens);
        EXPECT_EQ(loader.isLoaded(), c.opens);
        // The second call matters in the failing cases too: it must return null again without
        // adding a second fault to the log.
        EXPECT_EQ(loader.backend(), first) << "opened once";
        const QStringList faults = [&] {
            QStringList list;
            for (const LogLine &line : log.lines())
                if (line.level == LogLevel::Fault)
                    list.append(line.message);
            return list;
        }();
        if (c.opens) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
            EXPECT_FALSE(first->isFormatSupported(AudioDevice{}, {48000, 2, AudioStreamFormat::Sample::Int16}))
                << "no device takes no format";
        } else {
            // Stops here on an empty list, since front() below needs an element.
            ASSERT_EQ(faults.size(), 1) << "logged once, however often sound is asked for";
            EXPECT_TRUE(faults.front().startsWith(QStringLiteral("Cannot open the sound module ") +
                                                  loader.modulePath() + QStringLiteral(": ")))
                << faults.front().toStdString();
        }
    }
}

} // namespace
