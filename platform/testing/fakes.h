#pragma once

// Test doubles of the platform services. They record what the program did in plain public
// fields, so that tests can assert what a player would have seen and heard.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/clock.h"
#include "platform/services.h"
#include "platform/sound.h"

namespace platform::testing {

// Fake time. advance(ms) fires every timer tick that falls due, in time order, and moves
// the tick count with it; the fake sound channel reads the same count. The blocking
// pause moves time without firing timers; ticks that fell due during it come (once each,
// as window timers coalesce) at the next processPendingEvents() or advance(). A timer
// never ticks again while its own tick runs (a tick that handles pending events does not
// re-enter itself), as with the real timers.
class FakeClock : public Clock {
public:
    explicit FakeClock(std::uint32_t start = 1000);
    ~FakeClock() override;

    std::uint32_t tickCount() const override { return m_now; }
    std::unique_ptr<Timer> createTimer() override;
    void pause(std::uint32_t milliseconds) override;
    void processPendingEvents() override;

    // Fires every due tick up to now + ms, in order.
    void advance(std::uint32_t milliseconds);
    // Advances in steps until `done` holds or `limitMs` have passed; true when it held.
    bool advanceUntil(const std::function<bool()>& done, std::uint32_t limitMs = 600000);
    // Moves time on without firing any timer and without recording a pause: the thread is
    // blocked elsewhere (a synchronous sound). Ticks that fell due come as after pause().
    void passTime(std::uint32_t milliseconds);
    // Sets the tick count that tickCount() reports (to test its wrap-around); timers keep
    // the time they had left.
    void setTickCount(std::uint32_t now);

    // Runs inside processPendingEvents(), after the due ticks: a test may act as a user
    // would between two dealt cards (close a window, click a menu).
    std::function<void()> onProcessPendingEvents;
    // Runs at the end of every blocking pause: a test may change the world meanwhile (take
    // files away) as the rest of the machine would.
    std::function<void()> onPause;

    int processPendingEventsCalls = 0;
    std::vector<std::uint32_t> pauses; // every pause asked for, in order
    int runningTimers() const;

    struct TimerState;

private:
    void fireDue(std::uint64_t until);
    void moveTo(std::uint64_t now);
    std::uint64_t m_now64;   // the timers' time line, never wraps
    std::uint32_t m_offset = 0; // tickCount() = m_now64 + m_offset, modulo 2^32
    std::uint32_t m_now;
    std::vector<std::weak_ptr<TimerState>> m_timers;
    std::uint64_t m_sequence = 0;
};

// One request to the fake sound channel.
struct SoundRequest {
    std::uint32_t time = 0;
    QString file;      // as passed
    unsigned flags = 0;
    int result = 0;
};

// The sound channel on the fake clock: the same rules as the real channel, without
// output. A sound plays for its decoded length (or a length set by the test).
class FakeSound : public SoundService {
public:
    explicit FakeSound(FakeClock& clock);
    ~FakeSound() override;

    int sndPlaySoundA(const QString& fileName, unsigned flags) override;
    bool isPlaying() const override;

    // Length of a file by its name without folder (matched without regard to case); this
    // takes the place of its decoded length. A file must still exist to be played.
    void setDuration(const QString& fileName, std::uint32_t milliseconds);

    // The file that plays now (full path as requested), empty when none.
    QString playing() const;

    // Every request, in order.
    std::vector<SoundRequest> requests;
    // The names without folder of the sounds that started, in order (accepted requests
    // with a file, the silent sound of the poll included).
    QStringList started() const;
    // Same, without "_silent.wav".
    QStringList heard() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    FakeClock& m_clock;
};

// Message boxes answered from a script; every box shown is recorded.
class FakeMessageBoxes : public MessageBoxService {
public:
    struct Shown {
        QString text;
        QString title;
        MessageIcon icon;
        MessageButtons buttons;
    };
    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override;

    std::vector<Shown> shown;
    // Answers for Yes/No boxes, in order; when empty, No (the default button).
    std::deque<MessageAnswer> answers;
    // Runs while a box is shown (after it is recorded), as a user acting meanwhile.
    std::function<void(const Shown&)> whileShown;
};

class FakeLauncher : public ProgramLauncher {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };
    bool startProgram(const QString& programPath, const QStringList& arguments) override;
    // Answers at once that the file cannot be opened unless `succeed`; else keeps the
    // answer in `lateAnswers`, for a test to give as an opener that fails a moment later.
    void openDocument(const QString& filePath, std::function<void()> cannotOpen) override;

    std::vector<Started> programs;
    QStringList documents;
    bool succeed = true;
    std::vector<std::function<void()>> lateAnswers;
};

class FakeScreen : public ScreenService {
public:
    int widthTwips() const override { return width; }
    int width = 15360; // 1024 pixels
};

// A seedable generator: the same seed gives the same draws. Seeding records the call.
class FakeRandom : public RandomService {
public:
    explicit FakeRandom(std::uint32_t seed = 12345);
    void seedFromSecondsSinceMidnight() override;
    double fraction() override;

    int seedings = 0;
    // When not empty, fraction() answers from here first (in order).
    std::deque<double> scripted;

private:
    std::uint64_t m_state;
};

class FakeDrives : public DriveService {
public:
    QStringList drives() const override { return list; }
    QString driveOf(const QString& folder) const override;
    QStringList list;
};

// A fixed number of copying threads, whatever the machine: tests do not depend on its load.
class FakeProcessors : public ProcessorService {
public:
    unsigned copyingThreads() const override { return threads; }
    unsigned threads = 2;
};

// Every fake, bundled, with the Services a form takes.
struct FakePlatform {
    explicit FakePlatform(const QString& programFolder);
    FakeClock clock;
    FakeSound sound{clock};
    FakeMessageBoxes messages;
    FakeLauncher launcher;
    FakeScreen screen;
    FakeRandom random;
    FakeDrives drives;
    FakeProcessors processors;
    Services services;
};

} // namespace platform::testing
