// The setup screen's switches: intermittent shuffle, player count, timed mode, time limit.
// Their state lives in the screen's controls and is read back from there at every press.

#include "game/intro_form.h"

#include "game/game.h"
#include "platform/widgets.h"

#include <QLineEdit>

#include <cmath>

namespace game {

// The caption is the switch's state: "off" turns it on, and any other caption turns it off.
// Caption and SubMain::IntermittentShuffle change together, because the save reads the caption
// while the result screen reads the flag.
void IntroForm::cmdAutoShuffleClick()
{
    SubMain& vars = m_game.subMain();
    if (labAutoShuffle->text() == QLatin1String("off")) {
        labAutoShuffle->setText(QStringLiteral("on"));
        vars.IntermittentShuffle = kTrue;
        playSound(QStringLiteral("_sw01.wav"));
    } else {
        labAutoShuffle->setText(QStringLiteral("off"));
        vars.IntermittentShuffle = kFalse;
        playSound(QStringLiteral("_sw02.wav"));
    }
}

// The count is read back from labCounter's caption, not kept in a field. Example up from "2":
// caption "3" and row 3 shows. Example down from "3": caption "2" and row 3 (the old count) hides.
// Row 1 never hides, because the count stops at 1.
void IntroForm::stepPlayerCount(bool up)
{
    const std::optional<std::int16_t> count = wholeNumber16(labCounter->text());
    if (!count)
        return; // no writer leaves another form; a press then changes nothing
    const int n = *count;
    if (up) {
        // An enabled cmdTimePlus means timed mode is on, and a timed game has one player, so the
        // count only rises while it is off.
        if (!(n < 4 && !cmdTimePlus->isEnabled()))
            return;
        labCounter->setText(QString::number(n + 1));
        // A caption below 0 still steps up by one, but no row under 1 is shown.
        if (n + 1 >= 1)
            showRow(n + 1, true);
        playSound(QStringLiteral("_sw01.wav"));
    } else {
        if (!(n > 1))
            return;
        labCounter->setText(QString::number(n - 1));
        // Rows go only up to 4; a caption above 4 steps down without hiding a row.
        if (n <= 4)
            showRow(n, false);
        playSound(QStringLiteral("_sw02.wav"));
    }
}

void IntroForm::cmdMinusClick()
{
    stepPlayerCount(false);
}

void IntroForm::cmdPlusClick()
{
    stepPlayerCount(true);
}

// The preferences load calls this with withSound false, so a saved timed setting comes back
// silently. Turning it on forces one player: the caption becomes "1", rows 2 to 4 hide, and the
// counter and its buttons are hidden and disabled.
void IntroForm::timedModeOn(bool withSound)
{
    cmdTimePlus->setEnabled(true);
    cmdTimePlus->setVisible(true);
    cmdTimeMinus->setEnabled(true);
    cmdTimeMinus->setVisible(true);
    labTimeGame->setEnabled(true);
    labTimeGame->setVisible(true);
    m_game.subMain().TimedGame = kTrue;
    labCounter->setText(QStringLiteral("1"));
    for (int n = 2; n <= 4; ++n)
        showRow(n, false);
    for (QWidget* w : {static_cast<QWidget*>(labCounter), static_cast<QWidget*>(labPlayers),
                       static_cast<QWidget*>(cmdPlus), static_cast<QWidget*>(cmdMinus)}) {
        w->setVisible(false);
        w->setEnabled(false);
    }
    if (withSound)
        playSound(QStringLiteral("_sw01.wav"));
}

// The counter stays at "1" with rows 2 to 4 hidden; the player raises the count by hand
// afterwards.
void IntroForm::timedModeOff()
{
    cmdTimePlus->setEnabled(false);
    cmdTimePlus->setVisible(false);
    cmdTimeMinus->setEnabled(false);
    cmdTimeMinus->setVisible(false);
    labTimeGame->setEnabled(false);
    labTimeGame->setVisible(false);
    m_game.subMain().TimedGame = kFalse;
    for (QWidget* w : {static_cast<QWidget*>(labCounter), static_cast<QWidget*>(labPlayers),
                       static_cast<QWidget*>(cmdPlus), static_cast<QWidget*>(cmdMinus)}) {
        w->setVisible(true);
        w->setEnabled(true);
    }
    playSound(QStringLiteral("_sw02.wav"));
}

void IntroForm::cmdTimedGameClick()
{
    // The enabled state of cmdTimePlus is read back as the timed flag.
    if (cmdTimePlus->isEnabled())
        timedModeOff();
    else
        timedModeOn(true);
}

// The caption is "m:ss", with minutes in its first character and seconds in its last two. Steps
// are a quarter minute, from 0:15 up to 5:15. Example: "1:45" up gives t = 2.0, so m = 2 and s =
// 0, which reads "2:0" and is padded to "2:00".
void IntroForm::stepTimeLimit(bool up)
{
    const QString caption = labTimeGame->text();
    if (caption.size() < 3)
        return; // no writer leaves another form; a press then changes nothing
    const std::optional<std::int16_t> minutes = wholeNumber16(caption.left(1));
    const std::optional<std::int16_t> seconds = wholeNumber16(caption.right(2));
    if (!minutes || !seconds)
        return;
    double t = *minutes + *seconds / 60.0;
    if (up ? !(t < 5) : !(t > 0.25))
        return;
    // Quarter steps are exact in binary, so s below is always exactly 0, 15, 30 or 45.
    t += up ? 0.25 : -0.25;
    const double m = std::floor(t);
    const double s = (t - m) * 60;
    QString text = QString::number(m) + QLatin1Char(':') + QString::number(s);
    // Only s = 0 gives a three-character text ("m:0"), and the added 0 makes it "m:00".
    if (text.size() < 4)
        text += QLatin1Char('0');
    labTimeGame->setText(text);
    playSound(up ? QStringLiteral("_sw01.wav") : QStringLiteral("_sw02.wav"));
}

void IntroForm::cmdTimePlusClick()
{
    stepTimeLimit(true);
}

void IntroForm::cmdTimeMinusClick()
{
    stepTimeLimit(false);
}

} // namespace game
