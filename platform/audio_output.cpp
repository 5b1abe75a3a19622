#include "platform/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {
// How often the output thread tops the device's buffer up.
constexpr int kFeedIntervalMs = 5;
// How long past a sound's length the output waits for the device's Idle before it gives up.
constexpr qint64 kIdleGraceMs = 500;
} // namespace

// Lives on the output thread and owns the sink there.
class AudioWorker : public QObject {
public:
    explicit AudioWorker(QtAudioOutput& owner) : m_owner(owner)
    {
        m_feedTimer.setInterval(kFeedIntervalMs);
        m_feedTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_feedTimer, &QTimer::timeout, this, [this] { feed(); });
    }

    void init() { m_device = QMediaDevices::defaultAudioOutput(); }

    void play(int generation, std::shared_ptr<const DecodedSound> sound, bool loop)
    {
        release();
        m_generation = generation;
        m_sound = std::move(sound);
        m_loop = loop;
        m_position = 0;
        m_allWritten = false;
        m_firstWritten = false;
        if (m_device.isNull()) {
            m_owner.failed(generation);
            return;
        }
        QAudioFormat format;
        format.setSampleRate(m_sound->sampleRate);
        format.setChannelCount(m_sound->channels);
        format.setSampleFormat(QAudioFormat::Int16);
        m_sink = new QAudioSink(m_device, format, this);
        m_io = m_sink->start();
        if (!m_io || m_sink->error() == QAudio::OpenError) {
            release();
            m_owner.failed(generation);
            return;
        }
        // Connected only now: a failing start() reports its stopped state as it returns.
        QObject::connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            // Idle after the last write: the device has played it all.
            if (state == QAudio::IdleState && m_allWritten) {
                finish();
            } else if (state == QAudio::StoppedState) {
                // The device went away (the sound server ended): the sound goes on
                // silently to its end, and later ones are silent from the start.
                const int generation = m_generation;
                release();
                m_owner.failed(generation);
            }
        });
        m_clock.start();
        m_sincePlay.start();
        feed();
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
        m_feedTimer.stop();
    }

private:
    void feed()
    {
        if (!m_sink || !m_io)
            return;
        // Whatever the device does, a sound that does not loop is over a while after its
        // length: the board waits for its end and must never wait for ever.
        if (!m_loop && m_sincePlay.elapsed() > 2 * qint64(m_sound->durationMs()) + 2 * kIdleGraceMs) {
            finish();
            return;
        }
        if (m_allWritten) {
            // A device that never reports Idle must not keep the sound playing forever.
            if (m_clock.elapsed() > qint64(m_sound->durationMs()) + kIdleGraceMs ||
                m_sink->state() == QAudio::IdleState)
                finish();
            return;
        }
        const char* data = reinterpret_cast<const char*>(m_sound->samples.data());
        const qsizetype total = qsizetype(m_sound->samples.size() * sizeof(std::int16_t));
        qsizetype free = m_sink->bytesFree();
        while (free > 0 && !m_allWritten) {
            const qsizetype chunk = std::min(free, total - m_position);
            const qint64 written = m_io->write(data + m_position, chunk);
            if (written <= 0)
                break;
            if (!m_firstWritten) {
                m_firstWritten = true;
                if (m_owner.onFirstSamples)
                    m_owner.onFirstSamples();
            }
            m_position += written;
            free -= written;
            if (m_position >= total) {
                if (m_loop) {
                    m_position = 0;
                } else {
                    m_allWritten = true;
                    m_clock.start();
                }
            }
        }
    }

    void finish()
    {
        const int generation = m_generation;
        release();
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
    QAudioDevice m_device;
    QAudioSink* m_sink = nullptr;
    QIODevice* m_io = nullptr;
    std::shared_ptr<const DecodedSound> m_sound;
    int m_generation = 0;
    bool m_loop = false;
    bool m_allWritten = false;
    bool m_firstWritten = false;
    qsizetype m_position = 0;
    QElapsedTimer m_clock;     // since the play began, then since the last write
    QElapsedTimer m_sincePlay;
};

QtAudioOutput::QtAudioOutput() : m_thread(new QThread), m_worker(new AudioWorker(*this))
{
    m_thread->setObjectName(QStringLiteral("sound output"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
    // Finding the device may take a while without a sound server: not on the window thread.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->init(); });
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

bool QtAudioOutput::play(const DecodedSound& sound, bool loop)
{
    if (m_noDevice.load())
        return false;
    const int generation = ++m_generation;
    m_playing.store(generation);
    m_silentEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(sound.durationMs());
    auto shared = std::make_shared<const DecodedSound>(sound);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, generation, shared, loop] {
        worker->play(generation, shared, loop);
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
