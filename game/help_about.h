#pragma once

#include "platform/forms.h"

namespace platform {
class Button;
class Label;
} // namespace platform

namespace game {

class Game;

// The About window: the game's title and version, a picture, three lines and a Back button.
// Any game window opens it; it holds no state and may outlive every other window.
class HelpAbout : public platform::Form {
public:
    explicit HelpAbout(Game& game);

    void Command1Click();
    void mnuExitClick();
    void mnuHowToClick();
    void mnuEditINIClick();

    // Controls while the window is loaded (null otherwise).
    platform::Label* Label5 = nullptr;
    platform::Label* Label3 = nullptr;
    platform::Label* Label4 = nullptr;
    platform::Button* Command1 = nullptr;

protected:
    void createControls(platform::FormWindow& window) override;
    void destroyControls() override;

private:
    Game& m_game;
};

} // namespace game
