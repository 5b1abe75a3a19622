/*
 * Builds test inputs on disk: 16-bit mono PCM WAV files holding a sine tone, WAV headers patched
 * in place, UTF-8 text files, and a game folder filled with numbered sound files and its ini and
 * cfg text. It also starts an Xvfb virtual display and learns its number. Every GameFolder method
 * names its files through file(), so they all land in m_dir. rewriteWavHeader reads back the
 * 44-byte header that writeWav lays out and overwrites fields at fixed offsets.
 */
#include "fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

#include <cmath>

namespace testsupport {

// The names addInterfaceSounds writes, all with the same length.
const QStringList kInterfaceSounds = {
    QStringLiteral("_sw01.wav"),  QStringLiteral("_sw02.wav"),   QStringLiteral("_sw03.wav"),
    QStringLiteral("_sw04.wav"),  QStringLiteral("_begin.wav"),  QStringLiteral("_ding2.wav"),
    QStringLiteral("_chng1.wav"), QStringLiteral("_match1.wav"), QStringLiteral("_shuff1.wav"),
    QStringLiteral("_shuff2.wav"), QStringLiteral("_silent.wav"), QStringLiteral("_win1.wav"),
    QStringLiteral("_timelos.wav")};

namespace {
// Appends v as four little-endian bytes, the byte order RIFF uses.
void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
} // namespace

bool writeWav(const QString& path, std::uint32_t milliseconds, int sampleRate)
{
    // The 64-bit product keeps long lengths from overflowing; for example, 500 ms at 22050 Hz
    // gives 11025 frames.
    const quint32 frames = quint32(std::uint64_t(milliseconds) * sampleRate / 1000);
    QByteArray data;
    for (quint32 i = 0; i < frames; ++i)
        put16(data, quint16(qint16(1000 * std::sin(i * 0.2))));
    QByteArray out("RIFF");
    // The RIFF size counts everything after its own eight bytes: the 36 header bytes that follow,
    // plus the data.
    put32(out, 36 + quint32(data.size()));
    out.append("WAVEfmt ");
    put32(out, 16);
    // Format tag 1 (PCM), then one channel.
    put16(out, 1);
    put16(out, 1);
    put32(out, quint32(sampleRate));
    // The byte rate is twice the sample rate, because a mono 16-bit frame is 2 bytes; the block
    // align of 2 that follows says the same.
    put32(out, quint32(sampleRate * 2));
    put16(out, 2);
    put16(out, 16);
    out.append("data");
    put32(out, quint32(data.size()));
    out.append(data);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

bool rewriteWavHeader(const QString& path, const WavHeaderFields& fields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray header = file.read(44);
    if (header.size() != 44 || !header.startsWith("RIFF"))
        return false;
    // Writes value little-endian at byte offset `at`. A negative value leaves that field as it
    // was.
    const auto put = [&header](int at, std::int64_t value, int bytes) {
        for (int i = 0; value >= 0 && i < bytes; ++i)
            header[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    // These offsets follow writeWav's 44-byte layout. The RIFF size at 4 and the byte rate at 28
    // are not touched.
    put(22, fields.channels, 2);
    put(24, fields.sampleRate, 4);
    put(32, fields.blockAlign, 2);
    put(34, fields.bitsPerSample, 2);
    put(40, fields.dataBytes, 4);
    // Reading the header left the position at 44, so the write must start again from 0.
    return file.seek(0) && file.write(header) == 44;
}

bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString startVirtualDisplay(QProcess& server)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return {};
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // With -displayfd 1, Xvfb picks a free display and prints its number on stdout, ending with a
    // newline.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1024x768x24")});
    if (!server.waitForStarted(5000))
        return {};
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    // Reads until that line is complete, 20 s pass, or the server exits.
    while (!number.endsWith('\n') && timer.elapsed() < 20000 &&
           server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    // Without a number the caller cannot reach the display, so the server is killed and an empty
    // string is returned.
    if (!ok) {
        server.kill();
        server.waitForFinished(3000);
        return {};
    }
    return QStringLiteral(":%1").arg(display);
}

GameFolder::GameFolder() = default;

QString GameFolder::file(const QString& name) const
{
    return m_dir.filePath(name);
}

void GameFolder::addInterfaceSounds(std::uint32_t milliseconds)
{
    for (const QString& name : kInterfaceSounds)
        writeWav(file(name), milliseconds);
}

QStringList GameFolder::addSounds(const QString& prefix, int count, std::uint32_t milliseconds)
{
    QStringList names;
    for (int i = 1; i <= count; ++i) {
        // For example, prefix "CARD" with i = 3 gives "CARD03.wav".
        const QString name = prefix + QString::number(i).rightJustified(2, QLatin1Char('0')) +
                             QStringLiteral(".wav");
        writeWav(file(name), milliseconds);
        names << name;
    }
    return names;
}

void GameFolder::writeIni(const QString& text) const
{
    writeText(file(QStringLiteral("chimlet.ini")), text);
}

void GameFolder::writeCfg(const QString& text) const
{
    writeText(file(QStringLiteral("chimlet.cfg")), text);
}

} // namespace testsupport
