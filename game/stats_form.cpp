/*
 * Shows the ranked results of a game of up to four players, from labels and a picture laid out in
 * twips. createControls builds the widgets and wires the button. formLoad sorts the players by
 * score in place in the shared SubMain, so any later reader of PlayerName and Score sees the
 * ranked order. It then fills and shows one row per player. destroyControls clears every widget
 * pointer after the base class has destroyed the controls.
 */
#include "game/stats_form.h"

#include "game/game.h"
#include "game/sub_main.h"
#include "platform/widgets.h"

#include <QPixmap>

#include <algorithm>

namespace game {

StatsForm::StatsForm(Game& game) : ResultForm(game) {}

void StatsForm::createControls(platform::FormWindow& window)
{
    createCommon(window, 5910, 3360);
    QWidget* client = window.client();

    Label1 = addLabel(client, QStringLiteral("Label1"), QStringLiteral("Hearing Statistics:"), 120,
                      240, 3375, 375, true);
    Label3 = addLabel(client, QStringLiteral("Label3"), QStringLiteral("Player:"), 1320, 600, 975,
                      375, true);
    Label4 = addLabel(client, QStringLiteral("Label4"), QStringLiteral("Matches:"), 4560, 600,
                      1215, 375, true);
    addSpares(client, 4080, labPlayer[0], labScore[0]);
    for (int n = 1; n <= 4; ++n) {
        // Rows sit 480 twips apart from 960: row 1 is at 960 and row 4 at 2400, above Label5 at
        // 2880.
        const int top = 960 + 480 * (n - 1);
        labPlayer[n] = addLabel(client, QStringLiteral("labPlayer%1").arg(n),
                                QStringLiteral("Player 1"), 360, top, 4095, 375, false);
        // Each row starts hidden, and formLoad shows only as many rows as there are players, so
        // the rows past the player count stay out of sight.
        labPlayer[n]->hide();
        labScore[n] = addLabel(client, QStringLiteral("labScore%1").arg(n), QStringLiteral("00"),
                               4920, top, 495, 375, true);
        labScore[n]->hide();
    }
    Label5 = addLabel(client, QStringLiteral("Label5"), QStringLiteral("Congratulations, Players!"),
                      120, 2880, 5535, 375, true, true);
    Image1 = new platform::Picture(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPicture(platform::loadPicture(QStringLiteral(":/pictures/stats_picture.jpg")));
    platform::placeTwips(Image1, 1200, 3240, 4455, 1695);
    Label2 = addLabel(client, QStringLiteral("Label2"),
                      QStringLiteral("You have defeated the Sound Machines!"), 120, 4920, 5535, 375,
                      true, true);
    Command1 = addButtons(client, QStringLiteral("Command1"), 1920, 3960);
    Command1->onClick = [this] { command1Click(); };
}

void StatsForm::destroyControls()
{
    ResultForm::destroyControls();
    // The pointers are cleared after the base class has torn the controls down, so nothing keeps
    // pointing at widgets that went with the window.
    Label1 = Label2 = Label3 = Label4 = Label5 = nullptr;
    labPlayer.fill(nullptr);
    labScore.fill(nullptr);
    Image1 = nullptr;
    Command1 = nullptr;
}

void StatsForm::formLoad()
{
    SubMain& s = m_game.subMain();
    // A count above 4 is read as 4 and a negative one as 0, which keeps both loops inside the
    // five-element arrays and the four rows.
    const int playerCount = std::clamp<int>(s.PlayerCount, 0, 4);
    // Highest score first. Element 0 is the swap place, and keeps the last values moved
    // through it; equal scores are never exchanged with each other, but an exchange with a
    // third player may carry one past the other.
    if (playerCount > 1) {
        for (int i = 1; i <= playerCount - 1; ++i) {
            for (int j = i + 1; j <= playerCount; ++j) {
                // For three players with scores 3, 7 and 5: pass i=1 swaps with j=2, giving 7, 3,
                // 5. Pass i=2 swaps with j=3, giving 7, 5, 3. Score[0] is left at 3.
                if (s.Score[j] > s.Score[i]) {
                    s.PlayerName[0] = s.PlayerName[i];
                    s.PlayerName[i] = s.PlayerName[j];
                    s.PlayerName[j] = s.PlayerName[0];
                    s.Score[0] = s.Score[i];
                    s.Score[i] = s.Score[j];
                    s.Score[j] = s.Score[0];
                }
            }
        }
    }
    for (int n = 1; n <= playerCount; ++n) {
        labPlayer[n]->setText(s.PlayerName[n]);
        labScore[n]->setText(QString::number(s.Score[n]));
        labPlayer[n]->show();
        labScore[n]->show();
    }
}

void StatsForm::command1Click()
{
    playAgain();
}

} // namespace game
