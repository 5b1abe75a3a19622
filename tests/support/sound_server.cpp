/*
 * Starts a private sound server whose sink is a null sink named belltrove, records what that sink
 * plays, and writes and searches the test sounds. A NullSinkServer runs either PulseAudio alone or
 * PipeWire with its pulse server, WirePlumber and a message bus, all under its own folder, whose
 * "native" socket is the address every client is given. After start() (or the constructor with
 * startNow), startRecording and then stopRecording yield raw samples, which findWhole and
 * loudSamples search. m_whyNot holds the reason for the last failure and blocks recording while
 * set. pause, kill and the destructor act on every process of processes().
 */
#include "tests/support/sound_server.h"

#include <QByteArray>
#include <QDir>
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

// Every channel of a frame gets the same 440 Hz sine at amplitude 8000, interleaved; at 8000 Hz
// one period is about 18.2 frames. True once libsndfile has opened the file in the given format.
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

// Makes a huge file without encoding that much sound: one second of GSM 6.10 tone is written, then
// the header's sizes are rewritten to claim dataBytes and the file is resized to match.
bool writeHugeGsmWav(const QString& path, std::int64_t dataBytes)
{
    if (!writeToneWav(path, SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 8000))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray head = file.read(512);
    // The RIFF header takes the first 12 bytes, and the data chunk's own 8-byte header must lie
    // within the 512 bytes read.
    const int data = head.indexOf("data");
    if (data < 12 || head.size() < data + 8)
        return false;
    constexpr std::int64_t kBlock = 65; // bytes of one GSM 6.10 block pair in WAV
    // Rounded down to whole 65-byte blocks, so that the claimed data can be decoded: dataBytes
    // 1000 gives 15 blocks, 975 bytes.
    const std::int64_t size = dataBytes / kBlock * kBlock;
    // The RIFF size field is 32 bits and counts the data chunk's offset and header as well as its
    // data, so these must fit in it.
    if (size <= 0 || size > 0xFFFFFFFFll - data - 8)
        return false;
    // WAV header fields are little-endian.
    const auto put32 = [&](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            head[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    // The RIFF size is the file's length less its first 8 bytes, so data + size.
    put32(4, std::uint32_t(data + 8 + size - 8));
    put32(data + 4, std::uint32_t(size));
    // The fact chunk, when there is one, holds the sample count.
    const int fact = head.indexOf("fact");
    if (fact > 0 && fact < data)
        put32(fact + 8, std::uint32_t(std::min<std::int64_t>(size / kBlock * 320, 0xFFFFFFFFll)));
    // Only the bytes up to and including the data chunk's header are rewritten; the resize then
    // sets the file's length to what the header claims.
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
    // Samples are interleaved; a count that does not divide by channels loses its last partial
    // frame, so 5 samples in 2 channels give 2 frames. True only when every frame was written.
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

// Where the whole sound begins in the recording, or -1. The sound's leading zeros are not matched,
// as they cannot be told from silence: the search anchors on its first nonzero sample, needs room
// for the lead before it and the rest after it, and then compares. For sound {0,0,5,6} in
// {1,0,0,5,6,2}, the lead is 2, 5 is found at 3, and the result is 1. A sound of only zeros gives
// -1.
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
    // Loud means above 4000, half the amplitude of the tones written here; the cast to int lets
    // -32768 be counted too.
    return long(std::count_if(recorded.begin(), recorded.end(),
                              [](std::int16_t sample) { return std::abs(int(sample)) > 4000; }));
}

std::string serverName(ServerKind kind)
{
    return kind == ServerKind::PipeWire ? "PipeWire" : "PulseAudio";
}

NullSinkServer::NullSinkServer(int sampleRate, int channels, bool startNow)
    : NullSinkServer(ServerKind::PulseAudio, sampleRate, channels, startNow)
{
}

// Not started, m_whyNot stays set, so whyNoRecording reports it and startRecording refuses until
// start() succeeds.
NullSinkServer::NullSinkServer(ServerKind kind, int sampleRate, int channels, bool startNow)
    : m_kind(kind), m_sampleRate(sampleRate), m_channels(channels)
{
    if (startNow)
        start();
    else
        m_whyNot = QStringLiteral("not started yet");
}

bool NullSinkServer::start()
{
    m_whyNot.clear();
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    // A killed server leaves its socket file behind: the new one must make its own.
    QFile::remove(socket);
    // Both kinds serve on the same "native" socket, so address() is the same for either.
    return m_kind == ServerKind::PipeWire ? startPipeWire(socket) : startPulseAudio(socket);
}

// Finds the program on the PATH, discards its output, waits up to 5 s for it to start, then polls
// every 10 ms, for up to 10 s, until the `ready` file exists or the process ends. An empty `ready`
// means no waiting. Each failure sets m_whyNot and returns false.
bool NullSinkServer::startProgram(QProcess& process, const QString& name, const QStringList& arguments,
                                  const QProcessEnvironment& environment, const QString& ready)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        m_whyNot = name + QStringLiteral(" is not installed");
        return false;
    }
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(5000)) {
        m_whyNot = name + QStringLiteral(" did not start");
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!ready.isEmpty() && !QFileInfo::exists(ready) && waited.elapsed() < 10000 &&
           process.state() == QProcess::Running)
        QThread::msleep(10);
    if (!ready.isEmpty() && !QFileInfo::exists(ready)) {
        m_whyNot = name + QStringLiteral(" did not open its socket");
        return false;
    }
    return true;
}

// -n loads no default script, so only the two modules given here are loaded; --exit-idle-time=-1
// keeps the server alive with no clients, and auth-anonymous=1 lets clients in without a cookie.
// The socket is the file waited for.
bool NullSinkServer::startPulseAudio(const QString& socket)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its own home and runtime folder: no cookie, pid file or socket of the machine's own
    // server is touched.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    // Taken from the environment inherited from the test, so the daemon has no server address or
    // display of the test's own.
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DISPLAY"));
    return startProgram(
        m_server, QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
         QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
         QStringLiteral("--load=module-null-sink sink_name=belltrove format=s16le rate=%1 channels=%2")
             .arg(m_sampleRate)
             .arg(m_channels),
         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket},
        env, socket);
}

namespace {

bool writeFile(const QString& path, const QString& text)
{
    // Makes the parent folders first; true only when every UTF-8 byte was written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

bool NullSinkServer::startPipeWire(const QString& socket)
{
    // Every program is looked for before any is started, so a missing one leaves nothing running.
    for (const char* program : {"pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon", "pactl"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            m_whyNot = QString::fromLatin1(program) + QStringLiteral(" is not installed");
            return false;
        }
    }
    // Everything of the server's own below one folder: its runtime folder (the daemon's
    // socket), its configuration, WirePlumber's remembered defaults and the message bus
    // that WirePlumber will not start without.
    const QString home = m_dir.filePath(QStringLiteral("pipewire"));
    const QString runtime = home + QStringLiteral("/runtime");
    const QString config = home + QStringLiteral("/config");
    const QString bus = home + QStringLiteral("/bus");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Old socket files are removed so that the ready checks below wait for new ones.
    QFile::remove(runtime + QStringLiteral("/pipewire-0"));
    QFile::remove(bus);
    // The graph runs at the sink's rate: nothing is resampled on the way to its monitor.
    if (!writeFile(config + QStringLiteral("/pipewire/pipewire.conf.d/belltrove.conf"),
                   QStringLiteral("context.properties = { default.clock.rate = %1 "
                                  "default.clock.allowed-rates = [ %1 ] }\n")
                       .arg(m_sampleRate)) ||
        !writeFile(config + QStringLiteral("/pipewire/pipewire-pulse.conf.d/belltrove.conf"),
                   QStringLiteral("pulse.properties = { server.address = [ \"unix:%1\" ] }\n").arg(socket))) {
        m_whyNot = QStringLiteral("the PipeWire configuration could not be written");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));

    // The helpers, in the order they start, are the bus, pipewire and WirePlumber; m_server holds
    // pipewire-pulse, and processes() lists them in that order.
    m_helpers.clear();
    const auto helper = [&](const QString& name, const QStringList& arguments, const QString& ready) {
        m_helpers.push_back(std::make_unique<QProcess>());
        return startProgram(*m_helpers.back(), name, arguments, env, ready);
    };
    // The order matters: the bus must be up before WirePlumber, and pipewire's socket must exist
    // before the programs that follow it start. WirePlumber has no ready file, so only its start
    // is checked.
    if (!helper(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                 QStringLiteral("--address=unix:path=") + bus},
                bus) ||
        !helper(QStringLiteral("pipewire"), {}, runtime + QStringLiteral("/pipewire-0")) ||
        !helper(QStringLiteral("wireplumber"), {}, {}) ||
        !startProgram(m_server, QStringLiteral("pipewire-pulse"), {}, env, socket))
        return false;
    const QString sink = QStringLiteral("module-null-sink sink_name=belltrove format=s16le rate=%1 channels=%2")
                             .arg(m_sampleRate)
                             .arg(m_channels);
    // The module's arguments are split at spaces into pactl's arguments, so none of the values may
    // hold a space.
    if (!pactl(QStringList{QStringLiteral("load-module")} + sink.split(QLatin1Char(' ')))) {
        m_whyNot = QStringLiteral("PipeWire's pulse server did not make the null sink");
        return false;
    }
    // WirePlumber makes the new sink the default one, where the streams go.
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms, for up to 10 s, until pactl info names belltrove as the default sink.
    while (waited.elapsed() < 10000) {
        const std::optional<QString> info = pactl({QStringLiteral("info")});
        if (info && info->contains(QStringLiteral("Default Sink: belltrove\n")))
            return true;
        QThread::msleep(50);
    }
    m_whyNot = QStringLiteral("WirePlumber did not make the null sink the default sink");
    return false;
}

// Reaches this server through --server whatever PULSE_SERVER says. No value after 5 s, on a crash,
// or on a nonzero exit; the standard output otherwise.
std::optional<QString> NullSinkServer::pactl(const QStringList& arguments) const
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address()} + arguments);
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(pactl.readAllStandardOutput());
}

std::vector<QProcess*> NullSinkServer::processes()
{
    std::vector<QProcess*> all;
    for (const auto& helper : m_helpers)
        all.push_back(helper.get());
    all.push_back(&m_server);
    return all;
}

// SIGKILL on each running process, as in a crash; nothing happens when the pulse server has
// already stopped. Killed processes are no longer stopped, so m_paused is cleared. The socket file
// they leave is removed by the next start().
void NullSinkServer::kill()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    for (QProcess* process : processes()) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    m_paused = false;
    if (m_recorder.state() != QProcess::NotRunning) {
        m_recorder.kill();
        m_recorder.waitForFinished(3000);
    }
}

// SIGSTOP or SIGCONT to each running process. m_paused lets the destructor continue them first, as
// a stopped process does not act on terminate.
void NullSinkServer::pause(bool paused)
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    for (QProcess* process : processes())
        if (process->state() != QProcess::NotRunning)
            ::kill(pid_t(process->processId()), paused ? SIGSTOP : SIGCONT);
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
    std::vector<QProcess*> all = processes();
    std::reverse(all.begin(), all.end()); // the pulse server first, the message bus last
    for (QProcess* process : all) {
        if (process->state() == QProcess::NotRunning)
            continue;
        // Each process gets 3 s to end on SIGTERM before it is killed.
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

QString NullSinkServer::address() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

void NullSinkServer::useInThisProcess() const
{
    // Clients that read PULSE_SERVER from this process's environment after this call, and children
    // that inherit it, connect here.
    qputenv("PULSE_SERVER", address().toLocal8Bit());
}

bool NullSinkServer::suspendSink(bool suspended) const
{
    // True when pactl accepted the change.
    return pactl({QStringLiteral("suspend-sink"), QStringLiteral("belltrove"),
                  suspended ? QStringLiteral("1") : QStringLiteral("0")})
        .has_value();
}

QStringList NullSinkServer::clientPrograms() const
{
    // Lists the programs of the connected clients, leaving out pactl itself, whose query makes it
    // a client; the list is empty when pactl fails.
    const std::optional<QString> clients = pactl({QStringLiteral("list"), QStringLiteral("clients")});
    if (!clients)
        return {};
    QStringList programs;
    static const QRegularExpression binary(QStringLiteral(R"re(application\.process\.binary = "([^"]*)")re"));
    for (const QString& line : clients->split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = binary.match(line);
        if (match.hasMatch() && match.captured(1) != QLatin1String("pactl"))
            programs << match.captured(1);
    }
    return programs;
}

// Empty when a recording can be made.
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
    // parec comes first; pacat needs --record to record.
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
    // No recording without a recorder, or while the server failed or has not started.
    if (program.isEmpty() || !m_whyNot.isEmpty())
        return false;
    QStringList arguments;
    if (program.endsWith(QLatin1String("pacat")))
        arguments << QStringLiteral("--record");
    // The sink's monitor carries what the sink plays, taken raw at the sink's own format, rate and
    // channels.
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

// Ends the recorder and turns its output into samples in host order (s16le, interleaved when there
// are several channels); an odd last byte is dropped, so 9 bytes give 4 samples.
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
