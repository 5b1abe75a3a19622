#pragma once

#include "game/game.h"
#include "game/help_about.h"
#include "game/one_stat_form.h"
#include "game/stats_form.h"
#include "game/timed_game_form.h"
#include "platform/sound.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"
#include "tests/support/fixtures.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>

namespace resultstests {

// A game folder the setup screen can load (preferences, one category and its sounds), with
// long interface sounds, and a game whose board has just ended.
class ResultScreenTest : public ::testing::Test {
protected:
    ResultScreenTest()
    {
        folder.addInterfaceSounds(3000);
        folder.addSounds(QStringLiteral("bel"), 21);
        folder.writeCfg(QStringLiteral("\"catgy=1\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n"
                                       "\"timed=off\"\r\n\"gtime=1:00\"\r\n\"plyrs=1\"\r\n"
                                       "\"plyr1=Ann\"\r\n"));
        folder.writeIni(QStringLiteral("\"category=Bells.bel\"\r\n"));
        testsupport::writeText(folder.file(QStringLiteral("chimlet.txt")), QStringLiteral("rules"));
    }

    // The sound the board leaves playing as it hands over to the result screen.
    void startClosingSound(const QString& name = QStringLiteral("_win1.wav"))
    {
        fake.sound.sndPlaySoundA(folder.file(name), platform::SND_ASYNC | platform::SND_NODEFAULT);
        ASSERT_TRUE(fake.sound.isPlaying());
    }

    // An open About window keeps the program running while a test closes a result screen
    // and opens one again, as a player's would.
    void keepProgramRunning() { game.helpAbout().show(); }

    // A one-player game of `pairs` pairs in which `found` were found.
    void onePlayerGame(int pairs, int found, bool shuffle = false)
    {
        game::SubMain& s = game.subMain();
        s.PlayerCount = 1;
        s.PlayerName[1] = QStringLiteral("Ann");
        s.PairCount = static_cast<std::int16_t>(pairs);
        s.CardCount = static_cast<std::int16_t>(2 * pairs);
        s.Score[1] = static_cast<std::int16_t>(found);
        s.IntermittentShuffle = shuffle ? game::kTrue : game::kFalse;
        s.TimeLimitText = QStringLiteral("1:30");
        for (int p = 1; p <= s.CardCount; ++p)
            s.CardTurnCount[p] = 1;
    }

    // Spreads `sum` over the card places, each at least 1 and within 16 bits.
    void setTurnCountSum(std::int64_t sum)
    {
        game::SubMain& s = game.subMain();
        std::int64_t rest = sum - s.CardCount;
        for (int p = 1; p <= s.CardCount; ++p) {
            const std::int64_t extra = std::min<std::int64_t>(rest, 32766);
            s.CardTurnCount[p] = static_cast<std::int16_t>(1 + extra);
            rest -= extra;
        }
        ASSERT_EQ(rest, 0) << "sum too large for the board";
    }

    testsupport::GameFolder folder;
    platform::testing::FakePlatform fake{folder.path()};
    game::Game game{fake.services};
};

inline bool shown(const QWidget* widget)
{
    return widget && !widget->isHidden();
}

// The next `ticks` frames of an animated result screen, one per timer tick.
template <typename Form>
std::vector<int> nextFrames(platform::testing::FakeClock& clock, Form& form, int ticks)
{
    std::vector<int> frames;
    for (int i = 0; i < ticks; ++i) {
        clock.advance(10);
        frames.push_back(form.smokeFrame());
        // Once the generated pictures exist, the frame shown is that machine picture.
        const QImage expected =
            QPixmap(QStringLiteral(":/pictures/machine_%1.png").arg(form.smokeFrame())).toImage();
        EXPECT_EQ(form.SmokeImage->picture().toImage(), expected) << "frame " << form.smokeFrame();
    }
    return frames;
}

} // namespace resultstests
