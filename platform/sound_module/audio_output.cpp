#include "platform/sound_module/audio_output.h"

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace platform {

namespace {

using Steady = std::chrono::steady_clock;

// The buffer the server is asked to keep for a stream, as `paplay --latency-msec=80` does.
// A server left to choose may buffer seconds (a PulseAudio null sink with no other client:
// 2 s), and a sound would then count as playing that much longer than it is heard.
constexpr int kLatencyMs = 80;
// Silence before every sound: the first milliseconds of a new stream can be lost on the
// way to the sink (seen on a PulseAudio null sink: 1 to 3 ms of a sound's beginning).
constexpr int kLeadMs = 10;
// How far the decoding runs ahead of the server, and the most frames decoded at once.
constexpr int kAheadMs = 500;
constexpr std::int64_t kPieceFrames = 2048;
// A connection that failed is tried again at the next sound, but not sooner than this.
constexpr auto kRetryAfter = std::chrono::seconds(1);
// A sound that the server has played out keeps its stream this long before it is closed:
// the sink may still hold its last milliseconds, and closing the stream could cut them.
constexpr auto kLingerFor = std::chrono::milliseconds(500);
// The longest the destructor waits for the threads before it leaves them behind.
constexpr auto kEndWaitLongest = std::chrono::milliseconds(250);

// The samples as the server is given them: 16-bit, the file's rate and channels.
pa_sample_spec sampleSpecOf(int sampleRate, int channels)
{
    return {PA_SAMPLE_S16LE, std::uint32_t(std::max(sampleRate, 0)), std::uint8_t(std::clamp(channels, 0, 255))};
}

} // namespace

bool outputCanPlay(int sampleRate, int channels)
{
    const pa_sample_spec spec = sampleSpecOf(sampleRate, channels);
    return channels <= int(PA_CHANNELS_MAX) && pa_sample_spec_valid(&spec);
}

namespace {

void markDone(PulseShared& shared, bool PulseShared::*flag)
{
    {
        const std::lock_guard lock(shared.doneMutex);
        shared.*flag = true;
    }
    shared.doneWake.notify_all();
}

// The decoding thread: fills the buffer up to its mark, then sleeps until the feeder has
// taken half of it.
void runDecoder(PulseShared& shared)
{
    pthread_setname_np(pthread_self(), "sound decoding");
    std::unique_lock lock(shared.decodeMutex);
    std::vector<std::int16_t> piece;
    while (!shared.decodeQuit) {
        if (!shared.decodeSound || shared.decodeEnded || shared.buffered() >= shared.aheadSamples / 2) {
            shared.decodeWake.wait(lock);
            continue;
        }
        while (shared.decodeSound && !shared.decodeEnded && !shared.decodeQuit &&
               shared.buffered() < shared.aheadSamples) {
            const std::shared_ptr<SoundStream> sound = shared.decodeSound;
            const int generation = shared.decodeGeneration;
            const bool loop = shared.decodeLoop;
            lock.unlock();
            const int channels = sound->channels();
            piece.resize(size_t(kPieceFrames * channels));
            std::int64_t got = sound->read(piece.data(), kPieceFrames);
            if (got == 0 && loop && sound->rewind())
                got = sound->read(piece.data(), kPieceFrames);
            lock.lock();
            if (generation != shared.decodeGeneration)
                break; // replaced meanwhile
            if (got > 0) {
                if (shared.decodedAt > shared.decoded.size() / 2) {
                    shared.decoded.erase(shared.decoded.begin(),
                                         shared.decoded.begin() + std::ptrdiff_t(shared.decodedAt));
                    shared.decodedAt = 0;
                }
                shared.decoded.insert(shared.decoded.end(), piece.begin(),
                                      piece.begin() + std::ptrdiff_t(got * channels));
            } else {
                shared.decodeEnded = true;
            }
            if (shared.feederStarved) {
                shared.feederStarved = false;
                shared.wakeFeeder();
            }
        }
    }
    shared.decodeSound.reset();
}

// The feeding thread's own: libpulse's main loop, the connection and the streams. Every
// field and every libpulse object here is used on that thread alone.
class Feeder {
public:
    explicit Feeder(PulseShared& shared) : m_shared(shared) {}

    void run()
    {
        pthread_setname_np(pthread_self(), "sound output");
        raisePriority();
        m_loop = pa_mainloop_new();
        m_timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (!m_loop || m_timerFd < 0) {
            // No loop (out of descriptors or memory): every sound plays silently, and what
            // was made of the loop is given back at once.
            if (m_loop)
                pa_mainloop_free(m_loop);
            if (m_timerFd >= 0)
                ::close(m_timerFd);
            m_shared.failed.store(true);
            drainMailWithoutLoop();
            return;
        }
        m_api = pa_mainloop_get_api(m_loop);
        m_api->io_new(m_api, m_shared.wakeFd, PA_IO_EVENT_INPUT, &Feeder::wakeCallback, this);
        m_api->io_new(m_api, m_timerFd, PA_IO_EVENT_INPUT, &Feeder::timerCallback, this);
        int result = 0;
        pa_mainloop_run(m_loop, &result);
        closeAll();
        pa_mainloop_free(m_loop);
        ::close(m_timerFd);
    }

private:
    struct Current {
        PulseShared::Job job;
        pa_stream* stream = nullptr;
        bool firstWritten = false;
        bool draining = false;
        // When the server's own account of the stream says its last sample is heard.
        std::optional<Steady::time_point> heardBy;
    };
    struct Lingering {
        pa_stream* stream;
        Steady::time_point closeAt;
    };

    // A higher nice value for this thread alone where the system grants it, else none: the
    // feeding is short and sleeps in between. Not a real-time class: on a busy machine the
    // same wakeups of a real-time thread cost the processor 1.5 times as much (up to 2.2
    // times) as at a nice value, which feeds the server's 80 ms buffer in time all the same.
    static void raisePriority()
    {
        ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), -11);
    }

    // Without a main loop: reports every sound as silent until told to quit, sleeping in
    // between (the wake-up counter never blocks its reader, so it is waited on first).
    void drainMailWithoutLoop()
    {
        for (;;) {
            pollfd wake{m_shared.wakeFd, POLLIN, 0};
            while (::poll(&wake, 1, -1) < 0 && errno == EINTR) {
            }
            std::uint64_t count;
            [[maybe_unused]] const ssize_t got = ::read(m_shared.wakeFd, &count, sizeof count);
            const std::lock_guard lock(m_shared.mailMutex);
            if (m_shared.mailQuit)
                return;
            if (m_shared.mailChanged && m_shared.mailWanted)
                m_shared.silentGeneration.store(m_shared.mailWanted->generation);
            m_shared.mailChanged = false;
            m_shared.mailWanted.reset();
        }
    }

    static void wakeCallback(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
    {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
        static_cast<Feeder*>(self)->takeMail();
    }

    static void timerCallback(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
    {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
        static_cast<Feeder*>(self)->timeIsUp();
    }

    void takeMail()
    {
        bool changed;
        bool prepare;
        bool quit;
        std::optional<PulseShared::Job> wanted;
        {
            const std::lock_guard lock(m_shared.mailMutex);
            changed = std::exchange(m_shared.mailChanged, false);
            prepare = std::exchange(m_shared.mailPrepare, false);
            quit = m_shared.mailQuit;
            wanted = std::move(m_shared.mailWanted);
            m_shared.mailWanted.reset();
            m_onFirstSamples = m_shared.onFirstSamples;
        }
        if (quit) {
            pa_mainloop_quit(m_loop, 0);
            return;
        }
        if (prepare && !m_context)
            connect();
        if (changed)
            playNow(std::move(wanted));
        // The decoder may have caught up with a stream that asked for more than it had.
        feed();
    }

    void playNow(std::optional<PulseShared::Job> wanted)
    {
        if (m_current) {
            cut(m_current->stream);
            m_current.reset();
        }
        startDecoding(wanted ? &*wanted : nullptr);
        if (wanted) {
            m_current = Current{std::move(*wanted)};
            if (m_ready) {
                startStream();
            } else if (m_stalled) {
                // A server that stalled is not waited for again: the sound keeps its time
                // silently while the connection is tried in the background.
                goSilent();
            } else if (!m_context) {
                if (!m_lastAttempt || Steady::now() - *m_lastAttempt >= kRetryAfter)
                    connect();
                else
                    goSilent();
            }
            // Connecting: the stream is made once the connection is ready.
        }
        armTimer();
    }

    void startDecoding(const PulseShared::Job* job)
    {
        {
            const std::lock_guard lock(m_shared.decodeMutex);
            ++m_shared.decodeGeneration;
            m_shared.decoded.clear();
            m_shared.decodedAt = 0;
            m_shared.decodeEnded = !job;
            m_shared.feederStarved = false;
            m_shared.decodeSound = job ? job->sound : nullptr;
            m_shared.decodeLoop = job && job->loop;
            if (job) {
                // Bounded: a sound's file opens only with a format the output can play.
                const SoundStream& sound = *job->sound;
                m_shared.decoded.assign(size_t(std::int64_t(sound.sampleRate()) * kLeadMs / 1000 * sound.channels()), 0);
                // At least a piece: at a rate of a few hertz, half a second is no frame.
                m_shared.aheadSamples = size_t(
                    std::max(std::int64_t(sound.sampleRate()) * kAheadMs / 1000, kPieceFrames) * sound.channels());
            }
        }
        m_shared.decodeWake.notify_one();
    }

    // Takes up to `samples` decoded samples; `ended` when the sound has no more.
    size_t takeDecoded(std::int16_t* into, size_t samples, bool& ended)
    {
        bool wakeDecoder = false;
        size_t got;
        {
            const std::lock_guard lock(m_shared.decodeMutex);
            got = std::min(samples, m_shared.buffered());
            std::memcpy(into, m_shared.decoded.data() + m_shared.decodedAt, got * sizeof(std::int16_t));
            m_shared.decodedAt += got;
            ended = m_shared.decodeEnded && m_shared.buffered() == 0;
            if (got < samples && !m_shared.decodeEnded)
                m_shared.feederStarved = true;
            wakeDecoder = !m_shared.decodeEnded && m_shared.buffered() < m_shared.aheadSamples / 2;
        }
        if (wakeDecoder)
            m_shared.decodeWake.notify_one();
        return got;
    }

    void connect()
    {
        m_lastAttempt = Steady::now();
        m_context = pa_context_new(m_api, "Belltrove");
        if (!m_context) {
            connectionLost();
            return;
        }
        pa_context_set_state_callback(m_context, &Feeder::contextState, this);
        // Never starts a server of its own: a desktop without one plays silently.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            connectionLost();
    }

    static void contextState(pa_context* context, void* self)
    {
        auto* feeder = static_cast<Feeder*>(self);
        if (context != feeder->m_context)
            return;
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: feeder->connected(); break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: feeder->connectionLost(); break;
        default: break;
        }
    }

    void connected()
    {
        m_ready = true;
        m_stalled = false;
        m_shared.failed.store(false);
        makeKeeper();
        if (m_current && !m_current->stream)
            startStream();
    }

    // The connection failed or ended (no server, the server gone): it is dropped, and the
    // sound that plays goes on silently to its length.
    void connectionLost()
    {
        m_shared.failed.store(true);
        dropConnection();
        goSilent();
        // After a stall no sound connects: the background attempts go on by themselves.
        if (m_stalled)
            m_retryAt = Steady::now() + kRetryAfter;
        armTimer();
    }

    void goSilent()
    {
        if (!m_current)
            return;
        m_shared.silentGeneration.store(m_current->job.generation);
        if (m_current->stream)
            close(m_current->stream);
        m_current.reset();
        startDecoding(nullptr);
    }

    pa_buffer_attr bufferAttributes(const pa_sample_spec& spec) const
    {
        pa_buffer_attr attributes;
        attributes.maxlength = std::uint32_t(-1);
        attributes.tlength = std::uint32_t(pa_usec_to_bytes(kLatencyMs * PA_USEC_PER_MSEC, &spec));
        // Played once the buffer is full, as paplay does: the first write fills it at once
        // (decoded ahead), a sound shorter than the buffer starts with its drain, and after
        // running dry on a busy machine the stream goes on with a full buffer again rather
        // than stutter on a few samples at a time.
        attributes.prebuf = std::uint32_t(-1);
        attributes.minreq = std::uint32_t(-1);
        attributes.fragsize = std::uint32_t(-1);
        return attributes;
    }

    // One stream of ours stays connected, corked, while the connection lasts. A server with
    // no client that asks for a short latency renders long blocks (a null sink: 2 s at a
    // time), and a new stream then waits for the block to run out before it is played;
    // with our short buffer always asked for, every sound starts at once.
    void makeKeeper()
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 22050, 1};
        m_keeper = pa_stream_new(m_context, "latency keeper", &spec, nullptr);
        if (!m_keeper)
            return;
        const pa_buffer_attr attributes = bufferAttributes(spec);
        if (pa_stream_connect_playback(m_keeper, nullptr, &attributes,
                                       pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY),
                                       nullptr, nullptr) < 0) {
            pa_stream_unref(m_keeper);
            m_keeper = nullptr;
        }
    }

    void startStream()
    {
        const SoundStream& sound = *m_current->job.sound;
        const pa_sample_spec spec = sampleSpecOf(sound.sampleRate(), sound.channels());
        // The channels' positions, as paplay gives them for a file that names none: the
        // server's own default map covers 1 to 6 channels only, and a stream of more with
        // no map plays nothing. Extended, the ones beyond are auxiliary channels.
        pa_channel_map map;
        const bool mapped = outputCanPlay(sound.sampleRate(), sound.channels()) &&
                            pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
        pa_stream* stream = mapped ? pa_stream_new(m_context, "sound", &spec, &map) : nullptr;
        if (!stream) {
            goSilent();
            return;
        }
        pa_stream_set_state_callback(stream, &Feeder::streamState, this);
        pa_stream_set_write_callback(stream, &Feeder::writeRequested, this);
        const pa_buffer_attr attributes = bufferAttributes(spec);
        // No device named: the server's default sink, whichever it is now. No automatic timing
        // updates: they wake the feeding thread on a timer of their own, and the stream's
        // latency is asked for once, at the sound's end.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
            pa_stream_unref(stream);
            goSilent();
            return;
        }
        m_current->stream = stream;
    }

    static void streamState(pa_stream* stream, void* self)
    {
        auto* feeder = static_cast<Feeder*>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        const auto creating = std::find(feeder->m_creating.begin(), feeder->m_creating.end(), stream);
        if (creating != feeder->m_creating.end()) {
            // Cut before the server had made it: closed as soon as it is made.
            if (state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
                feeder->m_creating.erase(creating);
                close(stream);
            }
            return;
        }
        if (!feeder->m_current || stream != feeder->m_current->stream)
            return;
        if (state == PA_STREAM_READY)
            feeder->feed();
        else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            feeder->goSilent(); // the stream is gone with the failing connection
    }

    static void writeRequested(pa_stream* stream, size_t, void* self)
    {
        auto* feeder = static_cast<Feeder*>(self);
        if (feeder->m_current && stream == feeder->m_current->stream)
            feeder->feed();
    }

    // Writes what the server has room for, from what is decoded; at the sound's end, asks
    // the server to tell when it has played it all.
    void feed()
    {
        if (!m_current || !m_current->stream || m_current->draining ||
            pa_stream_get_state(m_current->stream) != PA_STREAM_READY)
            return;
        pa_stream* stream = m_current->stream;
        const size_t frameBytes = sizeof(std::int16_t) * size_t(m_current->job.sound->channels());
        size_t room = pa_stream_writable_size(stream);
        if (room == size_t(-1))
            return;
        bool ended = false;
        while (room >= frameBytes) {
            void* data = nullptr;
            size_t bytes = room;
            if (pa_stream_begin_write(stream, &data, &bytes) < 0 || !data)
                return;
            bytes = bytes / frameBytes * frameBytes;
            const size_t got = takeDecoded(static_cast<std::int16_t*>(data), bytes / sizeof(std::int16_t), ended) *
                               sizeof(std::int16_t);
            if (got == 0) {
                pa_stream_cancel_write(stream);
                break;
            }
            if (pa_stream_write(stream, data, got, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            if (!m_current->firstWritten) {
                m_current->firstWritten = true;
                if (m_onFirstSamples)
                    m_onFirstSamples();
            }
            room -= std::min(room, got);
            if (got < bytes)
                break;
        }
        if (!ended && room > 0) {
            // Whether the sound's end came with the last piece.
            const std::lock_guard lock(m_shared.decodeMutex);
            ended = m_shared.decodeEnded && m_shared.buffered() == 0;
        }
        if (ended && !m_current->job.loop) {
            m_current->draining = true;
            // The sound ends when the server has played what it holds of it: its latency
            // is the time until the last sample written is heard, asked for now. The drain's
            // answer comes later (once the sink no longer keeps the samples for rewriting),
            // and ends it where the server gives no latency.
            if (pa_operation* operation = pa_stream_update_timing_info(stream, &Feeder::timingKnown, this))
                pa_operation_unref(operation);
            if (pa_operation* operation = pa_stream_drain(stream, &Feeder::drained, this))
                pa_operation_unref(operation);
        }
    }

    // The server's account of the draining stream: its last sample is heard after the latency.
    static void timingKnown(pa_stream* stream, int success, void* self)
    {
        auto* feeder = static_cast<Feeder*>(self);
        if (!success || !feeder->m_current || stream != feeder->m_current->stream || !feeder->m_current->draining)
            return;
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
            feeder->m_current->heardBy = Steady::now() + std::chrono::microseconds(negative ? 0 : latency);
            feeder->armTimer();
        }
    }

    // The server has played every sample of the stream: the sound has ended.
    static void drained(pa_stream* stream, int success, void* self)
    {
        auto* feeder = static_cast<Feeder*>(self);
        if (success && feeder->m_current && stream == feeder->m_current->stream)
            feeder->playedOut();
    }

    // The sound that plays has been heard to its end: the channel may go on, and its stream
    // gives out what the sink still holds before it is closed.
    void playedOut()
    {
        pa_stream* stream = m_current->stream;
        m_shared.endedGeneration.store(m_current->job.generation);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        m_lingering.push_back({stream, Steady::now() + kLingerFor});
        m_current.reset();
        armTimer();
    }

    // Cuts a stream at once: what the server holds of it is dropped, not played out.
    void cut(pa_stream* stream)
    {
        if (!stream)
            return;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) == PA_STREAM_CREATING) {
            m_creating.push_back(stream);
            return;
        }
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) == PA_STREAM_READY) {
            if (pa_operation* operation = pa_stream_flush(stream, nullptr, nullptr))
                pa_operation_unref(operation);
        }
        close(stream);
    }

    static void close(pa_stream* stream)
    {
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) == PA_STREAM_READY)
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }

    void dropConnection()
    {
        if (m_current && m_current->stream) {
            close(m_current->stream);
            m_current->stream = nullptr;
        }
        for (pa_stream* stream : m_creating)
            close(stream);
        m_creating.clear();
        for (const Lingering& lingering : m_lingering)
            close(lingering.stream);
        m_lingering.clear();
        if (m_keeper) {
            close(m_keeper);
            m_keeper = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        m_ready = false;
        armTimer();
    }

    void closeAll()
    {
        if (m_current) {
            cut(m_current->stream);
            m_current->stream = nullptr;
            m_current.reset();
        }
        dropConnection();
    }

    // The sound's time is up (its length plus the stall limit) and the server has not
    // played it out: the server stalls. The sound ends, and the connection is dropped
    // rather than queue behind a server that may never answer again. A new connection is
    // tried at once in the background (a stopped server answers it when it goes on; a hung
    // one never does, and then costs nothing more), and until one is ready every sound is
    // timed at its length, silently: no sound waits for that server again.
    void timeIsUp()
    {
        const Steady::time_point now = Steady::now();
        if (m_current && m_current->heardBy && now >= *m_current->heardBy && now < m_current->job.latestEnd)
            playedOut();
        if (m_current && now >= m_current->job.latestEnd) {
            m_shared.endedGeneration.store(m_current->job.generation);
            if (m_current->stream)
                cut(m_current->stream);
            m_current.reset();
            startDecoding(nullptr);
            dropConnection();
            m_stalled = true;
            m_shared.failed.store(true);
            connect();
        }
        if (m_retryAt && now >= *m_retryAt) {
            m_retryAt.reset();
            if (m_stalled && !m_context)
                connect();
        }
        for (auto it = m_lingering.begin(); it != m_lingering.end();) {
            if (now >= it->closeAt) {
                close(it->stream);
                it = m_lingering.erase(it);
            } else {
                ++it;
            }
        }
        armTimer();
    }

    void armTimer()
    {
        Steady::time_point next = Steady::time_point::max();
        if (m_current)
            next = std::min({next, m_current->job.latestEnd, m_current->heardBy.value_or(next)});
        for (const Lingering& lingering : m_lingering)
            next = std::min(next, lingering.closeAt);
        if (m_retryAt)
            next = std::min(next, *m_retryAt);
        itimerspec spec{};
        if (next != Steady::time_point::max()) {
            const auto since = next.time_since_epoch();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
            spec.it_value.tv_sec = seconds.count();
            spec.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
            if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
                spec.it_value.tv_nsec = 1;
        }
        ::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &spec, nullptr);
    }

    PulseShared& m_shared;
    pa_mainloop* m_loop = nullptr;
    pa_mainloop_api* m_api = nullptr;
    int m_timerFd = -1;
    pa_context* m_context = nullptr;
    bool m_ready = false;
    std::optional<Steady::time_point> m_lastAttempt;
    // A connection stalled, and none has been ready since: sounds play silently while a
    // connection is tried in the background, again `kRetryAfter` after each that fails.
    bool m_stalled = false;
    std::optional<Steady::time_point> m_retryAt;
    pa_stream* m_keeper = nullptr;
    std::optional<Current> m_current;
    std::vector<pa_stream*> m_creating;   // cut while the server was still making them
    std::vector<Lingering> m_lingering;  // played out, closed a little later
    std::function<void()> m_onFirstSamples;
};

} // namespace

PulseOutput::PulseOutput() : m_shared(std::make_shared<PulseShared>())
{
    m_shared->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_shared->wakeFd < 0) {
        m_shared->failed.store(true);
        return; // no threads: every sound is timed on the channel's clock
    }
    // A thread that cannot be made (the system's limit of threads or memory reached) leaves
    // the output without threads, as without a counter: every sound is timed on the
    // channel's clock, and the program goes on.
    try {
        m_decoding = std::thread([shared = m_shared] {
            runDecoder(*shared);
            markDone(*shared, &PulseShared::decoderDone);
        });
        m_feeding = std::thread([shared = m_shared] {
            Feeder(*shared).run();
            markDone(*shared, &PulseShared::feederDone);
        });
    } catch (const std::system_error&) {
        if (m_decoding.joinable()) {
            {
                const std::lock_guard lock(m_shared->decodeMutex);
                m_shared->decodeQuit = true;
            }
            m_shared->decodeWake.notify_all();
            m_decoding.join();
        }
        ::close(m_shared->wakeFd);
        m_shared->wakeFd = -1;
        m_shared->failed.store(true);
    }
}

PulseOutput::~PulseOutput()
{
    if (m_shared->wakeFd < 0)
        return;
    {
        const std::lock_guard lock(m_shared->mailMutex);
        m_shared->mailQuit = true;
    }
    m_shared->wakeFeeder();
    {
        const std::lock_guard lock(m_shared->decodeMutex);
        m_shared->decodeQuit = true;
    }
    m_shared->decodeWake.notify_all();
    // A thread held up (in the sound library, or reading a file) is left behind: it holds
    // its own share of what it uses, and the program's end does not wait for it.
    std::unique_lock lock(m_shared->doneMutex);
    m_shared->doneWake.wait_for(lock, kEndWaitLongest,
                                [this] { return m_shared->feederDone && m_shared->decoderDone; });
    const bool feederDone = m_shared->feederDone;
    const bool decoderDone = m_shared->decoderDone;
    lock.unlock();
    if (feederDone)
        m_feeding.join();
    else
        m_feeding.detach();
    if (decoderDone)
        m_decoding.join();
    else
        m_decoding.detach();
}

void PulseOutput::prepare()
{
    if (m_shared->wakeFd < 0)
        return;
    {
        const std::lock_guard lock(m_shared->mailMutex);
        m_shared->mailPrepare = true;
    }
    m_shared->wakeFeeder();
}

bool PulseOutput::playRequested(std::shared_ptr<SoundStream> sound, bool loop,
                                Steady::time_point requested)
{
    if (m_shared->wakeFd < 0 || !sound)
        return false;
    const auto length = std::chrono::milliseconds(sound->durationMs());
    m_asked.generation = ++m_generation;
    m_asked.loop = loop;
    m_asked.silentEnd = requested + length;
    m_asked.latestEnd = loop ? Steady::time_point::max() : requested + length + kStallLimit;
    {
        const std::lock_guard lock(m_shared->mailMutex);
        m_shared->mailChanged = true;
        m_shared->mailWanted = PulseShared::Job{m_asked.generation, std::move(sound), loop, m_asked.latestEnd};
    }
    m_shared->wakeFeeder();
    return true;
}

void PulseOutput::stop()
{
    m_asked = {};
    if (m_shared->wakeFd < 0)
        return;
    {
        const std::lock_guard lock(m_shared->mailMutex);
        m_shared->mailChanged = true;
        m_shared->mailWanted.reset();
    }
    m_shared->wakeFeeder();
}

bool PulseOutput::isActive() const
{
    const int generation = m_asked.generation;
    if (generation == 0 || m_shared->endedGeneration.load() == generation)
        return false;
    const Steady::time_point now = Steady::now();
    if (now >= m_asked.latestEnd)
        return false;
    if (m_shared->silentGeneration.load() == generation)
        return m_asked.loop || now < m_asked.silentEnd;
    return true;
}

bool PulseOutput::deviceUsable() const
{
    return !m_shared->failed.load();
}

void PulseOutput::setOnFirstSamples(std::function<void()> callback)
{
    const std::lock_guard lock(m_shared->mailMutex);
    m_shared->onFirstSamples = std::move(callback);
}

} // namespace platform
