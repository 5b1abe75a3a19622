// Plays one sound file through the real sound output, as the game's sound channel plays it,
// for a while, and then ends as a program ends: for measuring from outside what one file
// costs (memory, the time to end). Arguments: the file, the milliseconds to let it play.
// Prints "result <what sndPlaySound gave> playing <0|1>", then "ending <CLOCK_MONOTONIC in
// nanoseconds>" as the program's end begins.
#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/sound_channel.h"
#include "platform/sound_loader.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <time.h>

namespace {

using Steady = std::chrono::steady_clock;

class SteadyClock : public platform::Clock {
public:
    std::uint32_t tickCount() const override
    {
        return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - m_start).count());
    }
    std::unique_ptr<platform::Timer> createTimer() override { return nullptr; }
    void pause(std::uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds) + std::chrono::microseconds(100));
    }
    void processPendingEvents() override {}

private:
    Steady::time_point m_start = Steady::now();
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    SteadyClock clock;
    platform::DeferredSound output;
    output.output(); // loaded and made now, as once a program's first window is shown
    platform::SoundChannel channel(clock, [&output](const QString& path) { return output.open(path); }, &output);
    const int result = channel.sndPlaySoundA(QString::fromLocal8Bit(argv[1]), platform::SND_ASYNC | platform::SND_NODEFAULT);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    std::printf("result %d playing %d\n", result, channel.isPlaying() ? 1 : 0);
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("ending %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    return 0;
}
