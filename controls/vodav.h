#pragma once

#include <cstdint>

#include <QString>

namespace platform {
class SoundService;
}

namespace controls {

// The wave player: plays one WAV file through the program's one sound channel, either
// cutting off a sound that plays (ForcePlay) or refused while one plays, and stops it.
// Flags hold -1 for True and 0 for False, as the design stores them.
class VOdav {
public:
    explicit VOdav(platform::SoundService& sound);

    // Stops the sound that plays, whichever instance started it. True when the platform
    // answered 0.
    bool StopWave();
    // Plays WaveFile with the flag word built from Synch, ForcePlay and LoopWave. False at
    // once for an empty WaveFile (a sound that plays goes on).
    bool PlayWave();
    // The flag word PlayWave passes: 1 unless Synch, always 2, 8 with LoopWave, 16 unless
    // ForcePlay.
    unsigned flagWord() const;

    QString WaveFile() const { return m_waveFile; }
    void setWaveFile(const QString& vData) { m_waveFile = vData; }
    bool Synch() const { return m_synch != 0; }
    void setSynch(bool vData) { m_synch = vData ? -1 : 0; }
    bool ForcePlay() const { return m_forcePlay != 0; }
    void setForcePlay(bool vData) { m_forcePlay = vData ? -1 : 0; }
    bool LoopWave() const { return m_loopWave != 0; }
    void setLoopWave(bool vData) { m_loopWave = vData ? -1 : 0; }

private:
    platform::SoundService& m_sound;
    QString m_waveFile;
    std::int16_t m_synch = 0;
    std::int16_t m_forcePlay = -1;
    std::int16_t m_loopWave = 0;
};

} // namespace controls
