#pragma once

#include <QString>

#include "game/game.h"
#include "game/help_about.h"
#include "game/sub_main.h"

// The shared variables of a one-player game of one category "Bells" with the prefix BEL, as
// Begin Game would leave them; the About window stays open so that the program lives on
// between boards.
inline void prepareOnePlayerGame(game::Game& game, int pairCount)
{
    game::SubMain& vars = game.subMain();
    vars.CategoryName[1] = QStringLiteral("Bells");
    vars.CategoryPrefix[1] = QStringLiteral("BEL");
    vars.CategoryCount = 1;
    vars.SelectedCategory = 1;
    vars.PairCount = static_cast<std::int16_t>(pairCount);
    vars.CardCount = static_cast<std::int16_t>(2 * pairCount);
    vars.PlayerCount = 1;
    vars.PlayerName[1] = QStringLiteral("Ann");
    game.helpAbout().show();
}
