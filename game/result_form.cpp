/*
 * Holds what the three result screens share, plus the memory ratio that a one-player screen shows.
 * createCommon builds the caption, icon, menus, fixed border, background and wave player. A
 * derived screen then places its own controls with addButtons, addLabel and addSpares, all
 * measured in twips. formUnload stops any playing wave, and destroyControls drops the wave player
 * and clears the shared pointers. Play Again reopens the setup screen before this window closes,
 * and closes only if the program is still running.
 */
#include "game/result_form.h"

#include "game/game.h"
#include "game/help_about.h"
#include "game/intro_form.h"
#include "game/sub_main.h"
#include "platform/widgets.h"

#include <QColor>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>

namespace game {

namespace {

const QColor kLightOrange(255, 192, 128);

} // namespace

// The loop starts at place 1 and is bounded by both CardCount and the table's size, so a CardCount
// past the table's end reads nothing beyond it.
int memoryRatio(int numerator, const SubMain& subMain)
{
    std::int64_t sum = 0;
    for (int place = 1; place <= subMain.CardCount && place < int(subMain.CardTurnCount.size());
         ++place)
        sum += subMain.CardTurnCount[static_cast<size_t>(place)];
    // The ratio is shown only after every place was matched, so each counts at least 1; an
    // empty sum means counts that no game leaves, and must not divide by zero.
    if (sum <= 0)
        return 0;
    // The whole-number quotient equals the design's "divide, multiply by 100, round down"
    // for every sum, without the rounding of a binary fraction.
    return static_cast<int>((std::int64_t{100} * numerator) / sum);
}

QString memoryRatioText(int numerator, const SubMain& subMain)
{
    return QString::number(memoryRatio(numerator, subMain)) + QStringLiteral(" %");
}

ResultForm::ResultForm(Game& game) : platform::Form(game.registry()), m_game(game) {}

// Every result window is 6135 twips high; only its width and the wave player's top differ between
// screens.
void ResultForm::createCommon(platform::FormWindow& window, int clientWidthTwips, int waveTop)
{
    window.setWindowTitle(QStringLiteral("Belltrove!"));
    window.setWindowIcon(gameWindowIcon());

    QMenu* mnuFile = window.addMenu(QStringLiteral("&File"));
    mnuPlayAgain = window.addMenuEntry(mnuFile, QStringLiteral("&Play Again"),
                                       [this] { mnuPlayAgainClick(); });
    mnuExit = window.addMenuEntry(mnuFile, QStringLiteral("E&xit"), [this] { mnuExitClick(); });
    QMenu* mnuHelp = window.addMenu(QStringLiteral("&Help"));
    // F1 opens How to Play from any result screen.
    const QKeySequence f1(Qt::Key_F1);
    mnuHowTo = window.addMenuEntry(mnuHelp, QStringLiteral("&How to Play"),
                                   [this] { mnuHowToClick(); }, &f1);
    mnuAbout = window.addMenuEntry(mnuHelp, QStringLiteral("&About"), [this] { mnuAboutClick(); });

    window.setFixedBorder(true);
    window.setClientSizeTwips(clientWidthTwips, 6135);
    window.setBackground(platform::loadPicture(QStringLiteral(":/pictures/result_background.jpg")));

    // Invisible while the program runs, stored without settings.
    DedozWave1 = std::make_unique<controls::VOdav>(m_game.services().sound);
    // Only the top varies; the wave player is always 120 twips from the left.
    DedozWave1->move(120, waveTop);
}

platform::Button* ResultForm::addButtons(QWidget* client, const QString& playAgainName,
                                         int playAgainLeft, int exitLeft)
{
    cmdExit = new platform::Button(client, QStringLiteral("Exit"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setFont(platform::designFont(12, true));
    platform::placeTwips(cmdExit, exitLeft, 5640, 1815, 375);
    cmdExit->onClick = [this] { cmdExitClick(); };

    auto* playAgainButton = new platform::Button(client, QStringLiteral("Play Again"));
    playAgainButton->setObjectName(playAgainName);
    playAgainButton->setFont(platform::designFont(12, true));
    platform::placeTwips(playAgainButton, playAgainLeft, 5640, 1815, 375);

    // Exit comes before Play Again in the tab order and takes the focus, so an early key press
    // lands on Exit.
    QWidget::setTabOrder(cmdExit, playAgainButton);
    cmdExit->setFocus();
    return playAgainButton;
}

platform::Label* ResultForm::addLabel(QWidget* client, const QString& name, const QString& text,
                                      int left, int top, int width, int height, bool centred,
                                      bool congratulation)
{
    auto* label = new platform::Label(client, text);
    label->setObjectName(name);
    label->setFont(platform::designFont(12, true));
    label->setTransparent(true);
    label->setCentred(centred);
    // Only congratulation labels get the light orange text; the rest keep the default colour.
    if (congratulation)
        label->setTextColour(kLightOrange);
    platform::placeTwips(label, left, top, width, height);
    return label;
}

void ResultForm::addSpares(QWidget* client, int playerSpareLeft, platform::Label*& labPlayer0,
                           platform::Label*& labScore0)
{
    // Both spares sit at top 0 and are hidden at once, so they never show.
    labPlayer0 = addLabel(client, QStringLiteral("labPlayer0"), QStringLiteral("Dummy"),
                          playerSpareLeft, 0, 975, 255, false);
    labPlayer0->hide();
    labScore0 = addLabel(client, QStringLiteral("labScore0"), QStringLiteral("dummy"), 5040, 0,
                         855, 255, false);
    labScore0->hide();
}

void ResultForm::destroyControls()
{
    // formUnload checks DedozWave1 before use, so it does nothing once the player is dropped here.
    DedozWave1.reset();
    cmdExit = nullptr;
    mnuPlayAgain = mnuExit = mnuHowTo = mnuAbout = nullptr;
}

void ResultForm::formUnload()
{
    // Whatever plays now goes: above all the closing sound that the board left playing.
    if (DedozWave1)
        DedozWave1->StopWave();
}

void ResultForm::playAgain()
{
    // The setup screen is shown first, and its load reads the preferences file again.
    m_game.introForm().show();
    // The setup screen's load may have ended the program (a missing or broken file).
    if (registry().programEnded())
        return;
    // Closing only after the check leaves this window open when the program has already ended.
    close();
}

void ResultForm::cmdExitClick()
{
    // Both Exit paths close only this window; the setup screen is not reopened.
    close();
}

void ResultForm::mnuPlayAgainClick()
{
    playAgain();
}

void ResultForm::mnuExitClick()
{
    close();
}

void ResultForm::mnuHowToClick()
{
    m_game.openHelpText();
}

void ResultForm::mnuAboutClick()
{
    m_game.helpAbout().show();
}

} // namespace game
