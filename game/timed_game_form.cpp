#include "game/timed_game_form.h"

#include "game/game.h"

namespace game {

TimedGameForm::TimedGameForm(Game& game) : platform::Form(game.registry()), m_game(game) {}

void TimedGameForm::createControls(platform::FormWindow& window)
{
    window.setWindowTitle(QStringLiteral("Belltrove!"));
}

} // namespace game
