#include "tests/support/sound_server.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>

namespace testsupport {

bool writeToneWav(const QString& path, int format, int sampleRate, int channels, int frames)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(short(8000 * std::sin(2 * 3.14159265 * 440.0 * i / sampleRate)));
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return true;
}

bool writeHugeGsmWav(const QString& path, std::int64_t dataBytes)
{
    if (!writeToneWav(path, SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 8000))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray head = file.read(512);
    const int data = head.indexOf("data");
    if (data < 12 || head.size() < data + 8)
        return false;
    constexpr std::int64_t kBlock = 65; // bytes of one GSM 6.10 block pair in WAV
    const std::int64_t size = dataBytes / kBlock * kBlock;
    if (size <= 0 || size > 0xFFFFFFFFll - data - 8)
        return false;
    const auto put32 = [&](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            head[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    put32(4, std::uint32_t(data + 8 + size - 8));
    put32(data + 4, std::uint32_t(size));
    // The fact chunk, when there is one, holds the sample count.
    const int fact = head.indexOf("fact");
    if (fact > 0 && fact < data)
        put32(fact + 8, std::uint32_t(std::min<std::int64_t>(size / kBlock * 320, 0xFFFFFFFFll)));
    if (!file.seek(0) || file.write(head.left(data + 8)) != data + 8)
        return false;
    return file.resize(data + 8 + size);
}

bool writePcm16Wav(const QString& path, int sampleRate, int channels, const std::vector<short>& samples)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = sf_count_t(samples.size()) / channels;
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

bool writeLoudWav(const QString& path, int frames, int sampleRate)
{
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = (i / 25) % 2 ? 8000 : -8000;
    return writePcm16Wav(path, sampleRate, 1, samples);
}

long findWhole(const std::vector<std::int16_t>& recorded, const std::vector<std::int16_t>& sound)
{
    const auto first = std::find_if(sound.begin(), sound.end(), [](std::int16_t s) { return s != 0; });
    if (first == sound.end())
        return -1;
    const auto lead = first - sound.begin();
    for (auto at = recorded.begin(); at != recorded.end(); ++at) {
        at = std::find(at, recorded.end(), *first);
        if (at == recorded.end())
            break;
        if (at - recorded.begin() < lead || recorded.end() - at < sound.end() - first)
            continue;
        if (std::equal(first, sound.end(), at))
            return long(at - recorded.begin() - lead);
    }
    return -1;
}

long loudSamples(const std::vector<std::int16_t>& recorded)
{
    return long(std::count_if(recorded.begin(), recorded.end(),
                              [](std::int16_t sample) { return std::abs(int(sample)) > 4000; }));
}

NullSinkServer::NullSinkServer(int sampleRate, int channels, bool startNow)
    : m_sampleRate(sampleRate), m_channels(channels)
{
    if (startNow)
        start();
    else
        m_whyNot = QStringLiteral("not started yet");
}

bool NullSinkServer::start()
{
    m_whyNot.clear();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        m_whyNot = QStringLiteral("pulseaudio is not installed");
        return false;
    }
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    // A killed server leaves its socket file behind: the new one must make its own.
    QFile::remove(socket);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its own home and runtime folder: no cookie, pid file or socket of the machine's own
    // server is touched.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DISPLAY"));
    m_server.setProcessEnvironment(env);
    m_server.setProgram(program);
    m_server.setArguments(
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
         QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
         QStringLiteral("--load=module-null-sink sink_name=belltrove format=s16le rate=%1 channels=%2")
             .arg(m_sampleRate)
             .arg(m_channels),
         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start();
    if (!m_server.waitForStarted(5000)) {
        m_whyNot = QStringLiteral("pulseaudio did not start");
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(socket) && waited.elapsed() < 10000 &&
           m_server.state() == QProcess::Running)
        QThread::msleep(10);
    if (!QFileInfo::exists(socket)) {
        m_whyNot = QStringLiteral("pulseaudio did not open its socket");
        return false;
    }
    return true;
}

void NullSinkServer::kill()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.kill();
    m_server.waitForFinished(5000);
    m_paused = false;
    if (m_recorder.state() != QProcess::NotRunning) {
        m_recorder.kill();
        m_recorder.waitForFinished(3000);
    }
}

void NullSinkServer::pause(bool paused)
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_server.processId()), paused ? SIGSTOP : SIGCONT);
    m_paused = paused;
}

NullSinkServer::~NullSinkServer()
{
    if (m_paused)
        pause(false);
    if (m_recorder.state() != QProcess::NotRunning) {
        m_recorder.kill();
        m_recorder.waitForFinished(3000);
    }
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
}

QString NullSinkServer::address() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

void NullSinkServer::useInThisProcess() const
{
    qputenv("PULSE_SERVER", address().toLocal8Bit());
}

bool NullSinkServer::suspendSink(bool suspended) const
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("--server=") + address(), QStringLiteral("suspend-sink"),
                                          QStringLiteral("belltrove"), suspended ? QStringLiteral("1") : QStringLiteral("0")});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

QStringList NullSinkServer::clientPrograms() const
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("--server=") + address(), QStringLiteral("list"), QStringLiteral("clients")});
    if (!pactl.waitForFinished(5000))
        return {};
    QStringList programs;
    static const QRegularExpression binary(QStringLiteral(R"re(application\.process\.binary = "([^"]*)")re"));
    for (const QString& line : QString::fromLocal8Bit(pactl.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = binary.match(line);
        if (match.hasMatch() && match.captured(1) != QLatin1String("pactl"))
            programs << match.captured(1);
    }
    return programs;
}

QString NullSinkServer::whyNoRecording() const
{
    if (!m_whyNot.isEmpty())
        return m_whyNot;
    if (recorder().isEmpty())
        return QStringLiteral("neither parec nor pacat is installed");
    return {};
}

QString NullSinkServer::recorder()
{
    for (const char* name : {"parec", "pacat"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool NullSinkServer::startRecording()
{
    const QString program = recorder();
    if (program.isEmpty() || !m_whyNot.isEmpty())
        return false;
    QStringList arguments;
    if (program.endsWith(QLatin1String("pacat")))
        arguments << QStringLiteral("--record");
    arguments << QStringLiteral("--server=") + address() << QStringLiteral("--device=belltrove.monitor")
              << QStringLiteral("--raw") << QStringLiteral("--format=s16le")
              << QStringLiteral("--rate=%1").arg(m_sampleRate)
              << QStringLiteral("--channels=%1").arg(m_channels) << QStringLiteral("--latency-msec=10");
    m_recorder.setProgram(program);
    m_recorder.setArguments(arguments);
    m_recorder.setStandardErrorFile(QProcess::nullDevice());
    m_recorder.start();
    if (!m_recorder.waitForStarted(5000))
        return false;
    // The recording has begun once the first silence comes in.
    return m_recorder.waitForReadyRead(5000);
}

std::vector<std::int16_t> NullSinkServer::stopRecording()
{
    m_recorder.terminate();
    m_recorder.waitForFinished(5000);
    const QByteArray raw = m_recorder.readAllStandardOutput();
    std::vector<std::int16_t> samples(size_t(raw.size()) / sizeof(std::int16_t));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(std::int16_t));
    return samples;
}

} // namespace testsupport
