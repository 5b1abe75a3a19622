/*
 * Shows the outcome of a timed one-player game and animates the Sound Machine. createControls lays
 * out the labels, loads an eight-frame image list and creates a timer that is not yet started.
 * formLoad fills the labels from SubMain and shows the ratio only for a board cleared without the
 * intermittent shuffle. It then starts the timer and picks won or lost from whether the score
 * equals PairCount. Each tick advances SmokeFrame within that outcome's half of the list and draws
 * the frame.
 */
#include "game/timed_game_form.h"

#include "game/game.h"
#include "platform/widgets.h"
#include "game/sub_main.h"
#include "platform/clock.h"

#include <QPixmap>

namespace game {

TimedGameForm::TimedGameForm(Game& game) : ResultForm(game) {}

TimedGameForm::~TimedGameForm() = default;

void TimedGameForm::createControls(platform::FormWindow& window)
{
    createCommon(window, 5955, 2760);
    QWidget* client = window.client();

    Label1 = addLabel(client, QStringLiteral("Label1"), QStringLiteral("Timed Hearing Statistics:"),
                      240, 240, 3255, 375, true);
    Label3 = addLabel(client, QStringLiteral("Label3"), QStringLiteral("Player:"), 240, 720, 975,
                      375, false);
    labPlayerOne = addLabel(client, QStringLiteral("labPlayerOne"), QString(), 1800, 720, 3975, 375,
                            false);
    Label2 = addLabel(client, QStringLiteral("Label2"), QStringLiteral("Time Limit:"), 240, 1200,
                      1455, 375, false);
    labTimeLimit = addLabel(client, QStringLiteral("labTimeLimit"), QStringLiteral("00"), 2040,
                            1200, 975, 375, false);
    Label4 = addLabel(client, QStringLiteral("Label4"), QStringLiteral("Matches:"), 240, 1680, 1215,
                      375, false);
    labScoreOne = addLabel(client, QStringLiteral("labScoreOne"), QStringLiteral("00"), 2040, 1680,
                           375, 375, false);
    Label6 = addLabel(client, QStringLiteral("Label6"), QStringLiteral("of"), 2520, 1680, 375, 375,
                      false);
    labTotal = addLabel(client, QStringLiteral("labTotal"), QStringLiteral("00"), 3000, 1680, 375,
                        375, false);
    Label5 = addLabel(client, QStringLiteral("Label5"), QStringLiteral("Ratio:"), 240, 2160, 1455,
                      375, false);
    labRatioOne = addLabel(client, QStringLiteral("labRatioOne"), QStringLiteral("00"), 2040, 2160,
                           1575, 375, false);
    SmokeImage = new platform::Picture(client);
    SmokeImage->setObjectName(QStringLiteral("SmokeImage"));
    platform::placeTwips(SmokeImage, 4080, 1560, 1695, 2775);
    labCongrats = addLabel(client, QStringLiteral("labCongrats"), QString(), 120, 4440, 5655, 855,
                           true, true);
    labCongrats->setWordWrap(true);
    cmdRestart = addButtons(client, QStringLiteral("cmdRestart"), 1920, 3960);
    cmdRestart->onClick = [this] { cmdRestartClick(); };

    Imagelist1 = platform::ImageList();
    // Frames 1 to 4 make the won animation and frames 5 to 8 the lost one; each tick picks one by
    // SmokeFrame.
    for (int frame = 1; frame <= 8; ++frame)
        Imagelist1.add(platform::loadPicture(QStringLiteral(":/pictures/machine_%1.png").arg(frame)));

    // Stored stopped: Form Load starts it once the outcome is known.
    SmokeTimer = m_game.services().clock.createTimer();
    SmokeTimer->setInterval(1);
    SmokeTimer->setOnTick([this] { smokeTimerTick(); });
}

void TimedGameForm::destroyControls()
{
    ResultForm::destroyControls();
    // The timer's tick draws into SmokeImage, so dropping the timer here ties it to the window's
    // life; createControls makes a new one.
    SmokeTimer.reset();
    Imagelist1 = platform::ImageList();
    Label1 = Label3 = labPlayerOne = Label2 = labTimeLimit = Label4 = labScoreOne = nullptr;
    Label6 = labTotal = Label5 = labRatioOne = labCongrats = nullptr;
    SmokeImage = nullptr;
    cmdRestart = nullptr;
}

void TimedGameForm::formLoad()
{
    const SubMain& s = m_game.subMain();
    labPlayerOne->setText(s.PlayerName[1]);
    labScoreOne->setText(QString::number(s.Score[1]));
    // With the score, this reads as "Matches: score of PairCount". For example, 9 of 12 pairs
    // found.
    labTotal->setText(QString::number(s.PairCount));
    labTimeLimit->setText(s.TimeLimitText);

    // Only a board cleared without the shuffle leaves counts that say how well the player
    // listened.
    if (s.Score[1] != s.PairCount || s.IntermittentShuffle) {
        Label5->hide();
        labRatioOne->hide();
    } else {
        // Each match is a pair of cards, so the ratio is given the number of cards matched. For
        // example, 12 pairs gives 24.
        labRatioOne->setText(memoryRatioText(2 * int(s.Score[1]), s));
    }

    // The first tick comes after this handler has returned, so the outcome below is in
    // place for it.
    SmokeTimer->start();

    // The game counts as won only when every pair was matched, so for a score of 11 out of 12
    // pairs the lost text and frames are used.
    if (s.Score[1] == s.PairCount) {
        TimedOutcome = 100;
        labCongrats->setText(
            QStringLiteral("Congratulations.  You beat the clock and destroyed the Sound Machine!"));
        // The tick adds one before drawing, so starting one below the range makes the first frame
        // shown 1, and 5 after a loss.
        SmokeFrame = 0;
    } else {
        TimedOutcome = 0;
        labCongrats->setText(
            QStringLiteral("Oh, looks like the clock got ya!  The Sound Machine has defeated you!"));
        SmokeFrame = 4;
    }
}

void TimedGameForm::cmdRestartClick()
{
    playAgain();
}

void TimedGameForm::smokeTimerTick()
{
    // On a win, frame 4 becomes 5, which wraps to 1, so the frames cycle 1 to 4. On a loss, frame
    // 8 becomes 9, which wraps to 5.
    SmokeFrame += 1;
    if (TimedOutcome == 100) {
        if (SmokeFrame > 4)
            SmokeFrame = 1;
    } else if (SmokeFrame > 8) {
        SmokeFrame = 5;
    }
    // createControls sets no picture, so SmokeImage stays blank until the first tick.
    SmokeImage->setPicture(Imagelist1.picture(SmokeFrame));
}

} // namespace game
