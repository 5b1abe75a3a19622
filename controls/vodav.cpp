#include "controls/vodav.h"

#include "platform/sound.h"

namespace controls {

VOdav::VOdav(platform::SoundService& sound) : m_sound(sound) {}

unsigned VOdav::flagWord() const
{
    unsigned flags = platform::SND_NODEFAULT;
    if (!m_synch)
        flags |= platform::SND_ASYNC;
    if (m_loopWave)
        flags |= platform::SND_LOOP;
    if (!m_forcePlay)
        flags |= platform::SND_NOSTOP;
    return flags;
}

bool VOdav::StopWave()
{
    return m_sound.sndPlaySoundA(QString(), platform::SND_ASYNC | platform::SND_NODEFAULT) == 0;
}

bool VOdav::PlayWave()
{
    if (m_waveFile.isEmpty())
        return false;
    return m_sound.sndPlaySoundA(m_waveFile, flagWord()) != 0;
}

} // namespace controls
