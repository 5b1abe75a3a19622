// The board's exit question, shown by the real message box in its nested event loop, while
// the game goes on under it: the board closes itself, the question ends with it, and the
// result screen works. The game's time is the fake clock, moved on from inside the box.

#include "board_fixture.h"
#include "platform/real_platform.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

// The board's game with the real message box service and the fakes for everything else.
struct RealQuestionBoard {
    RealQuestionBoard()
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/belltrove-test");
        folder.addInterfaceSounds(100);
        cardSounds = folder.addSounds(QStringLiteral("BEL"), 25, 200);
        game::SubMain& vars = game.subMain();
        vars.CategoryName[1] = QStringLiteral("Bells");
        vars.CategoryPrefix[1] = QStringLiteral("BEL");
        vars.CategoryCount = 1;
        vars.SelectedCategory = 1;
        vars.PlayerName[1] = QStringLiteral("Ann");
        vars.PlayerCount = 1;
        vars.PairCount = 10;
        vars.CardCount = 20;
    }
    ~RealQuestionBoard() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    static platform::RealPlatform& real()
    {
        static platform::RealPlatform instance;
        return instance;
    }

    game::GameFormLarge& board() { return game.gameFormLarge(); }

    bool idle()
    {
        return board().isLoaded() && board().IntroTimerFunction == 2 &&
               !board().Timer1->isRunning() && !board().SoundTimer->isRunning();
    }

    void click(int place)
    {
        QTest::mouseClick(board().card[static_cast<size_t>(place)], Qt::LeftButton, {},
                          QPoint(5, 5));
    }

    std::pair<int, int> findPair()
    {
        for (int i = 1; i <= 20; ++i)
            for (int j = i + 1; j <= 20; ++j)
                if (!board().CardSound[i].isEmpty() && board().CardSound[i] == board().CardSound[j])
                    return {i, j};
        return {0, 0};
    }

    // File > Exit chosen through the open menu, as a user does: the menu stays on the stack
    // while the question is open.
    void chooseExit()
    {
        QMenu* file = board().window()->menuBar()->findChildren<QMenu*>().value(0);
        ASSERT_NE(file, nullptr);
        QAction* exit = file->actions().value(0);
        ASSERT_EQ(exit->text(), QStringLiteral("E&xit"));
        file->popup(QPoint(10, 10));
        file->setActiveAction(exit);
        QTest::keyClick(file, Qt::Key_Return);
    }

    testsupport::GameFolder folder;
    QStringList cardSounds;
    platform::testing::FakePlatform fake{folder.path()};
    platform::Services services{fake.clock,  fake.sound,  real().services().messages,
                                fake.launcher, fake.screen, fake.random,
                                fake.drives, fake.processors, folder.path()};
    game::Game game{services};
};

struct QuestionCase {
    const char* name;
    bool timed;
    bool lastPairSounding; // else the clock runs out
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class ExitQuestionUnderAClosingBoard : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(ExitQuestionUnderAClosingBoard, EndsAsTheBoardClosesAndTheResultScreenWorks)
{
    RealQuestionBoard f;
    if (GetParam().timed) {
        f.game.subMain().TimedGame = game::kTrue;
        f.game.subMain().ClockStartText = QStringLiteral("0:05");
        f.game.subMain().TimeLimitText = QStringLiteral("0:05");
    }
    f.board().show();
    ASSERT_TRUE(f.fake.clock.advanceUntil([&] { return f.idle(); }, 20000));
    if (GetParam().lastPairSounding) {
        f.fake.sound.setDuration(QStringLiteral("_match1.wav"), 3000);
        for (int found = 1; found <= 9; ++found) {
            const auto pair = f.findPair();
            f.click(pair.first);
            f.click(pair.second);
            ASSERT_TRUE(f.fake.clock.advanceUntil([&] { return f.idle(); }, 20000));
        }
        const auto last = f.findPair();
        f.click(last.first);
        f.click(last.second);
        // The last pair's match sound plays: the poll that ends the game is still to come.
        ASSERT_TRUE(f.fake.clock.advanceUntil([&] { return f.board().SoundFunction == 2; }));
    }

    QPointer<QMessageBox> question;
    bool questionOnTheBoard = false;
    bool questionEndedWithTheBoard = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (question)
            question->done(QMessageBox::Yes);
    });
    watchdog.start(5000);
    QTimer::singleShot(50, [&] {
        question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        questionOnTheBoard = question && question->parentWidget() == f.board().window();
        // The game goes on under the question until the board closes itself.
        f.fake.clock.advanceUntil([&] { return !f.board().isLoaded(); }, 60000);
        questionEndedWithTheBoard = question && !question->isVisible();
    });
    f.chooseExit();

    EXPECT_TRUE(questionOnTheBoard);
    EXPECT_TRUE(questionEndedWithTheBoard);
    EXPECT_FALSE(f.board().isLoaded());
    game::ResultForm& results = GetParam().timed
                                    ? static_cast<game::ResultForm&>(f.game.timedGameForm())
                                    : static_cast<game::ResultForm&>(f.game.oneStatForm());
    ASSERT_TRUE(results.isLoaded());
    EXPECT_TRUE(results.window()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The board's closing sound plays on into the result screen: the No did nothing.
    EXPECT_TRUE(f.fake.sound.playing().endsWith(GetParam().lastPairSounding ? "_win1.wav"
                                                                            : "_timelos.wav"));
    QTest::mouseClick(results.cmdExit, Qt::LeftButton);
    EXPECT_FALSE(results.isLoaded());
    EXPECT_TRUE(f.game.registry().programEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ExitQuestionUnderAClosingBoard,
    ::testing::Values(QuestionCase{"TimedGameRunsOut", true, false},
                      QuestionCase{"LastPairsMatchSoundEnds", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
