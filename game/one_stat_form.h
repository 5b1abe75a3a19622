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

// The result screen of an untimed one-player game: matches, the memory ratio and a smoking
// Sound Machine.
class OneStatForm : public ResultForm {
public:
    explicit OneStatForm(Game& game);
    ~OneStatForm() override;

    // The animation frame shown last, 1 to 4 (0 before the first tick of the run).
    std::int16_t smokeFrame() const { return SmokeFrame; }

    platform::Label* Label1 = nullptr;
    platform::Label* Label3 = nullptr;
    platform::Label* labPlayerOne = nullptr;
    platform::Label* Label4 = nullptr;
    platform::Label* labScoreOne = nullptr;
    platform::Label* Label5 = nullptr;
    platform::Label* labRatioOne = nullptr;
    platform::Picture* SmokeImage = nullptr;
    platform::Label* Label6 = nullptr;
    platform::Label* Label7 = nullptr;
    platform::Button* cmdRestart = nullptr;
    platform::Label* labPlayer0 = nullptr;
    platform::Label* labScore0 = nullptr;
    platform::ImageList ImageList1;
    std::unique_ptr<platform::Timer> SmokeTimer;

protected:
    void createControls(platform::FormWindow& window) override;
    void destroyControls() override;
    void formLoad() override;

private:
    void cmdRestartClick();
    void smokeTimerTick();

    // Kept while the window is closed: a later opening goes on from the last frame.
    std::int16_t SmokeFrame = 0;
};

} // namespace game
