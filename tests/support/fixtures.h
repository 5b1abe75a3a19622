#pragma once

#include <cstdint>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Writes a mono 16-bit PCM WAV file of the given length (a quiet tone).
bool writeWav(const QString& path, std::uint32_t milliseconds, int sampleRate = 8000);

// Changes fields of a WAV header as writeWav writes it (44 bytes, the fmt chunk first);
// a field left at -1 stays. The header may then say what no sound could be.
struct WavHeaderFields {
    std::int64_t channels = -1;    // 16 bits
    std::int64_t sampleRate = -1;  // 32 bits
    std::int64_t blockAlign = -1;  // 16 bits
    std::int64_t bitsPerSample = -1; // 16 bits
    std::int64_t dataBytes = -1;   // 32 bits
};
bool rewriteWavHeader(const QString& path, const WavHeaderFields& fields);

// Writes a text file as given (bytes as UTF-8).
bool writeText(const QString& path, const QString& text);
QString readText(const QString& path);

// Starts a virtual X server (Xvfb) of its own in `server`: the server picks a free display
// number itself, so tests that run at the same time never share one. The display's name
// (":93"), or empty when no server could start.
QString startVirtualDisplay(QProcess& server);

// A temporary game folder for one test; removed when it goes.
class GameFolder {
public:
    GameFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const;
    // The thirteen interface and effect sounds, each `milliseconds` long.
    void addInterfaceSounds(std::uint32_t milliseconds = 100);
    // WAV files named prefix01.wav, prefix02.wav, ... each `milliseconds` long.
    QStringList addSounds(const QString& prefix, int count, std::uint32_t milliseconds = 200);
    void writeIni(const QString& text) const;
    void writeCfg(const QString& text) const;

private:
    QTemporaryDir m_dir;
};

extern const QStringList kInterfaceSounds;

} // namespace testsupport
