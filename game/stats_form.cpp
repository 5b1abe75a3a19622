#include "game/stats_form.h"

#include "game/game.h"

namespace game {

StatsForm::StatsForm(Game& game) : platform::Form(game.registry()), m_game(game) {}

void StatsForm::createControls(platform::FormWindow& window)
{
    window.setWindowTitle(QStringLiteral("Belltrove!"));
}

} // namespace game
