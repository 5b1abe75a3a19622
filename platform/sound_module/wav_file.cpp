#include "platform/sound_module/audio_output.h"
#include "platform/sound_module/sound_module.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The one place where a sound file is opened by its name. Only a regular file: a named
// pipe or a device would block the reading or never end.
SNDFILE* openSoundFile(const QByteArray& nativePath, SF_INFO* info)
{
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    SNDFILE* file = sf_open_fd(fd, SFM_READ, info, SF_TRUE);
    if (!file)
        ::close(fd);
    return file;
}

class SndfileStream : public SoundStream {
public:
    SndfileStream(SNDFILE* file, const SF_INFO& info, const QByteArray& nativePath)
        : SoundStream(info.samplerate, info.channels, info.frames), m_file(file), m_path(nativePath)
    {
        const int subtype = info.format & SF_FORMAT_SUBMASK;
        // sf_readf_short gives near silence for float files unless libsndfile first scans
        // the whole file for its peak: read floats and scale them here instead.
        m_float = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    }
    ~SndfileStream() override { sf_close(m_file); }

    std::int64_t read(std::int16_t* samples, std::int64_t frames) override
    {
        if (!m_float)
            return std::max<sf_count_t>(sf_readf_short(m_file, samples, frames), 0);
        const int n = channels();
        m_buffer.resize(size_t(frames * n));
        const sf_count_t got = sf_readf_float(m_file, m_buffer.data(), frames);
        for (sf_count_t i = 0; i < got * n; ++i) {
            const float v = std::clamp(m_buffer[size_t(i)], -1.0f, 1.0f);
            samples[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
        }
        return std::max<sf_count_t>(got, 0);
    }

    bool rewind() override
    {
        if (sf_seek(m_file, 0, SEEK_SET) == 0)
            return true;
        // Some encodings cannot seek (GSM 6.10): open the file again.
        SF_INFO info{};
        SNDFILE* again = openSoundFile(m_path, &info);
        if (!again)
            return false;
        if (info.channels != channels() || info.samplerate != sampleRate()) {
            sf_close(again);
            return false;
        }
        sf_close(m_file);
        m_file = again;
        return true;
    }

private:
    SNDFILE* m_file;
    QByteArray m_path;
    bool m_float = false;
    std::vector<float> m_buffer;
};

class Module final : public SoundModule {
public:
    std::unique_ptr<SoundStream> openWav(const QByteArray& nativePath) override
    {
        SF_INFO info{};
        SNDFILE* file = openSoundFile(nativePath, &info);
        if (!file)
            return nullptr;
        const int major = info.format & SF_FORMAT_TYPEMASK;
        if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || info.channels <= 0 ||
            info.samplerate <= 0 || info.frames < 0) {
            sf_close(file);
            return nullptr;
        }
        return std::make_unique<SndfileStream>(file, info, nativePath);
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
