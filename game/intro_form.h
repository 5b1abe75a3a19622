#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "platform/forms.h"
#include "platform/textfile.h"

class QLineEdit;

namespace controls {
class VOdav;
}

namespace platform {
class Button;
class ChoiceList;
class Label;
} // namespace platform

namespace game {

class Game;

// A chimlet.cfg item longer than this cannot be read: the reading fails.
constexpr qsizetype kMaxPrefItemLength = 32767;

// A value of chimlet.cfg or a caption counts as a number when it is an optional sign,
// digits, and optionally a point and more digits: nothing else, whatever the locale.
bool isNumeric(const QString& text);
// A numeric text rounded to the nearest whole number, a half going to the even neighbour;
// nothing when the text is not numeric or the result lies outside the 16-bit range.
std::optional<std::int16_t> wholeNumber16(const QString& text);
// A saved time limit brought into the form M:SS that the time buttons keep.
QString normalisedTimeLimit(const QString& value);

// The setup screen: the first window of the game and the one every Play Again comes back
// to. Its controls hold the settings of the next game; Begin Game hands them over to the
// board through the shared game variables.
class IntroForm : public platform::Form {
public:
    explicit IntroForm(Game& game);
    ~IntroForm() override;

    // Applies chimlet.cfg to the screen, or ends the program when it cannot be read.
    void LoadPreferences();
    // Builds the category table and list from chimlet.ini, or ends the program.
    void LoadCategories();
    // Writes chimlet.cfg back: the items read, with the screen's values for the ten keys.
    // False when the file could not be written; the old file is then left as it was.
    bool SavePreferences();

    // Handlers, by the design's names.
    void chooseCategoryClick();
    void chooseCategoryDropDown();
    void chooseGameTypeClick();
    void chooseGameTypeDropDown();
    void mnuExitClick();
    void mnuRunClick();
    void mnuEditINIClick();
    void mnuHowToClick();
    void mnuHelpAboutClick();
    void cmdAutoShuffleClick();
    void cmdMinusClick();
    void cmdPlusClick();
    void cmdTimedGameClick();
    void cmdTimePlusClick();
    void cmdTimeMinusClick();
    void cmdBeginGameClick();

    // Form-level fields: they keep their values from one opening to the next.
    std::array<QString, 31> PrefLines;
    std::int16_t PrefLineCount = 0;
    std::int16_t SavedCategory = 0;
    std::int16_t StartAllowed = 0;

    // Controls while the window is loaded (null otherwise).
    platform::Label* Label1 = nullptr;
    platform::ChoiceList* Choose_Category = nullptr;
    platform::Label* Label3 = nullptr;
    platform::ChoiceList* Choose_Game_Type = nullptr;
    platform::Button* cmdTimedGame = nullptr;
    platform::Button* cmdTimeMinus = nullptr;
    platform::Label* labTimeGame = nullptr;
    platform::Button* cmdTimePlus = nullptr;
    platform::Label* labPlayers = nullptr;
    platform::Button* cmdMinus = nullptr;
    platform::Label* labCounter = nullptr;
    platform::Button* cmdPlus = nullptr;
    platform::Button* cmdAutoShuffle = nullptr;
    platform::Label* labAutoShuffle = nullptr;
    std::array<platform::Label*, 5> labPlayer{};
    std::array<QLineEdit*, 5> Player{};
    platform::Button* cmdBeginGame = nullptr;
    std::unique_ptr<controls::VOdav> DedozWave1;

protected:
    void createControls(platform::FormWindow& window) override;
    void destroyControls() override;
    void formLoad() override;

private:
    void CheckSoundFiles();
    void playSound(const QString& fileName);
    void showRow(int n, bool shown);
    // The timed mode switched on as the switch does it, with or without its sound.
    void timedModeOn(bool withSound);
    void timedModeOff();
    void stepTimeLimit(bool up);
    void stepPlayerCount(bool up);
    // Applies one chimlet.cfg item; false on an error that ends the program.
    bool applyPreference(const QString& item);
    bool ended() const;

    Game& m_game;
    platform::TextEncoding m_prefEncoding = platform::TextEncoding::Utf8;
};

} // namespace game
