// The system runs out of what the sound output and the picture preload need (a thread, a
// timer descriptor, memory for the sound library's main loop): the program goes on as it
// would without a sound server, its sounds silent for their lengths, at no processor cost,
// and gives back what it had got.
#include "platform/picture_preload.h"
#include "platform/real_platform.h"
#include "platform/sound.h"
#include "platform/widgets.h"
#include "tests/sound_faults/interposed_calls.h"
#include "tests/support/fixtures.h"
#include "tests/support/refused_threads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/resource.h>

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Processor time of the whole process, in milliseconds.
double processorMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Shortage {
    std::string name;
    std::function<void(bool)> run; // true: the shortage begins; false: it ends
};

// Ends the shortage however the test ends.
class During {
public:
    explicit During(const Shortage& shortage) : m_shortage(shortage) { m_shortage.run(true); }
    ~During() { m_shortage.run(false); }

private:
    const Shortage& m_shortage;
};

class SystemRunsOut : public ::testing::TestWithParam<Shortage> {};

TEST_P(SystemRunsOut, SoundsGoOnSilentlyForTheirLengthAtNoProcessorCost)
{
    // No server at all: what is measured is the output without its loop or its threads.
    qputenv("PULSE_SERVER", "unix:/nonexistent/belltrove-no-server");
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card.wav"));
    ASSERT_TRUE(testsupport::writeWav(card, 300));
    const int descriptors = openDescriptors();
    {
        const During shortage(GetParam());
        platform::RealPlatform platform(platform::SoundLoading::AtFirstSound);
        platform::SoundService& sound = platform.services().sound;
        platform.soundOutput(); // loaded, its threads made (or not) now
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            QElapsedTimer played;
            played.start();
            ASSERT_EQ(sound.sndPlaySoundA(card, platform::SND_ASYNC | platform::SND_NODEFAULT), 1);
            QTest::qWait(150);
            EXPECT_TRUE(sound.isPlaying());
            while (sound.isPlaying() && played.elapsed() < 3000)
                QTest::qWait(5);
            EXPECT_GE(played.elapsed(), 295);
            EXPECT_LT(played.elapsed(), 450);
        }
        const double before = processorMs();
        QTest::qWait(1000);
        EXPECT_LT(processorMs() - before, 100.0) << "the output spins";
    }
    // The threads that were made have ended with the output, and given back every
    // descriptor they had taken.
    EXPECT_EQ(openDescriptors(), descriptors);
    qunsetenv("PULSE_SERVER");
}

INSTANTIATE_TEST_SUITE_P(
    Shortages, SystemRunsOut,
    ::testing::Values(
        Shortage{"NoThreadAtAll", [](bool on) { testsupport::refuseThreadsAfter(on ? 0 : -1); }},
        Shortage{"NoThreadForTheOutput", [](bool on) { testsupport::refuseThreadsAfter(on ? 1 : -1); }},
        Shortage{"NoFeedingThread", [](bool on) { testsupport::refuseThreadsAfter(on ? 2 : -1); }},
        Shortage{"NoTimerDescriptor", [](bool on) { interposed::failTimers(on); }},
        Shortage{"NoMainLoop", [](bool on) { interposed::failMainLoops(on); }}),
    [](const ::testing::TestParamInfo<Shortage>& info) { return info.param.name; });

TEST(PicturePreloadWithoutAThread, HandsEveryPictureOutAllTheSame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path));
    testsupport::refuseThreadsAfter(0);
    {
        platform::PicturePreload preload({path});
        const QPixmap taken = platform::takePicture(path);
        EXPECT_EQ(taken.size(), QSize(40, 30));
    }
    testsupport::refuseThreadsAfter(-1);
}

} // namespace
