#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "controls/vodav.h"
#include "platform/forms.h"

class QAction;
class QWidget;

namespace platform {
class Button;
class Label;
} // namespace platform

namespace game {

class Game;
struct SubMain;

// The memory ratio of a one-player game: 100 x numerator / the sum of CardTurnCount(1) to
// CardTurnCount(CardCount), rounded down. The sum is taken wide, so that the counts of a
// long game never wrap it into a flattering figure.
int memoryRatio(int numerator, const SubMain& subMain);
// The ratio as "Ratio:" shows it: the digits, a blank and "%".
QString memoryRatioText(int numerator, const SubMain& subMain);

// What the three result screens share: the window's dressing (caption, border, background,
// icon, menus), the wave player that stops the board's closing sound when the window goes,
// and the handlers of the menus and of the Exit button.
class ResultForm : public platform::Form {
public:
    platform::Button* cmdExit = nullptr;
    QAction* mnuPlayAgain = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuHowTo = nullptr;
    QAction* mnuAbout = nullptr;

protected:
    explicit ResultForm(Game& game);

    // The window itself, its menus and its wave player at its stored place.
    void createCommon(platform::FormWindow& window, int clientWidthTwips, int waveTop);
    // cmdExit and the window's Play Again button, in the tab order of the design (Exit
    // first, so that it holds the focus when the window opens); returns Play Again, whose
    // click the window wires to its own handler.
    platform::Button* addButtons(QWidget* client, const QString& playAgainName,
                                 int playAgainLeft, int exitLeft);
    platform::Label* addLabel(QWidget* client, const QString& name, const QString& text,
                              int left, int top, int width, int height, bool centred,
                              bool congratulation = false);
    // The hidden spares of the label arrays, which nothing uses.
    void addSpares(QWidget* client, int playerSpareLeft, platform::Label*& labPlayer0,
                   platform::Label*& labScore0);

    void destroyControls() override;
    void formUnload() override;

    // Play Again: the setup screen opens (and loads afresh) before this window closes.
    void playAgain();
    void cmdExitClick();
    void mnuPlayAgainClick();
    void mnuExitClick();
    void mnuHowToClick();
    void mnuAboutClick();

    Game& m_game;
    std::unique_ptr<controls::VOdav> DedozWave1;
};

} // namespace game
