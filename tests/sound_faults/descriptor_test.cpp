// Opening sound files never closes a descriptor that is not the opener's own: every open,
// played or failed, closes each of its descriptors once. Another thread may open a file the
// moment a descriptor is closed and get its number; a second close would close that file.
#include "platform/sound_channel.h"
#include "tests/sound_faults/interposed_calls.h"
#include "tests/support/fixtures.h"
#include "tests/support/sound_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

TEST(SoundFileOpening, ClosesEachDescriptorOnceOnEveryPathAndOnlyItsOwn)
{
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    ASSERT_TRUE(testsupport::writeText(path("text.wav"), QStringLiteral("RIFF....WAVEfmt but nothing real")));
    ASSERT_TRUE(testsupport::writeWav(path("truncated.wav"), 200));
    ASSERT_TRUE(QFile::resize(path("truncated.wav"), 30));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.wav")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.wav")).constData(), 0600), 0);
    ASSERT_TRUE(testsupport::writeToneWav(path("aiff.wav"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000, 1, 800));
    ASSERT_TRUE(testsupport::writeWav(path("channels.wav"), 200));
    ASSERT_TRUE(testsupport::rewriteWavHeader(path("channels.wav"), {.channels = 1024}));
    ASSERT_TRUE(testsupport::writeWav(path("good.wav"), 200));
    QStringList files{path("text.wav"),  path("truncated.wav"), path("folder.wav"), path("fifo.wav"),
                      path("aiff.wav"), path("channels.wav"),  path("none.wav"),   path("good.wav")};
    // The superuser reads any file whatever its modes: there, it is left out.
    if (::geteuid() != 0) {
        ASSERT_TRUE(testsupport::writeWav(path("unreadable.wav"), 200));
        ASSERT_TRUE(QFile::setPermissions(path("unreadable.wav"), {}));
        files << path("unreadable.wav");
    }

    platform::openWav(path("good.wav")); // the sound module loaded before counting
    const int before = openDescriptors();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const interposed::Reuse reuse;
        const bool good = file.endsWith(QLatin1String("good.wav"));
        {
            const std::unique_ptr<platform::SoundStream> sound = platform::openWav(file);
            EXPECT_EQ(sound != nullptr, good);
            if (sound) {
                std::int16_t samples[64];
                EXPECT_GT(sound->read(samples, 64), 0);
                EXPECT_TRUE(sound->rewind());
            }
        }
        EXPECT_EQ(reuse.closedUnderTheOther(), 0);
        EXPECT_EQ(reuse.closesOfNothing(), 0);
    }
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
