#include "result_fixture.h"

#include "game/intro_form.h"

#include <QApplication>
#include <QTest>

namespace resultstests {
namespace {

// The one-player screen opens with the focus on Exit: Exit, not Play Again, wears the
// default frame, so the player sees which button Enter presses. Once the focus is on
// Play Again, the frame and Enter go with it.
TEST_F(ResultScreenTest, TheDefaultFrameShowsWhichButtonEnterPressesOnTheOnePlayerScreen)
{
    onePlayerGame(10, 10);
    keepProgramRunning();
    game::OneStatForm& form = game.oneStatForm();
    form.show();
    QApplication::setActiveWindow(form.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.window()));
    ASSERT_EQ(QApplication::focusWidget(), form.cmdExit);
    EXPECT_TRUE(form.cmdExit->isDefault());
    EXPECT_FALSE(form.cmdRestart->isDefault());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.cmdRestart);
    EXPECT_TRUE(form.cmdRestart->isDefault());
    EXPECT_FALSE(form.cmdExit->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(form.isLoaded());
    EXPECT_TRUE(game.introForm().isLoaded()) << "Enter on Play Again opens the setup screen";
}

} // namespace
} // namespace resultstests
