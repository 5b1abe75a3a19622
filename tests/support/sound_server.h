#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// How long a program may take to end once its output is done with: the output itself waits
// 250 ms at most; the sanitizer build's leak check runs as the program ends, 0.3 to 0.8 s of
// its own on a busy machine.
#ifdef __SANITIZE_ADDRESS__
inline constexpr int kProgramEndsWithinMs = 3000;
#else
inline constexpr int kProgramEndsWithinMs = 1000;
#endif

// Writes `frames` of a 440 Hz tone at +-8000, the same on every channel, with libsndfile in
// `format` (its major format | subtype).
bool writeToneWav(const QString& path, int format, int sampleRate, int channels, int frames);

// Writes a GSM 6.10 WAV file whose header claims `dataBytes` of sound (whole blocks): a
// short real sound followed by a hole up to that size, so the file takes no room on disk
// whatever its length. False when it cannot be made.
bool writeHugeGsmWav(const QString& path, std::int64_t dataBytes);

// Writes a 16-bit WAV file of `samples`, interleaved frames of `channels` samples each.
bool writePcm16Wav(const QString& path, int sampleRate, int channels, const std::vector<short>& samples);

// Writes a mono 16-bit WAV file of a square wave at +-8000 (every sample far from
// silence), `frames` long.
bool writeLoudWav(const QString& path, int frames, int sampleRate);

// Where `sound` begins in `recorded`, matched sample for sample from its first sample that
// is not silence on; -1 when it is not there whole.
long findWhole(const std::vector<std::int16_t>& recorded, const std::vector<std::int16_t>& sound);

// How many samples of `recorded` are loud (beyond +-4000, as the loud files' are).
long loudSamples(const std::vector<std::int16_t>& recorded);

// The sound servers a desktop may run: PulseAudio, or PipeWire's pulse server (with
// WirePlumber, its session manager, which links the streams to the default sink).
enum class ServerKind { PulseAudio, PipeWire };
inline constexpr ServerKind kServerKinds[] = {ServerKind::PulseAudio, ServerKind::PipeWire};
// "PulseAudio" or "PipeWire", for test names and messages.
std::string serverName(ServerKind kind);
inline void PrintTo(ServerKind kind, std::ostream* out) { *out << serverName(kind); }

// On PipeWire's pulse server, a stream at the output's short buffer runs dry now and then
// on a busy machine: 128 frames of silence in place of the sound's own, mid-sound. A fault
// still open; the checks that need every sample say so there rather than fail.
inline constexpr char kPipeWireRunsDry[] =
    "PipeWire's pulse server replaces 128-frame pieces of a sound with silence on a busy machine (open)";

// A sound server of its own with one null sink, for the tests and benchmarks of the real
// sound output: it listens on a socket in a temporary folder, with its own runtime,
// configuration and (for WirePlumber) message bus folders, so it never meets a server of
// the machine or of another test. The sink has the given format, also as the rate the
// server runs at, so what reaches it can be compared sample by sample. Ended when this
// object goes.
class NullSinkServer {
public:
    // `startNow` false: the server starts only at start() (a desktop whose server comes
    // after the program).
    NullSinkServer(int sampleRate, int channels, bool startNow = true);
    NullSinkServer(ServerKind kind, int sampleRate, int channels, bool startNow = true);
    ~NullSinkServer();
    NullSinkServer(const NullSinkServer&) = delete;
    NullSinkServer& operator=(const NullSinkServer&) = delete;

    ServerKind kind() const { return m_kind; }
    // Empty when the server runs; else why not (not installed, it did not start).
    QString whyNot() const { return m_whyNot; }
    // Empty when the server runs and its sink's monitor can be recorded; else why not.
    QString whyNoRecording() const;
    // For PULSE_SERVER.
    QString address() const;
    // Makes this process's sound output use this server (before it connects).
    void useInThisProcess() const;

    // Starts the server (again, after kill()) on the same socket; false when it did not
    // (whyNot() says why).
    bool start();
    // Ends the server at once (SIGKILL; PipeWire's processes all), as a crash would; its
    // socket file stays behind.
    void kill();
    // Stops the server's processes (SIGSTOP), as a stalled server, or lets them go on
    // (SIGCONT).
    void pause(bool paused);

    // Suspends the sink (it stops taking samples) or resumes it, as a device that stalls;
    // false when pactl failed.
    bool suspendSink(bool suspended) const;

    // The programs connected to the server now, by their file names ("belltrove game"),
    // pactl's own connection left out.
    QStringList clientPrograms() const;

    // Records the sink's monitor, as raw samples of the sink's format, until stopRecording.
    bool startRecording();
    std::vector<std::int16_t> stopRecording();
    // Which program records (parec or pacat); empty when none is installed.
    static QString recorder();

private:
    bool startPulseAudio(const QString& socket);
    bool startPipeWire(const QString& socket);
    // Starts one of the server's programs; false (and whyNot() says why) when it did not
    // start or `ready` (a file it makes) did not appear.
    bool startProgram(QProcess& process, const QString& name, const QStringList& arguments,
                      const QProcessEnvironment& environment, const QString& ready);
    // pactl on this server; its output, nothing when it failed.
    std::optional<QString> pactl(const QStringList& arguments) const;
    // The server's processes, the pulse server last.
    std::vector<QProcess*> processes();

    ServerKind m_kind;
    QTemporaryDir m_dir;
    bool m_paused = false;
    // PipeWire's: the message bus, the daemon and the session manager; the pulse server
    // is m_server.
    std::vector<std::unique_ptr<QProcess>> m_helpers;
    QProcess m_server;
    QProcess m_recorder;
    QString m_whyNot;
    int m_sampleRate;
    int m_channels;
};

} // namespace testsupport
