#pragma once

#include <chrono>
#include <memory>

#include <QByteArray>

#include "platform/sound_channel.h"

// The sound module: reading WAV files (libsndfile and its codecs) and the sound output (Qt
// Multimedia, which brings the sound server's client, Qt Network and Kerberos). Together
// they are a good part of the libraries a program would load before its first window, and
// that window needs none of them; so they are a library of their own, loaded beside the
// window (see platform/sound_loader.h), and the program calls them through the classes
// below only: virtual functions, nothing the program's own linking must find.

namespace platform {

// A sound output whose device is found and connected apart from its making.
class DeviceOutput : public AudioOutput {
public:
    // Finds the device and connects to the sound server, on the output's own thread. A
    // sound played before makes the output ready first.
    virtual void prepare() = 0;
    // play(), for a sound asked for at `requested`: played silently (no device), it ends
    // its length after that moment, as it would have had the output been ready then.
    virtual bool playRequested(std::shared_ptr<SoundStream> sound, bool loop,
                               std::chrono::steady_clock::time_point requested) = 0;
    // False once opening the device has failed.
    virtual bool deviceUsable() const = 0;
    bool play(std::shared_ptr<SoundStream> sound, bool loop) override
    {
        return playRequested(std::move(sound), loop, std::chrono::steady_clock::now());
    }
};

class SoundModule {
public:
    // Opens a WAV file by its name as the file system spells it: its header read, its
    // samples decoded as they are read. Nothing for a missing, unreadable or non-WAV file,
    // or for anything that is not a regular file.
    virtual std::unique_ptr<SoundStream> openWav(const QByteArray& nativePath) = 0;
    virtual std::unique_ptr<DeviceOutput> makeOutput() = 0;

protected:
    ~SoundModule() = default;
};

// The module's file, beside the programs, and the one function it gives by name.
inline constexpr char kSoundModuleFile[] = "libbelltrove_sound.so";
inline constexpr char kSoundModuleEntry[] = "belltrove_sound_module";
using SoundModuleEntry = SoundModule* (*)();

} // namespace platform
