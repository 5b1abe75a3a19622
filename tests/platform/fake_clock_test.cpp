/*
 * Checks FakeClock, whose time moves only when a test advances, pauses or sets it. A parameterized
 * suite plays a script of start, stop, pause and interval steps on one timer and compares the tick
 * times, measured from the script's start, with an expected list. Further tests cover tick order
 * across timers, a timer destroyed in its own tick, pending events handled inside a tick, and the
 * 32-bit tick count wrapping.
 */
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Timer;
using platform::testing::FakeClock;

// What a script does to one timer at a given time (milliseconds after the script began).
struct TimerStep {
    std::uint32_t at;
    enum { Start, Stop, Pause, SetInterval } action;
    std::uint32_t value = 0; // milliseconds for Pause and SetInterval
};

struct TimerCase {
    std::string name;
    int interval;
    std::vector<TimerStep> steps;
    std::uint32_t runUntil;
    std::vector<std::uint32_t> expectedTicks; // times of the ticks after the script began
};

class TimerSemantics : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerSemantics, TicksAtTheExpectedTimes)
{
    const TimerCase& c = GetParam();
    FakeClock clock;
    const std::uint32_t begin = clock.tickCount();
    std::unique_ptr<Timer> timer = clock.createTimer();
    timer->setInterval(c.interval);
    std::vector<std::uint32_t> ticks;
    // Each tick records its time from begin, so the results do not depend on where FakeClock
    // starts counting.
    timer->setOnTick([&] { ticks.push_back(clock.tickCount() - begin); });

    for (const TimerStep& step : c.steps) {
        clock.advance(step.at - (clock.tickCount() - begin));
        switch (step.action) {
        case TimerStep::Start: timer->start(); break;
        case TimerStep::Stop: timer->stop(); break;
        case TimerStep::Pause: clock.pause(step.value); break;
        case TimerStep::SetInterval: timer->setInterval(int(step.value)); break;
        }
    }
    // Runs on to runUntil, so ticks after the last step are also counted.
    clock.advance(c.runUntil - (clock.tickCount() - begin));
    EXPECT_EQ(ticks, c.expectedTicks);
}

// Worked cases: a restart at 170 after a stop at 150 ticks at 270, not 200. A second start at 60
// leaves ticks at 100 and 200. In the pause case, a pause beginning at 5 ends at 106, once more
// than 100 ms have passed. The ticks missed inside it come as one at 106, and the next ones follow
// 10 ms after that late tick.
INSTANTIATE_TEST_SUITE_P(
    FakeClock, TimerSemantics,
    ::testing::Values(
        TimerCase{"StartBeginsAFullInterval", 100, {{30, TimerStep::Start}}, 350, {130, 230, 330}},
        TimerCase{"StopDropsThePartThatHadPassed",
                  100,
                  {{0, TimerStep::Start}, {150, TimerStep::Stop}, {170, TimerStep::Start}},
                  300,
                  {100, 270}},
        TimerCase{"StoppedTimerNeverTicks",
                  100,
                  {{0, TimerStep::Start}, {50, TimerStep::Stop}},
                  500,
                  {}},
        TimerCase{"OneMillisecondTicksEveryTenMilliseconds", 1, {{0, TimerStep::Start}}, 35, {10, 20, 30}},
        TimerCase{"IntervalZeroNeverTicks", 0, {{0, TimerStep::Start}}, 100, {}},
        TimerCase{"StartingARunningTimerKeepsItsInterval",
                  100,
                  {{0, TimerStep::Start}, {60, TimerStep::Start}},
                  250,
                  {100, 200}},
        TimerCase{"NewIntervalBeginsAfresh",
                  100,
                  {{0, TimerStep::Start}, {50, TimerStep::SetInterval, 30}},
                  120,
                  {80, 110}},
        // A blocking pause handles no event: the ticks that fell due come as one.
        TimerCase{"TicksMissedInABlockingPauseComeOnce",
                  10,
                  {{0, TimerStep::Start}, {5, TimerStep::Pause, 100}},
                  130,
                  {106, 116, 126}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return info.param.name; });

// Slow is started first, so at 50, where both fall due, slow ticks before fast.
TEST(FakeClock, TimersTickInTimeOrderAcrossTimers)
{
    FakeClock clock;
    const std::uint32_t begin = clock.tickCount();
    std::vector<std::pair<char, std::uint32_t>> ticks;
    auto fast = clock.createTimer();
    auto slow = clock.createTimer();
    fast->setInterval(10);
    slow->setInterval(25);
    fast->setOnTick([&] { ticks.push_back({'f', clock.tickCount() - begin}); });
    slow->setOnTick([&] { ticks.push_back({'s', clock.tickCount() - begin}); });
    slow->start();
    fast->start();
    clock.advance(50);
    // At 50 both fall due: the one started first ticks first.
    EXPECT_EQ(ticks, (std::vector<std::pair<char, std::uint32_t>>{
                         {'f', 10}, {'f', 20}, {'s', 25}, {'f', 30}, {'f', 40}, {'s', 50}, {'f', 50}}));
}

TEST(FakeClock, TimerDestroyedInsideItsOwnTickNeverTicksAgain)
{
    FakeClock clock;
    std::unique_ptr<Timer> timer = clock.createTimer();
    int ticks = 0;
    timer->setInterval(10);
    timer->setOnTick([&] {
        ++ticks;
        // Destroying the timer inside its own callback must stop all later ticks without a crash.
        timer.reset();
    });
    timer->start();
    clock.advance(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(clock.runningTimers(), 0);
}

// Other ticks at 10 through 90, nine times. At 100 the dealer goes first. Each pause(30) blocks,
// then processPendingEvents lets other tick once, for ten more ticks; the dealer is never
// re-entered.
TEST(FakeClock, TickThatHandlesPendingEventsLetsOtherTimersRunButNotItself)
{
    FakeClock clock;
    auto dealer = clock.createTimer();
    auto other = clock.createTimer();
    int dealerTicks = 0;
    int otherTicks = 0;
    dealer->setInterval(100);
    other->setInterval(10);
    dealer->setOnTick([&] {
        ++dealerTicks;
        // A long deal: pauses between cards, handling pending events after each.
        for (int card = 0; card < 10; ++card) {
            clock.pause(30);
            clock.processPendingEvents();
        }
        dealer->stop();
    });
    other->setOnTick([&] { ++otherTicks; });
    dealer->start();
    other->start();
    clock.advance(100);
    EXPECT_EQ(dealerTicks, 1);
    // Nine ticks before the deal (at 100 the dealer, started first, goes first), then one
    // after each card's pause.
    EXPECT_EQ(otherTicks, 9 + 10);
}

// From 0xFFFFFFF0, ticks fall at +10 (0xFFFFFFFA), +20 (wrapped to 0x4) and +30 (0xE), and +32
// ends at 0x10.
TEST(FakeClock, TickCountWrapsAndTimersGoOnAcrossTheWrap)
{
    FakeClock clock;
    clock.setTickCount(0xFFFFFFF0u);
    auto timer = clock.createTimer();
    std::vector<std::uint32_t> ticks;
    timer->setInterval(10);
    timer->setOnTick([&] { ticks.push_back(clock.tickCount()); });
    timer->start();
    clock.advance(32);
    EXPECT_EQ(clock.tickCount(), 0x10u);
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{0xFFFFFFFAu, 0x4u, 0xEu}));
    // ticksBetween counts across the wrap: 0x10 − 0xFFFFFFF0 modulo 2^32 is 32.
    EXPECT_EQ(platform::ticksBetween(0xFFFFFFF0u, clock.tickCount()), 32u);
}

// A pause of 800 ends after 801 ms, and pauses records the 800 that was asked for.
TEST(FakeClock, PauseEndsOnceMoreThanItsTimeHasPassedAndIsRecorded)
{
    FakeClock clock;
    clock.setTickCount(0xFFFFFF00u);
    clock.pause(800);
    EXPECT_EQ(platform::ticksBetween(0xFFFFFF00u, clock.tickCount()), 801u);
    EXPECT_EQ(clock.pauses, (std::vector<std::uint32_t>{800}));
}

} // namespace
