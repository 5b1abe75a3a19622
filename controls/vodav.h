#pragma once

#include <cstdint>
#include <functional>

#include <QPixmap>
#include <QString>

namespace platform {
class SoundService;
}

namespace controls {

class PropertyBag;

// The wave player: plays one WAV file through the program's one sound channel, either
// cutting off a sound that plays (ForcePlay) or refused while one plays, and stops it.
// What plays is known only to the channel, so a request through any instance acts on a
// sound that another instance started. Flags hold -1 for True and 0 for False, as the
// design stores them. It has no look while the program runs.
class VOdav {
public:
    // Its size in twips, whatever size it is given.
    static constexpr int kSizeTwips = 480;

    // A new instance holds the defaults (as InitProperties gives them).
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
    void setWaveFile(const QString& vData);
    bool Synch() const { return m_synch != 0; }
    void setSynch(bool vData);
    bool ForcePlay() const { return m_forcePlay != 0; }
    void setForcePlay(bool vData);
    bool LoopWave() const { return m_loopWave != 0; }
    void setLoopWave(bool vData);

    // The enabled state every control has; saved with the settings, no effect on sound.
    bool Enabled() const { return m_enabled != 0; }
    void setEnabled(bool enabled) { m_enabled = enabled ? -1 : 0; }

    // Place and size in twips. Any resize leaves the control 480 x 480.
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void move(int leftTwips, int topTwips);
    void resize(int widthTwips, int heightTwips);

    // Told the property's name whenever a setter stores a value (the window that holds
    // the control marks its design changed).
    std::function<void(const QString& property)> onPropertyChanged;

    // A new instance placed in a design.
    void InitProperties();
    // Loads the saved settings (keys "Enabled", "WaveFile", "Synch", "ForcePlay",
    // "LoopWave", each with its default), without change notices.
    void ReadProperties(const PropertyBag& bag);
    // Saves the settings under the same keys, in the same order; defaults are not stored.
    void WriteProperties(PropertyBag& bag) const;

    // The description stored with a member, shown in design views; empty for an unknown
    // member.
    static QString memberDescription(const QString& member);
    // Its look in design views: sound waves on a blue-to-red ground, 32 x 32.
    static QPixmap designPicture();

private:
    void changed(const QString& property);
    void UserControlResize();

    platform::SoundService& m_sound;
    QString m_waveFile;
    std::int16_t m_synch = 0;
    std::int16_t m_forcePlay = -1;
    std::int16_t m_loopWave = 0;
    std::int16_t m_enabled = -1;
    int m_left = 0;
    int m_top = 0;
    int m_width = kSizeTwips;
    int m_height = kSizeTwips;
};

} // namespace controls
