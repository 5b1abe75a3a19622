/*
 * Builds the About window each time it opens: a title, icon and menus, a fixed-size client area
 * placed in twips over a background picture, three transparent labels and a Back button. Back and
 * File > Exit only close this window, while How to Play and Edit Categories hand the work to the
 * shared Game object. destroyControls only nulls the pointers, so no handler reaches a widget
 * after the window has gone.
 */
#include "game/help_about.h"

#include "game/game.h"
#include "platform/widgets.h"

#include <QIcon>
#include <QKeySequence>

namespace game {

namespace {

// Every label here is bold, transparent so the background picture shows through, and takes no
// focus, so the keyboard always stays on Back; size and place are given in twips like the rest of
// the design.
platform::Label* makeLabel(QWidget* parent, const QString& text, int left, int top, int width,
                           int height, double pointSize, bool centred)
{
    auto* label = new platform::Label(parent, text);
    label->setFont(platform::designFont(pointSize, true));
    label->setTransparent(true);
    label->setCentred(centred);
    label->setFocusPolicy(Qt::NoFocus);
    platform::placeTwips(label, left, top, width, height);
    return label;
}

} // namespace

HelpAbout::HelpAbout(Game& game) : platform::Form(game.registry()), m_game(game) {}

void HelpAbout::createControls(platform::FormWindow& window)
{
    window.setWindowTitle(QStringLiteral("Belltrove!  Version 2.0"));
    window.setWindowIcon(gameWindowIcon());

    QMenu* mnuFile = window.addMenu(QStringLiteral("&File"));
    window.addMenuEntry(mnuFile, QStringLiteral("E&xit"), [this] { mnuExitClick(); });
    QMenu* mnuEdit = window.addMenu(QStringLiteral("&Edit Categories"));
    window.addMenuEntry(mnuEdit, QStringLiteral("Edit Categories in &INI File"),
                        [this] { mnuEditINIClick(); });
    QMenu* mnuHelp = window.addMenu(QStringLiteral("&Help"));
    const QKeySequence f1(Qt::Key_F1);
    window.addMenuEntry(mnuHelp, QStringLiteral("&How to Play"), [this] { mnuHowToClick(); }, &f1);

    window.setFixedBorder(true);
    // Client size and position are both fixed in twips, and opening centred is switched off so
    // that the moveClientToTwips position is the one the window takes.
    window.setClientSizeTwips(7365, 2415);
    window.setOpensCentred(false);
    window.moveClientToTwips(885, 1665);
    window.setBackground(platform::loadPicture(QStringLiteral(":/pictures/about_background.png")));

    QWidget* client = window.client();
    Label5 = makeLabel(client,
                       QStringLiteral("An Audio Adaptation of the classic Memory / Concentration Game!"),
                       0, 720, 7215, 375, 9.75, true);
    Label3 = makeLabel(client, QStringLiteral("Add your own sounds and categories!"), 480, 1560,
                       4815, 375, 12, false);
    Label4 = makeLabel(client, QStringLiteral("See CHIMLET.TXT (F1) for details."), 480, 1920, 4455,
                       375, 12, false);

    Command1 = new platform::Button(client, QStringLiteral("Back"));
    Command1->setFont(platform::designFont(12, true));
    platform::placeTwips(Command1, 5400, 1680, 1815, 495);
    Command1->onClick = [this] { Command1Click(); };
    // Focus starts on Back, the only control that can take it.
    Command1->setFocus();
    // Back is both the default and the cancel button: Enter and Esc press it.
    window.setDefaultButton(Command1);
    window.setCancelButton(Command1);
}

void HelpAbout::destroyControls()
{
    // Only the pointers are cleared here; the widgets belong to the window's client area.
    Label5 = nullptr;
    Label3 = nullptr;
    Label4 = nullptr;
    Command1 = nullptr;
}

// Closing the About window leaves every other window as it was.
void HelpAbout::Command1Click()
{
    close();
}

void HelpAbout::mnuExitClick()
{
    close();
}

void HelpAbout::mnuHowToClick()
{
    // The help text and the category file are opened by Game, so this window and the setup screen
    // share one way of reaching them.
    m_game.openHelpText();
}

void HelpAbout::mnuEditINIClick()
{
    m_game.editCategoryFile();
}

} // namespace game
