/*
 * Table-driven checks of the setup screen's switch buttons. Each case builds a SetupScreen from
 * stored settings, opens it and clears the sound requests made while opening. It then feeds its
 * presses through press() and compares the screen's state with the expected changes, and the
 * sounds heard with the expected list. A separate test checks that the timed-game and shuffle
 * flags in the game's variables change on the click itself.
 */
#include "setup_fixture.h"

#include <gtest/gtest.h>

namespace {

using setuptest::SetupScreen;
using setuptest::screenState;
using setuptest::state;

// One row of the table. cfg is stored text with CR LF between settings, such as
// "plyrs=3\r\nplyr3=Cy". screen lists the expected changes in the fixture's notation, such as
// "count=2;rows=1,2"; an empty one means nothing differs from the stored state.
struct PressCase {
    const char* what;
    QString cfg;           // the state the screen opens in
    QStringList presses;   // buttons pressed in order (see press())
    QString screen;        // changes from the stored screen afterwards
    QStringList heard;     // the sounds of the presses
    // Lets gtest name a failing row by its label instead of dumping the struct's bytes.
    friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.what; }
};

// "S" shuffle, "+" / "-" player count, "T" timed mode, "t+" / "t-" time limit;
// "plus()" runs the count handler directly, "shuffle:X" sets the shuffle caption first.
void press(game::IntroForm& f, const QString& what)
{
    // An unknown press fails the test, and FAIL() returns from press() only, so the remaining
    // presses of the case still run. "plus()" calls the handler without the button, so the
    // timed-mode case checks the handler's own refusal as well as the button's.
    if (what == "S")
        f.cmdAutoShuffle->click();
    else if (what == "+")
        f.cmdPlus->click();
    else if (what == "-")
        f.cmdMinus->click();
    else if (what == "T")
        f.cmdTimedGame->click();
    else if (what == "t+")
        f.cmdTimePlus->click();
    else if (what == "t-")
        f.cmdTimeMinus->click();
    else if (what == "plus()")
        f.cmdPlusClick();
    else if (what.startsWith("shuffle:"))
        f.labAutoShuffle->setText(what.mid(8));
    else
        FAIL() << "unknown press " << what.toStdString();
}

// The "on" sound answers a switch turned on or a count or time raised; the "off" sound answers a
// switch turned off or a value lowered, as the table shows for "+", "t+", "-" and "t-".
const QString on = QStringLiteral("_sw01.wav");
const QString off = QStringLiteral("_sw02.wav");

class Switches : public ::testing::TestWithParam<PressCase> {};

TEST_P(Switches, AnswerEachPressThatChangesSomethingWithItsSound)
{
    const PressCase& c = GetParam();
    SetupScreen s(c.cfg);
    s.open();
    // Sounds played while opening are dropped, so only the presses' sounds are compared.
    s.fake.sound.requests.clear();
    for (const QString& p : c.presses)
        press(s.intro(), p);
    EXPECT_EQ(screenState(s), state(c.screen)) << c.what;
    EXPECT_EQ(s.fake.sound.heard(), c.heard) << c.what;
}

// A press that changes nothing is silent. From one player, four "+" presses give 2, 3 and 4 with
// three "on" sounds; the fourth stays at 4 and adds nothing. Times move in 15-second steps, so
// 4:45 up is 5:00 and 0:30 down is 0:15. A stored 2.5 players counts as 2, so "+" gives 3 and "-"
// gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Switches,
    ::testing::Values(
        PressCase{"shuffle on", "", {"S"}, "inter=on", {on}},
        PressCase{"shuffle on and off", "", {"S", "S"}, "", {on, off}},
        PressCase{"any caption but exactly off turns it off", "", {"shuffle:Off", "S"}, "", {off}},
        PressCase{"one player cannot go lower", "", {"-"}, "", {}},
        PressCase{"up to four and no further", "", {"+", "+", "+", "+"}, "count=4;rows=1,2,3,4",
                  {on, on, on}},
        PressCase{"from three up", "plyrs=3", {"+"}, "count=4;rows=1,2,3,4", {on}},
        PressCase{"from three down keeps the hidden name",
                  "plyrs=3\r\nplyr3=Cy", {"-"}, "count=2;rows=1,2;names=Player 1|Player 2|Cy|Player 4",
                  {off}},
        PressCase{"2.5 counts as 2 going up", "plyrs=2.5", {"+"}, "count=3;rows=1,2,3", {on}},
        PressCase{"2.5 counts as 2 going down", "plyrs=2.5", {"-"}, "count=1;rows=1", {off}},
        PressCase{"timed mode makes one player", "plyrs=3", {"T"}, "timed=on;rows=1", {on}},
        PressCase{"timed mode off brings back only the count controls", "plyrs=3", {"T", "T"},
                  "rows=1", {on, off}},
        PressCase{"no more players in the timed mode", "timed=on\r\nplyrs=2", {"plus()", "+"},
                  "timed=on;count=2;rows=1,2", {}},
        PressCase{"time buttons take no press while the mode is off", "", {"t+", "t-"}, "", {}},
        PressCase{"5:00 is the highest the buttons go", "timed=on\r\ngtime=5:00", {"t+"},
                  "timed=on;time=5:00", {}},
        PressCase{"4:45 up is 5:00", "timed=on\r\ngtime=4:45", {"t+"}, "timed=on;time=5:00", {on}},
        PressCase{"0:15 is the lowest", "timed=on\r\ngtime=0:15", {"t-"}, "timed=on;time=0:15", {}},
        PressCase{"0:30 down is 0:15", "timed=on\r\ngtime=0:30", {"t-"}, "timed=on;time=0:15", {off}},
        PressCase{"a saved 5:45 only goes down", "timed=on\r\ngtime=5:45", {"t+", "t-"},
                  "timed=on;time=5:30", {off}},
        PressCase{"1:45 up is 2:00, padded at the end", "timed=on\r\ngtime=1:45", {"t+"},
                  "timed=on;time=2:00", {on}},
        PressCase{"1:00 down is 0:45", "", {"T", "t-"}, "timed=on;time=0:45", {on, off}},
        PressCase{"the limit is kept while the mode is off", "", {"T", "t+", "T"}, "time=1:15",
                  {on, on, off}}));

// The variables are read straight after each click, with nothing else run in between.
TEST(Switches, FlagsFollowTheSwitchesAtOnce)
{
    SetupScreen s;
    s.open();
    s.intro().cmdTimedGame->click();
    EXPECT_EQ(s.vars().TimedGame, game::kTrue);
    s.intro().cmdTimedGame->click();
    EXPECT_EQ(s.vars().TimedGame, game::kFalse);
    s.intro().cmdAutoShuffle->click();
    EXPECT_EQ(s.vars().IntermittentShuffle, game::kTrue);
}

} // namespace
