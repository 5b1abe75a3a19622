#pragma once

#include "platform/forms.h"

namespace game {

class Game;

// Placeholder until the window is built.
class HelpAbout : public platform::Form {
public:
    explicit HelpAbout(Game& game);

protected:
    void createControls(platform::FormWindow& window) override;
    void destroyControls() override {}

private:
    Game& m_game;
};

} // namespace game
