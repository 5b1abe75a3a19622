#pragma once

#include "platform/forms.h"

namespace game {

class Game;

// Placeholder until the window is built.
class TimedGameForm : public platform::Form {
public:
    explicit TimedGameForm(Game& game);

protected:
    void createControls(platform::FormWindow& window) override;
    void destroyControls() override {}

private:
    Game& m_game;
};

} // namespace game
