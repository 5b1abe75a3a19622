// A window closed while one of its own handlers still runs: in a real message box's nested
// event loop, or while the handler lets pending events run. Nothing of the window may go
// before that handler has returned (the sanitizer build shows any use after it went).

#include "platform/clock.h"
#include "platform/forms.h"
#include "platform/real_platform.h"
#include "platform/widgets.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using platform::Form;
using platform::FormWindow;
using platform::MessageAnswer;
using platform::WindowRegistry;

// A window with one menu entry and one button, whose handlers the test sets.
class AskingForm : public Form {
public:
    using Form::Form;

    std::function<void()> onMenu;
    std::function<void()> onButton;
    QMenu* mnuFile = nullptr;
    QAction* mnuAsk = nullptr;
    platform::Button* button = nullptr;
    int unloads = 0;

protected:
    void createControls(FormWindow& window) override
    {
        mnuFile = window.addMenu(QStringLiteral("&File"));
        mnuAsk = window.addMenuEntry(mnuFile, QStringLiteral("&Ask"), [this] { onMenu(); });
        window.setClientSizeTwips(4500, 3000);
        button = new platform::Button(window.client(), QStringLiteral("Go"));
        platform::placeTwips(button, 120, 120, 1500, 375);
        button->onClick = [this] {
            if (onButton)
                onButton();
        };
    }
    void destroyControls() override
    {
        mnuFile = nullptr;
        mnuAsk = nullptr;
        button = nullptr;
    }
    void formUnload() override { ++unloads; }
};

// Chooses a menu entry as a user does with the keyboard: through its open menu, which stays
// on the stack while the entry's handler runs.
void chooseFromMenu(QMenu* menu, QAction* entry)
{
    menu->popup(QPoint(10, 10));
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
}

// Whether a modal box blocks a window's input now, as the window learns it.
class BlockWatch : public QObject {
public:
    explicit BlockWatch(QWidget* window) { window->installEventFilter(this); }
    bool blocked = false;
    bool everBlocked = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked = everBlocked = true;
        else if (event->type() == QEvent::WindowUnblocked)
            blocked = false;
        return false;
    }
};

// Whatever happens, no box stays open for long: a test must never block.
class BoxWatchdog {
public:
    BoxWatchdog()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                if (auto* box = qobject_cast<QMessageBox*>(modal))
                    box->done(QMessageBox::Cancel);
        });
        m_timer.start(5000);
    }

private:
    QTimer m_timer;
};

class WindowUnderQuestion : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qputenv("PULSE_SERVER", "unix:/nonexistent/belltrove-test"); }
    static platform::RealPlatform& real()
    {
        static platform::RealPlatform instance;
        return instance;
    }
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    platform::MessageBoxService& messages() { return real().services().messages; }

    WindowRegistry registry;
    AskingForm board{registry};
    AskingForm results{registry};
    BoxWatchdog watchdog;
};

TEST_F(WindowUnderQuestion, ClosingTheAskingWindowEndsItsQuestionAsNoAndTheNextWindowWorks)
{
    board.show();
    std::optional<MessageAnswer> answer;
    bool windowLivedThroughHandler = false;
    bool boxOnTheAskingWindow = false;
    bool boxEndedWithTheWindow = false;
    int resultClicks = 0;
    results.onButton = [&] { ++resultClicks; };
    QPointer<FormWindow> asking = board.window();
    QPointer<QAction> entry = board.mnuAsk;
    std::unique_ptr<BlockWatch> resultsBlock;

    board.onMenu = [&] {
        // As the board's clock or its last sound does, while the question is open: the
        // result screen opens and the board closes itself.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            boxOnTheAskingWindow = box && box->parentWidget() == asking &&
                                   box->windowModality() == Qt::WindowModal;
            results.show();
            resultsBlock = std::make_unique<BlockWatch>(results.window());
            board.close();
            boxEndedWithTheWindow = box && !box->isVisible();
        });
        answer = messages().show(QStringLiteral("Are you sure you want to exit?"), QString(),
                                 platform::MessageIcon::None, platform::MessageButtons::YesNo);
        // The handler runs on: its window must still be there, though closed.
        windowLivedThroughHandler = !asking.isNull() && !entry.isNull() && !asking->isVisible();
    };
    chooseFromMenu(board.mnuFile, board.mnuAsk);

    EXPECT_EQ(answer, MessageAnswer::No);
    EXPECT_TRUE(boxOnTheAskingWindow);
    EXPECT_TRUE(boxEndedWithTheWindow);
    EXPECT_TRUE(windowLivedThroughHandler);
    EXPECT_FALSE(board.isLoaded());
    EXPECT_EQ(board.unloads, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(asking.isNull()) << "the closed window goes once its handler has returned";

    // The result screen is the one window, in front and taking clicks.
    ASSERT_TRUE(results.isLoaded());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(resultsBlock->blocked);
    EXPECT_TRUE(results.window()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(results.window(), 1000));
    QTest::mouseClick(results.button, Qt::LeftButton);
    EXPECT_EQ(resultClicks, 1);
    EXPECT_FALSE(registry.programEnded());
}

TEST_F(WindowUnderQuestion, AnotherWindowTakesClicksWhileTheQuestionIsOpen)
{
    results.show();
    board.show();
    int resultClicks = 0;
    results.onButton = [&] { ++resultClicks; };
    std::optional<MessageAnswer> answer;
    BlockWatch resultsBlock(results.window());
    bool boardBlocked = false;
    board.onMenu = [&] {
        BlockWatch boardBlock(board.window());
        QTimer::singleShot(50, [&] {
            boardBlocked = boardBlock.blocked;
            QTest::mouseClick(results.button, Qt::LeftButton);
            // The user then answers the question.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        answer = messages().show(QStringLiteral("Are you sure you want to exit?"), QString(),
                                 platform::MessageIcon::None, platform::MessageButtons::YesNo);
    };
    chooseFromMenu(board.mnuFile, board.mnuAsk);
    EXPECT_TRUE(boardBlocked);
    EXPECT_FALSE(resultsBlock.everBlocked);
    EXPECT_EQ(resultClicks, 1);
    EXPECT_EQ(answer, MessageAnswer::Yes);
    EXPECT_TRUE(board.isLoaded());
}

TEST_F(WindowUnderQuestion, ButtonHandlerOutlivesItsWindowClosedWhileItHandlesPendingEvents)
{
    platform::Clock& clock = real().services().clock;
    results.show();
    board.show();
    QPointer<FormWindow> window = board.window();
    QPointer<platform::Button> button = board.button;
    bool closedMeanwhile = false;
    bool controlsLived = false;
    board.onButton = [&] {
        QTimer::singleShot(20, [&] { board.close(); });
        for (int turn = 0; turn < 200 && board.isLoaded(); ++turn) {
            clock.pause(2);
            clock.processPendingEvents();
        }
        closedMeanwhile = !board.isLoaded();
        controlsLived = !window.isNull() && !button.isNull();
    };
    QTest::mouseClick(board.button, Qt::LeftButton);
    EXPECT_TRUE(closedMeanwhile);
    EXPECT_TRUE(controlsLived);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(WindowUnderQuestion, TimerTickOfAWindowClosingItUnderAnOpenQuestionOfAnother)
{
    // A question of one window stays with it when a tick of another closes that other one.
    results.show();
    board.show();
    std::optional<MessageAnswer> answer;
    std::unique_ptr<platform::Timer> tick;
    board.onButton = [&] {
        tick = real().services().clock.createTimer();
        tick->setInterval(20);
        tick->setOnTick([&] {
            tick->stop();
            board.close();
        });
        tick->start();
    };
    QTest::mouseClick(board.button, Qt::LeftButton);
    results.onMenu = [&] {
        QTimer::singleShot(200, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        answer = messages().show(QStringLiteral("Are you sure you want to exit?"), QString(),
                                 platform::MessageIcon::None, platform::MessageButtons::YesNo);
    };
    chooseFromMenu(results.mnuFile, results.mnuAsk);
    EXPECT_FALSE(board.isLoaded());
    EXPECT_EQ(answer, MessageAnswer::Yes);
    tick.reset();
}

TEST(OpenWindow, OpeningItAgainBringsItBackFromMinimisedToTheFrontWithFocus)
{
    WindowRegistry registry;
    AskingForm about{registry};
    AskingForm setup{registry};
    setup.show();
    about.show();
    about.window()->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return about.window()->windowHandle()->windowState() == Qt::WindowMinimized;
    }));
    setup.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(setup.window()));

    about.show();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return about.window()->windowHandle()->windowState() == Qt::WindowNoState;
    }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(about.window()));
    EXPECT_FALSE(about.window()->isMinimized());
}

} // namespace
