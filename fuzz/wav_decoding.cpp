// WAV decoding: any bytes as a sound file of a game folder. A file that cannot be played is
// silence (nothing decoded); one that decodes gives whole frames at a real sample rate.

#include "fuzz/fuzz_support.h"
#include "platform/sound_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path =
        fuzzsupport::writeScratchFile(QStringLiteral("sound.wav"), fuzzsupport::bytesOf(data, size));
    const std::optional<platform::DecodedSound> sound = platform::decodeWav(path);
    if (sound) {
        FUZZ_CHECK(sound->channels > 0);
        FUZZ_CHECK(sound->sampleRate > 0);
        FUZZ_CHECK(sound->samples.size() % static_cast<std::size_t>(sound->channels) == 0);
        (void)sound->durationMs();
    }
    return 0;
}
