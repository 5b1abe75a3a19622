#include "platform/testing/fakes.h"

#include "platform/files.h"
#include "platform/forms.h"
#include "platform/sound_channel.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace platform::testing {

namespace {
// Shorter intervals still wait this long, so setInterval(3) on a running timer makes it due 10 ms
// from now.
constexpr int kMinimumTimerInterval = 10;
}

struct FakeClock::TimerState {
    int interval = 0;
    bool running = false;
    std::uint64_t due = 0;
    std::uint64_t order = 0; // ties fire in the order the timers were started
    // Set by fireDue around the call, so a tick that processes events or advances the clock cannot
    // fire the same timer again inside itself.
    bool ticking = false;    // its tick runs now
    std::function<void()> onTick;
    int effectiveInterval() const { return std::max(interval, kMinimumTimerInterval); }
};

namespace {

class FakeTimer : public Timer {
public:
    // Keeps references to the clock's 64-bit time and start counter, so the clock must outlive
    // every timer it made.
    FakeTimer(std::shared_ptr<FakeClock::TimerState> state, const std::uint64_t& now,
              std::uint64_t& sequence)
        : m_state(std::move(state)), m_now(now), m_sequence(sequence)
    {
    }
    // fireDue may hold a share of the state while a tick destroys its own timer; clearing running
    // keeps that state from firing again.
    ~FakeTimer() override { m_state->running = false; }

    void setInterval(int milliseconds) override
    {
        m_state->interval = milliseconds;
        if (m_state->running) {
            // Only a running timer is affected: zero or less stops it, and anything else restarts
            // its wait from now.
            if (milliseconds <= 0)
                m_state->running = false;
            else
                m_state->due = m_now + m_state->effectiveInterval();
        }
    }
    int interval() const override { return m_state->interval; }
    void start() override
    {
        // Starting a running timer changes nothing, as setting a running window timer
        // enabled again does not restart its interval.
        if (m_state->interval <= 0 || m_state->running)
            return;
        m_state->running = true;
        m_state->due = m_now + m_state->effectiveInterval();
        m_state->order = ++m_sequence;
    }
    void stop() override { m_state->running = false; }
    bool isRunning() const override { return m_state->running && m_state->interval > 0; }
    void setOnTick(std::function<void()> onTick) override
    {
        m_state->onTick = boundToRunningWindow(std::move(onTick));
    }

private:
    std::shared_ptr<FakeClock::TimerState> m_state;
    const std::uint64_t& m_now;
    std::uint64_t& m_sequence;
};

} // namespace

FakeClock::FakeClock(std::uint32_t start) : m_now64(start), m_now(start) {}

void FakeClock::moveTo(std::uint64_t now)
{
    m_now64 = now;
    m_now = static_cast<std::uint32_t>(m_now64 + m_offset);
}

void FakeClock::setTickCount(std::uint32_t now)
{
    // Only the tick count jumps; timers keep counting on the 64-bit time. Example: at 5000 ms,
    // setTickCount(4294967040) followed by passTime(300) gives a tick count of 44, wrapped past
    // 2^32, while timers see 5300.
    m_offset = now - static_cast<std::uint32_t>(m_now64);
    m_now = now;
}

void FakeClock::passTime(std::uint32_t milliseconds)
{
    moveTo(m_now64 + milliseconds);
}

FakeClock::~FakeClock() = default;

std::unique_ptr<Timer> FakeClock::createTimer()
{
    auto state = std::make_shared<TimerState>();
    m_timers.push_back(state);
    return std::make_unique<FakeTimer>(state, m_now64, m_sequence);
}

int FakeClock::runningTimers() const
{
    int count = 0;
    for (const auto& weak : m_timers)
        if (auto timer = weak.lock(); timer && timer->running && timer->interval > 0)
            ++count;
    return count;
}

void FakeClock::fireDue(std::uint64_t until)
{
    for (;;) {
        std::shared_ptr<TimerState> next;
        for (const auto& weak : m_timers) {
            auto timer = weak.lock();
            if (!timer || !timer->running || timer->interval <= 0 || timer->ticking ||
                timer->due > until)
                continue;
            if (!next || timer->due < next->due ||
                (timer->due == next->due && timer->order < next->order))
                next = timer;
        }
        if (!next)
            break;
        // The clock only moves forward, so a timer that is already overdue fires at the present
        // time.
        if (next->due > m_now64)
            moveTo(next->due);
        // A window timer that fell behind ticks once and goes on a full interval from now.
        next->due = m_now64 + next->effectiveInterval();
        // Copied so that a tick which replaces its own callback does not destroy the function
        // while it runs.
        const std::function<void()> onTick = next->onTick;
        if (onTick) {
            next->ticking = true;
            onTick();
            next->ticking = false;
        }
    }
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                  [](const auto& weak) { return weak.expired(); }),
                   m_timers.end());
}

void FakeClock::advance(std::uint32_t milliseconds)
{
    const std::uint64_t target = m_now64 + milliseconds;
    fireDue(target);
    // fireDue has already reached target if a timer was due exactly then; otherwise time still
    // moves to target once no timer is left due.
    if (target > m_now64)
        moveTo(target);
}

bool FakeClock::advanceUntil(const std::function<bool()>& done, std::uint32_t limitMs)
{
    // Checks done before each 1 ms step and once more after the last, so a limit of 0 still
    // advances 1 ms and then asks again.
    for (std::uint32_t passed = 0; passed <= limitMs; ++passed) {
        if (done())
            return true;
        advance(1);
    }
    return done();
}

void FakeClock::pause(std::uint32_t milliseconds)
{
    pauses.push_back(milliseconds);
    // The pause ends once more than the time asked has passed.
    moveTo(m_now64 + std::uint64_t(milliseconds) + 1);
    // Time has passed with no timer firing, as while a thread sleeps; the hook runs after the
    // move.
    if (onPause)
        onPause();
}

void FakeClock::processPendingEvents()
{
    ++processPendingEventsCalls;
    // Fires only what is due by now, without moving the clock.
    fireDue(m_now64);
    if (onProcessPendingEvents)
        onProcessPendingEvents();
}

namespace {

// A sound of a set length in silence, at 1000 frames a second.
class SilentStream : public SoundStream {
public:
    explicit SilentStream(std::uint32_t milliseconds) : SoundStream(1000, 1, milliseconds) {}
    std::int64_t read(std::int16_t* samples, std::int64_t frames) override
    {
        // One channel at 1000 frames a second makes frames equal milliseconds; past the end n is
        // 0, which ends the stream.
        const std::int64_t n = std::min(frames, this->frames() - m_position);
        std::fill(samples, samples + n, std::int16_t(0));
        m_position += n;
        return n;
    }
    bool rewind() override
    {
        m_position = 0;
        return true;
    }

private:
    std::int64_t m_position = 0;
};

} // namespace

struct FakeSound::Impl {
    explicit Impl(FakeClock& clock)
        : channel(
              clock, [this](const QString& path) { return open(path); }, nullptr,
              // A synchronous sound blocks the thread: time passes, no timer fires.
              [&clock](std::uint32_t ms) { clock.passTime(ms); })
    {
    }
    std::unique_ptr<SoundStream> open(const QString& path)
    {
        // A missing file gives no sound, even when a duration is set for its name.
        if (!platform::isFile(path))
            return nullptr;
        const auto it = durations.find(QFileInfo(path).fileName().toLower());
        if (it == durations.end())
            return openWav(path);
        // Names are matched lower-cased and without their folder; a duration of 0 still plays as 1
        // ms.
        return std::make_unique<SilentStream>(std::max<std::uint32_t>(it->second, 1));
    }
    std::map<QString, std::uint32_t> durations;
    SoundChannel channel;
};

FakeSound::FakeSound(FakeClock& clock) : m_impl(std::make_unique<Impl>(clock)), m_clock(clock) {}

FakeSound::~FakeSound() = default;

int FakeSound::sndPlaySoundA(const QString& fileName, unsigned flags)
{
    SoundRequest request;
    // Stamped before the channel runs, so the time is the request's own even if playing moves the
    // clock.
    request.time = m_clock.tickCount();
    request.file = fileName;
    request.flags = flags;
    request.result = m_impl->channel.sndPlaySoundA(fileName, flags);
    requests.push_back(request);
    return request.result;
}

bool FakeSound::isPlaying() const
{
    return m_impl->channel.isPlaying();
}

void FakeSound::setDuration(const QString& fileName, std::uint32_t milliseconds)
{
    m_impl->durations[fileName.toLower()] = milliseconds;
}

QString FakeSound::playing() const
{
    return m_impl->channel.playing();
}

QStringList FakeSound::started() const
{
    QStringList names;
    // Only requests that succeeded and named a file count.
    for (const SoundRequest& request : requests)
        if (request.result != 0 && !request.file.isEmpty())
            names << QFileInfo(request.file).fileName();
    return names;
}

QStringList FakeSound::heard() const
{
    QStringList names = started();
    names.removeIf([](const QString& name) {
        return name.compare(QStringLiteral("_silent.wav"), Qt::CaseInsensitive) == 0;
    });
    return names;
}

MessageAnswer FakeMessageBoxes::show(const QString& text, const QString& title,
                                     MessageIcon icon, MessageButtons buttons)
{
    shown.push_back({text, title, icon, buttons});
    if (whileShown)
        whileShown(shown.back());
    // A box with only Ok answers Ok without using a scripted answer; the others take the next
    // answer in order, or No when none is left.
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    if (answers.empty())
        return MessageAnswer::No;
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

bool FakeLauncher::startProgram(const QString& programPath, const QStringList& arguments)
{
    programs.push_back({programPath, arguments});
    return succeed;
}

void FakeLauncher::openDocument(const QString& filePath, std::function<void()> cannotOpen)
{
    documents << filePath;
    // A failing launch reports at once; a succeeding one keeps the callback in lateAnswers, so a
    // test can call it later as a late failure.
    if (!succeed && cannotOpen)
        cannotOpen();
    else if (cannotOpen)
        lateAnswers.push_back(std::move(cannotOpen));
}

FakeRandom::FakeRandom(std::uint32_t seed) : m_state(seed * 2654435761u + 1) {}

void FakeRandom::seedFromSecondsSinceMidnight()
{
    ++seedings;
}

double FakeRandom::fraction()
{
    // Scripted values come first, in order, and leave the generator's state where it was.
    if (!scripted.empty()) {
        const double value = scripted.front();
        scripted.pop_front();
        return value;
    }
    // splitmix64: deterministic for a given seed.
    m_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits divided by 2^53 give a fraction in [0, 1).
    return double(z >> 11) / double(1ull << 53);
}

QString FakeDrives::driveOf(const QString& folder) const
{
    QString best;
    for (const QString& drive : list)
    {
        // The condition groups as (folder == drive || drive ends in '/'): a drive without a
        // trailing slash must be followed by one, so /mnt/a holds /mnt/a/x but not /mnt/ab, and
        // the longest matching drive wins.
        const bool holds = folder == drive || drive.endsWith(QLatin1Char('/'))
                               ? folder.startsWith(drive)
                               : folder.startsWith(drive + QLatin1Char('/'));
        if (holds && drive.size() > best.size())
            best = drive;
    }
    return best;
}

FakePlatform::FakePlatform(const QString& programFolder)
    : services{clock, sound, messages, launcher, screen, random, drives, processors, programFolder}
{
}

} // namespace platform::testing
