#pragma once

#include <QString>

namespace platform {

// The flag bits of the sound call.
enum SoundFlag : unsigned {
    SND_SYNC = 0,
    SND_ASYNC = 1,
    SND_NODEFAULT = 2,
    SND_LOOP = 8,
    SND_NOSTOP = 16,
};

// One sound channel for the whole process, with the behaviour of sndPlaySoundA:
// - a request without SND_NOSTOP first stops the playing sound, also when the new file
//   cannot be played (an empty name with SND_ASYNC | SND_NODEFAULT only stops);
// - a request with SND_NOSTOP while a sound plays is refused with 0 and the sound goes on;
// - with SND_NODEFAULT a missing, unreadable or non-WAV file is silence and gives 0;
// - without SND_ASYNC the call returns when the sound has ended;
// - SND_LOOP repeats the sound until it is stopped or replaced.
// A sound that plays returns a non-zero result.
class SoundService {
public:
    virtual ~SoundService() = default;

    virtual int sndPlaySoundA(const QString& fileName, unsigned flags) = 0;

    // Whether a sound of this program plays now.
    virtual bool isPlaying() const = 0;
};

} // namespace platform
