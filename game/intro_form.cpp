#include "game/intro_form.h"

#include "game/game.h"

namespace game {

IntroForm::IntroForm(Game& game) : platform::Form(game.registry()), m_game(game) {}

void IntroForm::createControls(platform::FormWindow& window)
{
    window.setWindowTitle(QStringLiteral("Belltrove!"));
}

} // namespace game
