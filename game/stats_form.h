#pragma once

#include <array>

#include "game/result_form.h"

namespace platform {
class Picture;
}

namespace game {

// The result screen of a game of two to four players: the players ranked by their matches.
class StatsForm : public ResultForm {
public:
    explicit StatsForm(Game& game);

    platform::Label* Label1 = nullptr;
    platform::Label* Label2 = nullptr;
    platform::Label* Label3 = nullptr;
    platform::Label* Label4 = nullptr;
    platform::Label* Label5 = nullptr;
    // Rows 1 to 4; element 0 is a hidden spare.
    std::array<platform::Label*, 5> labPlayer{};
    std::array<platform::Label*, 5> labScore{};
    platform::Picture* Image1 = nullptr;
    platform::Button* Command1 = nullptr;

protected:
    void createControls(platform::FormWindow& window) override;
    void destroyControls() override;
    void formLoad() override;

private:
    void command1Click();
};

} // namespace game
