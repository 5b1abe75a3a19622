#pragma once

#include <cstdint>
#include <memory>

#include "game/result_form.h"
#include "platform/widgets.h"

namespace platform {
class Picture;
class Timer;
} // namespace platform

namespace game {

// The result screen of a timed one-player game, won or lost: the Sound Machine smokes after a
// won game and lights up after a lost one.
class TimedGameForm : public ResultForm {
public:
    explicit TimedGameForm(Game& game);
    ~TimedGameForm() override;

    // The animation frame shown last: 1 to 4 after a won game, 5 to 8 after a lost one.
    std::int16_t smokeFrame() const { return SmokeFrame; }

    platform::Label* Label1 = nullptr;
    platform::Label* Label3 = nullptr;
    platform::Label* labPlayerOne = nullptr;
    platform::Label* Label2 = nullptr;
    platform::Label* labTimeLimit = nullptr;
    platform::Label* Label4 = nullptr;
    platform::Label* labScoreOne = nullptr;
    platform::Label* Label6 = nullptr;
    platform::Label* labTotal = nullptr;
    platform::Label* Label5 = nullptr;
    platform::Label* labRatioOne = nullptr;
    platform::Picture* SmokeImage = nullptr;
    platform::Label* labCongrats = nullptr;
    platform::Button* cmdRestart = nullptr;
    platform::ImageList Imagelist1;
    std::unique_ptr<platform::Timer> SmokeTimer;

protected:
    void createControls(platform::FormWindow& window) override;
    void destroyControls() override;
    void formLoad() override;

private:
    void cmdRestartClick();
    void smokeTimerTick();

    std::int16_t SmokeFrame = 0;
    // 100 for a won game, 0 for a lost one: which half of the image list the animation runs.
    std::int16_t TimedOutcome = 0;
};

} // namespace game
