#include "platform/sound_module/audio_output.h"
#include "platform/sound_module/sound_module.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// libsndfile reads a file through these, by the descriptor given as the user data, and so
// never holds the descriptor itself: whatever it does on a failed open (it closes a
// descriptor it was given, even one it was told to keep open), it cannot close ours.
sf_count_t fileLength(void* fd)
{
    struct stat status {};
    return ::fstat(int(reinterpret_cast<std::intptr_t>(fd)), &status) == 0 ? status.st_size : -1;
}

sf_count_t seekTo(sf_count_t offset, int whence, void* fd)
{
    return ::lseek(int(reinterpret_cast<std::intptr_t>(fd)), offset, whence);
}

sf_count_t readFrom(void* into, sf_count_t bytes, void* fd)
{
    sf_count_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::read(int(reinterpret_cast<std::intptr_t>(fd)), static_cast<char*>(into) + got,
                                 size_t(bytes - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

sf_count_t writeNothing(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t tellWhere(void* fd)
{
    return ::lseek(int(reinterpret_cast<std::intptr_t>(fd)), 0, SEEK_CUR);
}

// A sound file open for reading: the descriptor has one owner, this, and is closed exactly
// once, here, on every path. A second close elsewhere would hit whatever another thread had
// opened under that number meanwhile (the sound server's connection, a file being copied).
class OpenedFile {
public:
    OpenedFile() = default;
    OpenedFile(OpenedFile&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)), m_file(std::exchange(other.m_file, nullptr))
    {
    }
    OpenedFile& operator=(OpenedFile&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
            m_file = std::exchange(other.m_file, nullptr);
        }
        return *this;
    }
    ~OpenedFile() { reset(); }

    // The one place where a sound file is opened by its name. Only a regular file: a named
    // pipe or a device would block the reading or never end.
    static OpenedFile open(const QByteArray& nativePath, SF_INFO* info)
    {
        OpenedFile opened;
        opened.m_fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (opened.m_fd < 0)
            return opened;
        struct stat status {};
        if (::fstat(opened.m_fd, &status) != 0 || !S_ISREG(status.st_mode))
            return {};
        static SF_VIRTUAL_IO io{&fileLength, &seekTo, &readFrom, &writeNothing, &tellWhere};
        opened.m_file = sf_open_virtual(&io, SFM_READ, info, reinterpret_cast<void*>(std::intptr_t(opened.m_fd)));
        if (!opened.m_file)
            return {};
        return opened;
    }

    SNDFILE* get() const { return m_file; }
    explicit operator bool() const { return m_file != nullptr; }

private:
    void reset()
    {
        if (m_file)
            sf_close(m_file);
        if (m_fd >= 0)
            ::close(m_fd);
        m_file = nullptr;
        m_fd = -1;
    }

    int m_fd = -1;
    SNDFILE* m_file = nullptr;
};

class SndfileStream : public SoundStream {
public:
    SndfileStream(OpenedFile file, const SF_INFO& info, const QByteArray& nativePath)
        : SoundStream(info.samplerate, info.channels, info.frames), m_file(std::move(file)), m_path(nativePath)
    {
        const int subtype = info.format & SF_FORMAT_SUBMASK;
        // sf_readf_short gives near silence for float files unless libsndfile first scans
        // the whole file for its peak: read floats and scale them here instead.
        m_float = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    }

    std::int64_t read(std::int16_t* samples, std::int64_t frames) override
    {
        if (!m_float)
            return std::max<sf_count_t>(sf_readf_short(m_file.get(), samples, frames), 0);
        const int n = channels();
        m_buffer.resize(size_t(frames * n));
        const sf_count_t got = sf_readf_float(m_file.get(), m_buffer.data(), frames);
        for (sf_count_t i = 0; i < got * n; ++i) {
            const float v = std::clamp(m_buffer[size_t(i)], -1.0f, 1.0f);
            samples[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
        }
        return std::max<sf_count_t>(got, 0);
    }

    bool rewind() override
    {
        if (sf_seek(m_file.get(), 0, SEEK_SET) == 0)
            return true;
        // Some encodings cannot seek (GSM 6.10): open the file again.
        SF_INFO info{};
        OpenedFile again = OpenedFile::open(m_path, &info);
        if (!again || info.channels != channels() || info.samplerate != sampleRate())
            return false;
        m_file = std::move(again);
        return true;
    }

private:
    OpenedFile m_file;
    QByteArray m_path;
    bool m_float = false;
    std::vector<float> m_buffer;
};

class Module final : public SoundModule {
public:
    std::unique_ptr<SoundStream> openWav(const QByteArray& nativePath) override
    {
        SF_INFO info{};
        OpenedFile file = OpenedFile::open(nativePath, &info);
        if (!file)
            return nullptr;
        const int major = info.format & SF_FORMAT_TYPEMASK;
        // A format the output cannot take (a header's rate or channel count beyond what the
        // sound server takes) is no sound either: decided here, before anything is sized
        // from the header, so every caller has it as any other unplayable file.
        if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || info.frames < 0 ||
            !outputCanPlay(info.samplerate, info.channels))
            return nullptr;
        return std::make_unique<SndfileStream>(std::move(file), info, nativePath);
    }

    std::unique_ptr<DeviceOutput> makeOutput() override { return std::make_unique<PulseOutput>(); }
};

} // namespace

} // namespace platform

extern "C" __attribute__((visibility("default"))) platform::SoundModule* belltrove_sound_module()
{
    static platform::Module module;
    return &module;
}
