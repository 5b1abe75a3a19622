#include "game/game_form_large.h"

#include "game/game.h"

namespace game {

GameFormLarge::GameFormLarge(Game& game) : platform::Form(game.registry()), m_game(game) {}

void GameFormLarge::createControls(platform::FormWindow& window)
{
    window.setWindowTitle(QStringLiteral("Belltrove!"));
}

} // namespace game
