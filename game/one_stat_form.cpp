#include "game/one_stat_form.h"

#include "game/game.h"

namespace game {

OneStatForm::OneStatForm(Game& game) : platform::Form(game.registry()), m_game(game) {}

void OneStatForm::createControls(platform::FormWindow& window)
{
    window.setWindowTitle(QStringLiteral("Belltrove!"));
}

} // namespace game
