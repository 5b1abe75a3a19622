#pragma once

#include "game/sound_files.h"
#include "platform/forms.h"
#include "platform/widgets.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace controls {
class VOdav;
}
namespace platform {
class Timer;
}

namespace game {

class Game;

// The board: one game of 20, 30 or 42 cards, from the deal to the last pair or the
// time-out. The window is built afresh from its stored design at every opening; the
// fields below outlive it and carry over from game to game as the design says.
class GameFormLarge : public platform::Form {
public:
    explicit GameFormLarge(Game& game);
    ~GameFormLarge() override;

    // Fields of the board, named as the design names them. Other windows never read them;
    // they are public so that tests can follow a game as a player would.
    std::int16_t FirstCard = 0;
    std::int16_t SecondCard = 0;
    std::int16_t SoundFunction = 0;
    std::int16_t IntroTimerFunction = 0;
    std::array<QString, 43> CardSound;
    std::int16_t PairsFound = 0;
    std::int16_t ReshuffleCount = 0;
    std::array<QString, 43> ShuffleHold;
    std::int16_t ShuffleHoldCount = 0;
    bool TurnPassPending = false;
    bool StopSoundOnClose = true;
    std::int16_t FlashFrame = 0;
    std::int16_t SecondSoundCard = 0;

    // The controls while the window is open (null otherwise).
    std::array<platform::Picture*, 43> card{};
    platform::Label* Label1 = nullptr;
    platform::Label* Label2 = nullptr;
    platform::Label* Label3 = nullptr;
    platform::Label* Label4 = nullptr;
    platform::Label* labLowTime = nullptr;
    platform::Label* labTimeDisplay = nullptr;
    platform::Label* labReShuffle = nullptr;
    platform::Picture* imgStop = nullptr;
    std::unique_ptr<platform::Timer> Timer1;
    std::unique_ptr<platform::Timer> SoundTimer;
    std::unique_ptr<platform::Timer> FlashTimer;
    std::unique_ptr<platform::Timer> ShuffleTimer;
    std::unique_ptr<platform::Timer> TimeDisplay;
    std::unique_ptr<controls::VOdav> DedozWave1;

    // The CoverList picture (1 to 7) that place `index` shows now; 0 for none.
    int coverShown(int index) const;

    // Handlers, named as the design names them.
    void cardClick(int index);
    void formKeyPress(int keyAscii);
    void imgStopClick();
    void timer1Tick();
    void soundTimerTick();
    void flashTimerTick();
    void shuffleTimerTick();
    void timeDisplayTick();
    void mnuExitClick();
    void mnuHowToClick();
    void mnuAboutClick();

    void PassTurn();
    void EnableCards();
    void DisableCards();

protected:
    void createControls(platform::FormWindow& window) override;
    void destroyControls() override;
    void formLoad() override;
    void formUnload() override;

private:
    QStringList ListSoundFiles();
    bool PairSounds(const QStringList& soundFiles);
    void layOut();
    void deal();
    void startPlay();
    void showCover(int index, int picture);
    void playAndWait(const QString& soundName, std::int16_t nextStep);
    void handBack();
    void judgePair();
    void takePairOff();
    void turnPassed();
    void StartReshuffle();
    void dealBack();
    void reshuffleDone();
    void FinishGame();
    void timeOut();
    QString cardPath(int index) const;

    Game& m_game;
    std::array<int, 43> m_coverShown{};
    SoundSource m_listedSource; // what the last listing searched, for its refusal
    bool m_droppedZero = false; // the last listing took the "0" off the chosen entry
    platform::ImageList m_coverList;
    platform::ImageList m_imageList1;
    // Counts the openings, so that an answer to the exit question given after its board
    // has closed never closes a later one.
    unsigned m_opening = 0;
};

} // namespace game
