/*
 * Builds and runs the result window of an untimed one-player game. createControls lays out its
 * labels, picture and buttons through the ResultForm helpers, loads four animation frames and
 * starts a timer that cycles them. formLoad then fills the name, match count and ratio from
 * SubMain. destroyControls drops the timer and frames and clears the pointers, but SmokeFrame
 * survives, so a later opening goes on from the last frame. Restart goes through
 * ResultForm::playAgain like the menu's Play Again.
 */
#include "game/one_stat_form.h"

#include "game/game.h"
#include "platform/widgets.h"
#include "game/sub_main.h"
#include "platform/clock.h"

#include <QPixmap>

namespace game {

OneStatForm::OneStatForm(Game& game) : ResultForm(game) {}

OneStatForm::~OneStatForm() = default;

void OneStatForm::createControls(platform::FormWindow& window)
{
    // This screen's client is 5925 twips wide, and its wave player sits at top 3240; the height is
    // fixed by createCommon.
    createCommon(window, 5925, 3240);
    QWidget* client = window.client();

    Label1 = addLabel(client, QStringLiteral("Label1"), QStringLiteral("Hearing Statistics:"), 360,
                      240, 2895, 375, true);
    Label3 = addLabel(client, QStringLiteral("Label3"), QStringLiteral("Player:"), 120, 840, 975,
                      375, true);
    labPlayerOne = addLabel(client, QStringLiteral("labPlayerOne"), QString(), 1200, 840, 4575, 375,
                            false);
    Label4 = addLabel(client, QStringLiteral("Label4"), QStringLiteral("Matches:"), 240, 1440, 1215,
                      375, false);
    labScoreOne = addLabel(client, QStringLiteral("labScoreOne"), QStringLiteral("00"), 1680, 1440,
                           375, 375, false);
    Label5 = addLabel(client, QStringLiteral("Label5"), QStringLiteral("Ratio:"), 240, 1800, 1215,
                      375, false);
    labRatioOne = addLabel(client, QStringLiteral("labRatioOne"), QStringLiteral("00"), 1680, 1800,
                           2175, 375, false);
    SmokeImage = new platform::Picture(client);
    SmokeImage->setObjectName(QStringLiteral("SmokeImage"));
    platform::placeTwips(SmokeImage, 4080, 1560, 1695, 2775);
    Label6 = addLabel(client, QStringLiteral("Label6"), QStringLiteral("Congratulations!"), 1800,
                      4560, 2295, 375, true, true);
    Label7 = addLabel(client, QStringLiteral("Label7"),
                      QStringLiteral("You have defeated the Sound Machine!"), 120, 4920, 5655, 375,
                      true, true);
    // The player spare sits at left 3960; the score spare's place is fixed inside addSpares.
    addSpares(client, 3960, labPlayer0, labScore0);
    // Play Again is named cmdRestart here and sits at left 1920, with Exit at 4080.
    cmdRestart = addButtons(client, QStringLiteral("cmdRestart"), 1920, 4080);
    cmdRestart->onClick = [this] { cmdRestartClick(); };
    // Enter presses Restart and Escape presses Exit.
    window.setDefaultButton(cmdRestart);
    window.setCancelButton(cmdExit);

    ImageList1 = platform::ImageList();
    // Frames are added in order 1 to 4, the values smokeTimerTick cycles SmokeFrame through.
    for (int frame = 1; frame <= 4; ++frame)
        ImageList1.add(platform::loadPicture(QStringLiteral(":/pictures/machine_%1.png").arg(frame)));

    // Stored running: it ticks from the window's load on.
    SmokeTimer = m_game.services().clock.createTimer();
    SmokeTimer->setInterval(1);
    SmokeTimer->setOnTick([this] { smokeTimerTick(); });
    SmokeTimer->start();
}

void OneStatForm::destroyControls()
{
    ResultForm::destroyControls();
    // The timer goes before SmokeImage is cleared below, so its ticks stop before the picture they
    // draw on is forgotten.
    SmokeTimer.reset();
    ImageList1 = platform::ImageList();
    // The pointers are cleared so that nothing refers to the window's widgets once it is gone.
    Label1 = Label3 = labPlayerOne = Label4 = labScoreOne = Label5 = labRatioOne = nullptr;
    Label6 = Label7 = labPlayer0 = labScore0 = nullptr;
    SmokeImage = nullptr;
    cmdRestart = nullptr;
}

void OneStatForm::formLoad()
{
    const SubMain& s = m_game.subMain();
    // Index 1 is the single player of this game.
    labPlayerOne->setText(s.PlayerName[1]);
    labScoreOne->setText(QString::number(s.Score[1]));
    if (s.IntermittentShuffle) {
        // Places changed cards, so their counts no longer tell how well the player listened.
        Label5->hide();
        labRatioOne->hide();
    } else {
        // CardCount is the numerator: with 8 places whose turn counts sum to 16, the label reads
        // "50 %".
        labRatioOne->setText(memoryRatioText(s.CardCount, s));
    }
}

void OneStatForm::cmdRestartClick()
{
    playAgain();
}

void OneStatForm::smokeTimerTick()
{
    // The frames run 0 (before the first tick), then 1, 2, 3, 4, back to 1, and so on.
    SmokeFrame += 1;
    if (SmokeFrame > 4)
        SmokeFrame = 1;
    SmokeImage->setPicture(ImageList1.picture(SmokeFrame));
}

} // namespace game
