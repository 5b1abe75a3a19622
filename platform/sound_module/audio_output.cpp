#include "platform/sound_module/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace platform {

namespace {
// How often the output thread tops the device's buffer up and looks at its progress.
constexpr int kFeedIntervalMs = 10;
// The buffer the device is asked for. A sound server left to choose may buffer seconds
// (a PulseAudio null sink with no other client: 2 s), and a sound would then count as
// playing that much longer than it is heard; a few tens of milliseconds more than the
// feeding needs keep a busy machine from running the device dry.
constexpr int kBufferMs = 80;
// Silence before every sound: the first milliseconds of a new stream can be lost on the
// way to the sink (seen on a PulseAudio null sink: 1 to 3 ms of a sound's beginning).
constexpr int kLeadMs = 10;
// The most frames decoded at once.
constexpr std::int64_t kPieceFrames = 4096;
// A device whose progress stands still this long while it still has samples to play is
// given up on: the board waits for a sound's end and must never wait for ever. Longer than
// the longest block a server renders at once (2 s), after which a late stream goes on.
constexpr qint64 kStallMs = 3000;
// How long a sink that has played its sound may take to give out the rest of its buffer.
constexpr int kDrainMs = 500;
} // namespace

// Lives on the output thread and owns the sink and the sound that plays there.
class AudioWorker : public QObject {
public:
    explicit AudioWorker(QtAudioOutput& owner) : m_owner(owner)
    {
        m_feedTimer.setInterval(kFeedIntervalMs);
        m_feedTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_feedTimer, &QTimer::timeout, this, [this] { feed(); });
    }

    void prepare()
    {
        if (m_prepared)
            return;
        m_prepared = true;
        m_device = QMediaDevices::defaultAudioOutput();
        if (m_device.isNull())
            return;
        // One stream of ours stays connected, paused, for the program's life. A server
        // with no client that asks for a short latency renders long blocks (a null sink:
        // 2 s at a time), and a new stream then waits for the block to run out before it
        // is played; with our short buffer always asked for, every sound starts at once.
        QAudioFormat format;
        format.setSampleRate(22050);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_keeper = new QAudioSink(m_device, format, this);
        m_keeper->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
        if (QIODevice* io = m_keeper->start()) {
            const QByteArray silence(format.bytesForDuration(kBufferMs * 1000), '\0');
            io->write(silence);
            m_keeper->suspend();
        }
    }

    void play(int generation, std::shared_ptr<SoundStream> sound, bool loop)
    {
        release();
        prepare();
        m_generation = generation;
        m_sound = std::move(sound);
        m_loop = loop;
        m_framesWritten = 0;
        m_soundWritten = false;
        m_paddingLeft = 0;
        m_leadLeft = std::int64_t(m_sound->sampleRate()) * kLeadMs / 1000;
        m_leadFrames = m_leadLeft;
        m_pending.clear();
        m_pendingAt = 0;
        m_firstWritten = false;
        if (m_device.isNull()) {
            m_owner.failed(generation);
            return;
        }
        QAudioFormat format;
        format.setSampleRate(m_sound->sampleRate());
        format.setChannelCount(m_sound->channels());
        format.setSampleFormat(QAudioFormat::Int16);
        m_sink = new QAudioSink(m_device, format, this);
        m_sink->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
        m_io = m_sink->start();
        if (!m_io || m_sink->error() == QAudio::OpenError) {
            release();
            m_owner.failed(generation);
            return;
        }
        // Connected only now: a failing start() reports its stopped state as it returns.
        QObject::connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState) {
                // The device went away (the sound server ended): the sound goes on
                // silently to its end, and later ones are silent from the start.
                const int generation = m_generation;
                release();
                m_owner.failed(generation);
            }
        });
        m_bytesPerFrame = format.bytesPerFrame();
        m_lastProgress = -1;
        m_sinceProgress.start();
        feed();
        if (m_sink)
            m_feedTimer.start();
    }

    void stop()
    {
        release();
        m_sound.reset();
    }

    void shutDown()
    {
        release();
        m_sound.reset();
        m_feedTimer.stop();
        m_keeper = nullptr;
        // The keeper and the sinks still giving out their last samples close their streams
        // here, on their own thread (the objects go with the worker).
        for (QAudioSink* sink : findChildren<QAudioSink*>(Qt::FindDirectChildrenOnly)) {
            sink->disconnect();
            sink->stop();
        }
    }

private:
    void feed()
    {
        if (!m_sink || !m_io)
            return;
        // The device's own account of what it has played, not the wall clock: a device
        // with a long buffer, or one that starts late, still plays every sample.
        const qint64 played = m_sink->processedUSecs();
        if (played != m_lastProgress) {
            m_lastProgress = played;
            m_sinceProgress.restart();
        }
        if (m_soundWritten && !m_loop &&
            (played >= usecsOf(m_leadFrames + m_framesWritten) ||
             (m_sink->state() == QAudio::IdleState && m_paddingLeft == 0))) {
            finish();
            return;
        }
        if (m_sinceProgress.elapsed() > kStallMs) {
            finish();
            return;
        }
        write();
    }

    // Fills what the device has room for: the sound's samples, then silence behind them.
    // The silence carries the last samples through the device's buffer, so a sound
    // shorter than the buffer is played all the same.
    void write()
    {
        qsizetype free = m_sink->bytesFree();
        while (free >= m_bytesPerFrame) {
            if (m_pendingAt == pendingBytes() && !nextPiece(free))
                return;
            const char* data = reinterpret_cast<const char*>(m_pending.data()) + m_pendingAt;
            const qsizetype chunk = std::min(free, pendingBytes() - m_pendingAt);
            const qint64 written = m_io->write(data, chunk);
            if (written <= 0)
                return;
            if (!m_firstWritten) {
                m_firstWritten = true;
                if (m_owner.onFirstSamples)
                    m_owner.onFirstSamples();
            }
            m_pendingAt += written;
            free -= written;
        }
    }

    // Decodes the next piece of at most `room` bytes into m_pending; false when there is
    // nothing more to write.
    bool nextPiece(qsizetype room)
    {
        const std::int64_t frames = std::min<std::int64_t>(room / m_bytesPerFrame, kPieceFrames);
        const int channels = m_sound->channels();
        m_pending.resize(size_t(frames * channels));
        m_pendingAt = 0;
        if (m_leadLeft > 0) {
            const std::int64_t silence = std::min(frames, m_leadLeft);
            m_leadLeft -= silence;
            m_pending.assign(size_t(silence * channels), 0);
            return true;
        }
        if (!m_soundWritten) {
            std::int64_t got = m_sound->read(m_pending.data(), frames);
            if (got == 0 && m_loop && m_framesWritten > 0 && m_sound->rewind())
                got = m_sound->read(m_pending.data(), frames);
            if (got > 0) {
                m_framesWritten += got;
                m_pending.resize(size_t(got * channels));
                return true;
            }
            m_soundWritten = true;
            m_paddingLeft = std::int64_t(m_sound->sampleRate()) * kBufferMs * 2 / 1000;
        }
        const std::int64_t silence = std::min(frames, m_paddingLeft);
        if (silence <= 0) {
            m_pending.clear();
            return false;
        }
        m_paddingLeft -= silence;
        m_pending.assign(size_t(silence * channels), 0);
        return true;
    }

    qsizetype pendingBytes() const { return qsizetype(m_pending.size() * sizeof(std::int16_t)); }

    qint64 usecsOf(std::int64_t frames) const
    {
        return qint64(frames * 1000000 / m_sound->sampleRate());
    }

    // The device has played the sound: the channel may go on. The sink itself is left to
    // give out what it still holds (the last milliseconds of the sound in the server's
    // buffer, then silence) and is closed when it runs dry: closing it now would cut that
    // end off, also when the next sound starts at once.
    void finish()
    {
        const int generation = m_generation;
        m_feedTimer.stop();
        if (QAudioSink* sink = m_sink) {
            m_sink = nullptr;
            m_io = nullptr;
            sink->disconnect(this);
            const auto close = [sink] {
                sink->stop();
                sink->deleteLater();
            };
            QObject::connect(sink, &QAudioSink::stateChanged, sink, [close](QAudio::State state) {
                if (state == QAudio::IdleState)
                    close();
            });
            QTimer::singleShot(kDrainMs, sink, close);
        }
        m_sound.reset();
        m_owner.finished(generation);
    }

    void release()
    {
        m_feedTimer.stop();
        if (m_sink) {
            m_sink->disconnect(this);
            m_sink->stop();
            // The sink's destructor handles pending events: deleting it here could run the
            // next play() in the middle of this one.
            m_sink->deleteLater();
            m_sink = nullptr;
        }
        m_io = nullptr;
    }

    QtAudioOutput& m_owner;
    QTimer m_feedTimer{this};
    bool m_prepared = false;
    QAudioDevice m_device;
    QAudioSink* m_sink = nullptr;
    QAudioSink* m_keeper = nullptr; // paused, holds the short latency
    QIODevice* m_io = nullptr;
    std::shared_ptr<SoundStream> m_sound;
    int m_generation = 0;
    int m_bytesPerFrame = 2;
    bool m_loop = false;
    bool m_soundWritten = false;     // every sample of the sound is with the device
    bool m_firstWritten = false;
    std::int64_t m_framesWritten = 0; // of the sound, padding not counted
    std::int64_t m_paddingLeft = 0;
    std::int64_t m_leadLeft = 0;
    std::int64_t m_leadFrames = 0;   // frames of silence still to write behind the sound
    std::vector<std::int16_t> m_pending; // decoded, not yet taken by the device
    qsizetype m_pendingAt = 0;           // bytes of m_pending already written
    qint64 m_lastProgress = -1;
    QElapsedTimer m_sinceProgress;
};

QtAudioOutput::QtAudioOutput() : m_thread(new QThread), m_worker(new AudioWorker(*this))
{
    m_thread->setObjectName(QStringLiteral("sound output"));
    // It may be made on a thread that then ends (the sound module's loading thread): the
    // thread object belongs to the program's main thread, which ends it.
    if (const QCoreApplication* application = QCoreApplication::instance())
        m_thread->moveToThread(application->thread());
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

QtAudioOutput::~QtAudioOutput()
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->shutDown(); },
                              Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

void QtAudioOutput::prepare()
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->prepare(); });
}

bool QtAudioOutput::playRequested(std::shared_ptr<SoundStream> sound, bool loop,
                                  std::chrono::steady_clock::time_point requested)
{
    if (m_noDevice.load())
        return false;
    const int generation = ++m_generation;
    m_playing.store(generation);
    m_silentEnd = requested + std::chrono::milliseconds(sound->durationMs());
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, generation, sound = std::move(sound), loop] {
        worker->play(generation, sound, loop);
    });
    return true;
}

void QtAudioOutput::stop()
{
    m_playing.store(0);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->stop(); });
}

bool QtAudioOutput::isActive() const
{
    const int playing = m_playing.load();
    if (playing == 0)
        return false;
    if (m_failed.load() == playing)
        return std::chrono::steady_clock::now() < m_silentEnd;
    return true;
}

void QtAudioOutput::finished(int generation)
{
    int expected = generation;
    m_playing.compare_exchange_strong(expected, 0);
}

void QtAudioOutput::failed(int generation)
{
    m_noDevice.store(true);
    m_failed.store(generation);
}

} // namespace platform
