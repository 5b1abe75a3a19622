/*
 * Checks the wave player control against a fake sound channel that runs on a fake clock. It covers
 * the flag word that each mix of Synch, ForcePlay and LoopWave sends, and how two players sharing
 * one channel refuse, cut off or stop each other's sounds. It also covers what missing or empty
 * file names do, how the settings are saved to and read from a property bag, the fixed size and
 * the design picture. FakeSound records each request with its file, flags and result, so the tests
 * read exactly what a player asked for.
 */
#include "controls/property_bag.h"
#include "controls/vodav.h"
#include "platform/testing/fakes.h"
#include "tests/support/fixtures.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using controls::PropertyBag;
using controls::VOdav;
using platform::testing::FakeClock;
using platform::testing::FakeSound;

// Two wave players on one program's channel, and a folder with a long and a short sound.
class WavePlayers : public ::testing::Test {
protected:
    // Writes a 1000 ms and a 200 ms WAV file into the temporary folder; the timing tests advance
    // the fake clock against these lengths.
    WavePlayers()
    {
        testsupport::writeWav(file("long.wav"), 1000);
        testsupport::writeWav(file("short.wav"), 200);
    }
    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
    FakeClock clock;
    // Members are built in declaration order, so the clock exists before the sound channel that is
    // built from it, and the channel exists before both players.
    FakeSound sound{clock};
    VOdav setupPlayer{sound};
    VOdav boardPlayer{sound};
};

struct FlagCase {
    bool synch, forcePlay, loopWave;
    // The flags value that FakeSound must record for the one request PlayWave sends with these
    // three settings.
    unsigned word;
};

class FlagWords : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagWords, PlayWavePassesTheWordOfItsSettings)
{
    const FlagCase& c = GetParam();
    QTemporaryDir dir;
    testsupport::writeWav(dir.filePath("a.wav"), 50);
    FakeClock clock;
    FakeSound sound(clock);
    VOdav player(sound);
    player.setSynch(c.synch);
    player.setForcePlay(c.forcePlay);
    player.setLoopWave(c.loopWave);
    player.setWaveFile(dir.filePath("a.wav"));
    player.PlayWave();
    ASSERT_EQ(sound.requests.size(), 1u);
    EXPECT_EQ(sound.requests[0].flags, c.word);
}

// The words add up as follows: 2 in every case, 1 more when Synch is off, 8 when LoopWave is on
// and 16 when ForcePlay is off. For example, Synch off, ForcePlay off and LoopWave on give 2 + 1 +
// 8 + 16 = 27.
INSTANTIATE_TEST_SUITE_P(VOdav, FlagWords,
                         ::testing::Values(FlagCase{false, true, false, 3}, FlagCase{false, false, false, 19},
                                           FlagCase{false, true, true, 11}, FlagCase{false, false, true, 27},
                                           FlagCase{true, true, false, 2}, FlagCase{true, false, false, 18},
                                           FlagCase{true, true, true, 10}, FlagCase{true, false, true, 26}));

// The long sound lasts 1000 ms. At 500 ms it still plays and the short one is refused. At 1000 ms
// it has ended, and the same request is accepted.
TEST_F(WavePlayers, RefusedWhileASoundPlaysWithoutForcePlayAndAcceptedOnceItEnded)
{
    setupPlayer.setWaveFile(file("long.wav"));
    ASSERT_TRUE(setupPlayer.PlayWave());
    boardPlayer.setForcePlay(false);
    boardPlayer.setWaveFile(file("short.wav"));
    clock.advance(500);
    EXPECT_FALSE(boardPlayer.PlayWave());
    EXPECT_EQ(QFileInfo(sound.playing()).fileName(), QStringLiteral("long.wav"));
    clock.advance(500);
    EXPECT_TRUE(boardPlayer.PlayWave());
    EXPECT_EQ(QFileInfo(sound.playing()).fileName(), QStringLiteral("short.wav"));
}

TEST_F(WavePlayers, ForcePlayCutsOffAnotherPlayersSound)
{
    // boardPlayer keeps ForcePlay at its default, true, as the settings test below shows, so its
    // request replaces the long sound at once.
    setupPlayer.setWaveFile(file("long.wav"));
    setupPlayer.PlayWave();
    boardPlayer.setWaveFile(file("short.wav"));
    EXPECT_TRUE(boardPlayer.PlayWave());
    EXPECT_EQ(QFileInfo(sound.playing()).fileName(), QStringLiteral("short.wav"));
}

// The failed play still ends the long sound, and heard() lists only the name that actually played.
TEST_F(WavePlayers, MissingFileGivesFalseAndSilenceAndStopsTheSoundThatPlayed)
{
    setupPlayer.setWaveFile(file("long.wav"));
    setupPlayer.PlayWave();
    boardPlayer.setWaveFile(file("missing.wav"));
    EXPECT_FALSE(boardPlayer.PlayWave());
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(sound.heard(), QStringList{"long.wav"});
}

// boardPlayer was given no WaveFile, so PlayWave answers false before any request. The count stays
// at the setup player's single request, and the long sound plays on.
TEST_F(WavePlayers, EmptyWaveFileGivesFalseWithoutTouchingTheSound)
{
    setupPlayer.setWaveFile(file("long.wav"));
    setupPlayer.PlayWave();
    EXPECT_FALSE(boardPlayer.PlayWave());
    EXPECT_EQ(sound.requests.size(), 1u);
    EXPECT_TRUE(sound.isPlaying());
}

// Each StopWave sends its own request, even when nothing plays. With the first PlayWave that makes
// three requests, and the stop request carries an empty but non-null name with flags 3.
TEST_F(WavePlayers, StopWaveStopsTheSoundAnotherPlayerStartedAndAnswersTrue)
{
    setupPlayer.setWaveFile(file("long.wav"));
    setupPlayer.setLoopWave(true);
    setupPlayer.PlayWave();
    EXPECT_TRUE(boardPlayer.StopWave());
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_TRUE(boardPlayer.StopWave()); // nothing plays: no effect, still True
    ASSERT_EQ(sound.requests.size(), 3u);
    EXPECT_EQ(sound.requests[1].file, QStringLiteral(""));
    EXPECT_FALSE(sound.requests[1].file.isNull()); // an empty name, not a missing one
    EXPECT_EQ(sound.requests[1].flags, 3u);
}

// With Synch on, exactly the 200 ms of short.wav pass on the fake clock inside the call, and the
// channel is silent when it returns.
TEST_F(WavePlayers, SynchPlayWaveReturnsAfterTheSoundsEnd)
{
    setupPlayer.setSynch(true);
    setupPlayer.setWaveFile(file("short.wav"));
    const std::uint32_t before = clock.tickCount();
    EXPECT_TRUE(setupPlayer.PlayWave());
    EXPECT_EQ(clock.tickCount() - before, 200u);
    EXPECT_FALSE(sound.isPlaying());
}

// Reading an empty bag resets every setting that was changed before: no file, Synch and LoopWave
// off, ForcePlay and Enabled on, which give flag word 3.
TEST(VOdavSettings, DesignWithoutSettingsGivesTheDefaults)
{
    FakeClock clock;
    FakeSound sound(clock);
    VOdav player(sound);
    player.setWaveFile(QStringLiteral("/x.wav"));
    player.setForcePlay(false);
    player.setEnabled(false);
    player.ReadProperties(PropertyBag());
    EXPECT_EQ(player.WaveFile(), QString());
    EXPECT_FALSE(player.Synch());
    EXPECT_TRUE(player.ForcePlay());
    EXPECT_FALSE(player.LoopWave());
    EXPECT_TRUE(player.Enabled());
    EXPECT_EQ(player.flagWord(), 3u);
}

// Writes nothing for default settings. After four changes, the names come out in a fixed key
// order, not in the order the settings were made, and a true boolean is stored as -1.
TEST(VOdavSettings, SavesOnlyWhatDiffersFromTheDefaultsInKeyOrderAndReadsItBack)
{
    FakeClock clock;
    FakeSound sound(clock);
    VOdav player(sound);
    PropertyBag unchanged;
    player.WriteProperties(unchanged);
    EXPECT_TRUE(unchanged.isEmpty());

    player.setLoopWave(true);
    player.setForcePlay(false);
    player.setWaveFile(QStringLiteral("/game/_win1.wav"));
    player.setEnabled(false);
    PropertyBag bag;
    player.WriteProperties(bag);
    EXPECT_EQ(bag.names(), (QStringList{"Enabled", "WaveFile", "ForcePlay", "LoopWave"}));
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("LoopWave"), 0).toInt(), -1);

    VOdav loaded(sound);
    QStringList notices;
    loaded.onPropertyChanged = [&](const QString& name) { notices << name; };
    // ReadProperties must not raise onPropertyChanged; only the later setter calls do, each with
    // its property's name.
    loaded.ReadProperties(bag);
    EXPECT_TRUE(notices.isEmpty()); // loading is no change of the design
    EXPECT_EQ(loaded.WaveFile(), QStringLiteral("/game/_win1.wav"));
    EXPECT_FALSE(loaded.ForcePlay());
    EXPECT_TRUE(loaded.LoopWave());
    EXPECT_FALSE(loaded.Enabled());
    EXPECT_EQ(loaded.flagWord(), 27u);

    loaded.setSynch(true);
    loaded.setWaveFile(QString());
    EXPECT_EQ(notices, (QStringList{"Synch", "WaveFile"}));
}

// Left, Top, Width and Height read back in twips: resize(1000, 30) still leaves 480 by 480, while
// the place set by move stays 120, 1200.
TEST(VOdavSize, AnyResizeLeavesItFourHundredEightyTwipsSquare)
{
    FakeClock clock;
    FakeSound sound(clock);
    VOdav player(sound);
    player.move(120, 1200);
    player.resize(1000, 30);
    EXPECT_EQ(player.Width(), 480);
    EXPECT_EQ(player.Height(), 480);
    EXPECT_EQ(player.Left(), 120);
    EXPECT_EQ(player.Top(), 1200);
}

// Its look in design views: green waves going out left and right from a green dot, on a
// ground that runs from blue at the left to red at the right.
TEST(VOdavSize, DesignPictureShowsGreenWavesOnABlueToRedGround)
{
    // designPicture is static and needs no player. dominant names a pixel by its strongest channel
    // and answers '?' when the top channels tie.
    const QImage picture = VOdav::designPicture().toImage();
    ASSERT_EQ(picture.size(), QSize(32, 32));
    const auto dominant = [&](int x, int y) {
        const QColor c = picture.pixelColor(x, y);
        if (c.blue() > c.red() && c.blue() > c.green())
            return 'b';
        if (c.red() > c.blue() && c.red() > c.green())
            return 'r';
        return c.green() > c.red() && c.green() > c.blue() ? 'g' : '?';
    };
    EXPECT_EQ(dominant(1, 2), 'b');
    EXPECT_EQ(dominant(30, 2), 'r');
    EXPECT_EQ(dominant(16, 16), 'g') << "the dot";
    EXPECT_EQ(dominant(9, 16), 'g') << "a wave to the left";
    EXPECT_EQ(dominant(23, 16), 'g') << "a wave to the right";
}

} // namespace
