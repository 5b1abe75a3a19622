/*
 * Turns the wave player's settings into requests to the platform sound service: flags kept as -1
 * or 0 build a flag word for each play request, setters report each change through
 * onPropertyChanged, and a property bag carries the settings in and out of a stored design.
 */
#include "controls/vodav.h"

#include "controls/property_bag.h"
#include "platform/sound.h"

#include <QVariant>

#include <cstdint>
#include <utility>

namespace controls {

namespace {

// The design's stored form; readFlag turns any nonzero stored value, such as 1, into -1.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;

std::int16_t flag(bool value)
{
    return value ? kTrue : kFalse;
}

std::int16_t readFlag(const PropertyBag& bag, const char* name, std::int16_t defaultValue)
{
    return bag.ReadProperty(QString::fromLatin1(name), defaultValue).toInt() != 0 ? kTrue : kFalse;
}

} // namespace

VOdav::VOdav(platform::SoundService& sound) : m_sound(sound) {}

unsigned VOdav::flagWord() const
{
    // NODEFAULT is always set, so with the defaults the word is ASYNC | NODEFAULT; ForcePlay false
    // adds NOSTOP, so a request while a sound plays is refused instead of cutting it off.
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
    // An empty name (not a missing one) with ASYNC | NODEFAULT only stops the sound.
    return m_sound.sndPlaySoundA(QStringLiteral(""), platform::SND_ASYNC | platform::SND_NODEFAULT) == 0;
}

bool VOdav::PlayWave()
{
    // An empty WaveFile never reaches the platform, where an empty name stops the sound that
    // plays.
    if (m_waveFile.isEmpty())
        return false;
    return m_sound.sndPlaySoundA(m_waveFile, flagWord()) != 0;
}

void VOdav::setWaveFile(const QString& vData)
{
    m_waveFile = vData;
    changed(QStringLiteral("WaveFile"));
}

void VOdav::setSynch(bool vData)
{
    m_synch = flag(vData);
    changed(QStringLiteral("Synch"));
}

void VOdav::setForcePlay(bool vData)
{
    m_forcePlay = flag(vData);
    changed(QStringLiteral("ForcePlay"));
}

void VOdav::setLoopWave(bool vData)
{
    m_loopWave = flag(vData);
    changed(QStringLiteral("LoopWave"));
}

void VOdav::changed(const QString& property)
{
    if (onPropertyChanged)
        onPropertyChanged(property);
}

void VOdav::move(int leftTwips, int topTwips)
{
    m_left = leftTwips;
    m_top = topTwips;
}

void VOdav::resize(int widthTwips, int heightTwips)
{
    m_width = widthTwips;
    m_height = heightTwips;
    // The requested size is stored only for a moment: UserControlResize overwrites both fields at
    // once.
    UserControlResize();
}

void VOdav::UserControlResize()
{
    m_width = kSizeTwips;
    m_height = kSizeTwips;
}

void VOdav::InitProperties()
{
    // Fields are set directly, so no change notice is sent, and Enabled and the place are left as
    // they are.
    m_waveFile.clear();
    m_forcePlay = kTrue;
    m_synch = kFalse;
    m_loopWave = kFalse;
}

void VOdav::ReadProperties(const PropertyBag& bag)
{
    m_enabled = readFlag(bag, "Enabled", kTrue);
    m_waveFile = bag.ReadProperty(QStringLiteral("WaveFile"), QString()).toString();
    m_synch = readFlag(bag, "Synch", kFalse);
    m_forcePlay = readFlag(bag, "ForcePlay", kTrue);
    m_loopWave = readFlag(bag, "LoopWave", kFalse);
}

void VOdav::WriteProperties(PropertyBag& bag) const
{
    // Each default matches the one ReadProperties uses, so a write then a read gives the same
    // settings, and a control holding only defaults writes nothing.
    bag.WriteProperty(QStringLiteral("Enabled"), m_enabled, kTrue);
    bag.WriteProperty(QStringLiteral("WaveFile"), m_waveFile, QString());
    bag.WriteProperty(QStringLiteral("Synch"), m_synch, kFalse);
    bag.WriteProperty(QStringLiteral("ForcePlay"), m_forcePlay, kTrue);
    bag.WriteProperty(QStringLiteral("LoopWave"), m_loopWave, kFalse);
}

QString VOdav::memberDescription(const QString& member)
{
    static const std::pair<const char*, const char*> descriptions[] = {
        {"StopWave", "Stops the currently playing wave file. Returns TRUE if successful."},
        {"PlayWave", "Plays the wave file specified in the 'WaveFile' property. Returns TRUE if successful."},
        {"WaveFile", "Returns/sets the filename of the wave file to play."},
        {"Synch", "Returns/sets whether the control will wait for a wave file to finish playing "
                  "before returning control to the program."},
        {"ForcePlay", "Returns/sets whether a wave file currently playing is interrupted in order to "
                      "play a new wave file."},
        {"LoopWave", "Returns/sets whether the wave file is played in a loop."},
    };
    // Names match exactly, case included; an unknown name falls through to an empty string.
    for (const auto& [name, description] : descriptions)
        if (member == QLatin1String(name))
            return QString::fromLatin1(description);
    return {};
}

QPixmap VOdav::designPicture()
{
    // Loaded from the Qt resource system; a missing resource gives a null pixmap.
    return QPixmap(QStringLiteral(":/pictures/vodav.png"));
}

} // namespace controls
