/*
 * Builds the counter from two buttons and a bordered, centred label placed in twips, and wires
 * each button's click to a handler that rewrites the label's number.
 */
#include "controls/user_control1.h"

#include "platform/widgets.h"

#include <algorithm>

namespace controls {

UserControl1::UserControl1(QWidget* parent) : QWidget(parent)
{
    resize(platform::twipsToPixels(kWidthTwips), platform::twipsToPixels(kHeightTwips));

    // Made in tab order (the plus button has tab index 0, the minus button 1).
    CountPlus = new platform::Button(this, QStringLiteral("+"));
    platform::placeTwips(CountPlus, 720, 120, 375, 375);
    CountMinus = new platform::Button(this, QStringLiteral("-"));
    platform::placeTwips(CountMinus, 120, 120, 375, 375);
    countbox = new platform::Label(this, QStringLiteral("2"));
    platform::placeTwips(countbox, 480, 120, 255, 375);
    countbox->setSingleBorder(true);
    countbox->setCentred(true);
    countbox->setFont(platform::designFont(13.5, false));

    CountMinus->onClick = [this] { countMinusClick(); };
    CountPlus->onClick = [this] { countPlusClick(); };
}

void UserControl1::countMinusClick()
{
    // The shown text is read as a number and kept at least 1: "1" stays "1", and text that is no
    // number reads as 0 and becomes "1".
    countbox->setText(QString::number(std::max(countbox->text().toInt() - 1, 1)));
}

void UserControl1::countPlusClick()
{
    // Kept at most 4: "4" stays "4", and text that is no number becomes "1".
    countbox->setText(QString::number(std::min(countbox->text().toInt() + 1, 4)));
}

} // namespace controls
