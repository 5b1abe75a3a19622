#include "game/help_about.h"

#include "game/game.h"

namespace game {

HelpAbout::HelpAbout(Game& game) : platform::Form(game.registry()), m_game(game) {}

void HelpAbout::createControls(platform::FormWindow& window)
{
    window.setWindowTitle(QStringLiteral("Belltrove!"));
}

} // namespace game
