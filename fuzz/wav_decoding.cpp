// WAV decoding: any bytes as a sound file of a game folder. A file that cannot be played is
// silence (nothing decoded); one that decodes gives whole frames in a format the sound
// output takes, whatever its header claimed.

#include "fuzz/fuzz_support.h"
#include "platform/sound_channel.h"
#include "platform/sound_module/audio_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path =
        fuzzsupport::writeScratchFile(QStringLiteral("sound.wav"), fuzzsupport::bytesOf(data, size));
    const std::optional<platform::DecodedSound> sound = platform::decodeWav(path);
    if (sound) {
        FUZZ_CHECK(platform::outputCanPlay(sound->sampleRate, sound->channels));
        FUZZ_CHECK(sound->samples.size() % static_cast<std::size_t>(sound->channels) == 0);
        (void)sound->durationMs();
    }
    return 0;
}
