/*
 * Checks the life of a `Form` under a `WindowRegistry`. `show()` builds the window's controls and
 * runs `formLoad` once, and `close()` runs `formUnload` and destroys the controls while the form
 * object and its own fields live on. The registry counts open windows and calls its quit callback
 * once, when the last window closes or `endProgram()` is called. After that point no window opens.
 * Further tests cover window size and place in twips, timers owned by a window, and the window
 * background.
 */
#include "platform/clock.h"
#include "platform/forms.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

#include <functional>
#include <vector>

namespace {

using platform::Form;
using platform::FormWindow;
using platform::WindowRegistry;

// Runs the deletions that closing windows left for the event loop.
void flushDeletes()
{
    // Widgets closed windows leave behind are deleted only when their posted DeferredDelete events
    // run. Without this call, the QPointer checks would still see the old widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A form with one label of stored caption "stored" and one field of its own.
class TestForm : public Form {
public:
    // The log is held by reference and must outlive the form. Each entry, "<name> load" or "<name>
    // unload", records the order of calls.
    explicit TestForm(WindowRegistry& registry, std::vector<std::string>& log, std::string name)
        : Form(registry), m_log(log), m_name(std::move(name))
    {
    }

    platform::Label* caption = nullptr;
    int ownField = 0;
    std::function<void()> onLoad;
    std::function<void()> onUnload;

protected:
    // Each load after a close builds fresh controls, so the caption text is back to "stored".
    void createControls(FormWindow& window) override
    {
        window.setClientSizeTwips(3000, 1500);
        caption = new platform::Label(window.client(), QStringLiteral("stored"));
        platform::placeTwips(caption, 120, 120, 1500, 300);
    }
    // Clearing the pointer lets tests see nullptr once the window's controls are gone.
    void destroyControls() override { caption = nullptr; }
    void formLoad() override
    {
        m_log.push_back(m_name + " load");
        if (onLoad)
            onLoad();
    }
    void formUnload() override
    {
        m_log.push_back(m_name + " unload");
        if (onUnload)
            onUnload();
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Member order matters: `registry` is built before `a` and `b`, which hold a reference to it, and
// it is destroyed after them.
class WindowLife : public ::testing::Test {
protected:
    std::vector<std::string> log;
    int quits = 0;
    // The quit callback only counts its calls; the tests expect exactly one.
    WindowRegistry registry{[this] { ++quits; }};
    TestForm a{registry, log, "a"};
    TestForm b{registry, log, "b"};
};

TEST_F(WindowLife, OpeningAnOpenWindowLoadsItOnceAndBringsItToTheFront)
{
    a.show();
    FormWindow* first = a.window();
    // A second `show()` keeps the same window and does not load it again.
    a.show();
    EXPECT_EQ(a.window(), first);
    EXPECT_EQ(log, (std::vector<std::string>{"a load"}));
    EXPECT_EQ(registry.openCount(), 1);
    EXPECT_TRUE(a.window()->isVisible());
}

TEST_F(WindowLife, ClosingDestroysTheControlsButKeepsTheFormsFields)
{
    a.show();
    a.caption->setText(QStringLiteral("changed"));
    a.ownField = 7;
    QPointer<platform::Label> oldCaption = a.caption;
    // Without a second open window, closing `a` would end the program, as the next test shows.
    b.show(); // keeps the program running

    a.close();
    flushDeletes();
    EXPECT_TRUE(oldCaption.isNull());
    EXPECT_FALSE(a.isLoaded());
    EXPECT_EQ(a.caption, nullptr);

    a.show();
    EXPECT_EQ(a.caption->text(), QStringLiteral("stored"));
    EXPECT_EQ(a.ownField, 7);
    // Load and unload run only at `show()` and `close()`, in call order. The field set before
    // closing survives, while the caption does not.
    EXPECT_EQ(log, (std::vector<std::string>{"a load", "b load", "a unload", "a load"}));
}

TEST_F(WindowLife, ProgramEndsWhenTheLastWindowClosesAndNotBefore)
{
    a.show();
    b.show();
    a.close();
    EXPECT_FALSE(registry.programEnded());
    EXPECT_EQ(quits, 0);
    b.close();
    EXPECT_TRUE(registry.programEnded());
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowLife, HandOverOpensTheNextWindowFirstAndTheProgramGoesOn)
{
    a.show();
    // The unload handler does nothing here. Because `b` opens before `a` closes, the open count
    // never reaches zero.
    a.onUnload = [] {};
    // A button of a hands over: b opens, then a closes itself.
    b.show();
    a.close();
    EXPECT_FALSE(registry.programEnded());
    EXPECT_TRUE(b.isLoaded());
}

TEST_F(WindowLife, EndProgramEndsAtOnceWithoutAnyUnloadHandler)
{
    a.show();
    b.show();
    bool after = false;
    QPointer<FormWindow> windowOfB = b.window();
    a.onUnload = [&] { after = true; };
    // `endProgram` runs no unload handler: the log holds no unload and `after` stays false. Once
    // the deletions run, `b`'s window is gone.
    registry.endProgram();
    flushDeletes();
    EXPECT_TRUE(registry.programEnded());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(a.isLoaded());
    EXPECT_FALSE(b.isLoaded());
    EXPECT_TRUE(windowOfB.isNull());
    EXPECT_FALSE(after);
    EXPECT_EQ(log, (std::vector<std::string>{"a load", "b load"}));

    // After the program has ended, `show()` is refused.
    a.show(); // nothing opens once the program has ended
    EXPECT_FALSE(a.isLoaded());
}

TEST_F(WindowLife, EndProgramInsideALoadHandlerShowsNoWindow)
{
    // Ending the program from `formLoad` leaves the form unloaded and counts one quit.
    a.onLoad = [&] { registry.endProgram(); };
    a.show();
    EXPECT_TRUE(registry.programEnded());
    EXPECT_FALSE(a.isLoaded());
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowLife, EndProgramInsideAnUnloadHandlerStopsThere)
{
    a.show();
    b.show();
    // After `endProgram` inside `a`'s unload, `b` is not unloaded, so the log stops at "a unload".
    a.onUnload = [&] { registry.endProgram(); };
    a.close();
    EXPECT_TRUE(registry.programEnded());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a load", "b load", "a unload"}));
}

TEST_F(WindowLife, CloseBoxRunsTheUnloadHandlerAndClosesTheWindow)
{
    a.show();
    QCloseEvent event;
    // A close event, as from the close box, takes the same path as `close()`. `a` was the only
    // window, so the program ends.
    QApplication::sendEvent(a.window(), &event);
    EXPECT_FALSE(a.isLoaded());
    EXPECT_EQ(log, (std::vector<std::string>{"a load", "a unload"}));
    EXPECT_TRUE(registry.programEnded());
}

TEST_F(WindowLife, FormDestroyedWithItsWindowOpenLeavesNoWindow)
{
    std::vector<std::string> ownLog;
    QPointer<FormWindow> window;
    {
        TestForm c(registry, ownLog, "c");
        c.show();
        window = c.window();
    }
    // The form's destructor removes its window at once: the QPointer is null without any
    // `flushDeletes`.
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(registry.openCount(), 0);
}

TEST_F(WindowLife, WindowTimersEndWithTheWindowAlsoWhenTheirTickClosesIt)
{
    platform::testing::FakeClock clock;
    int ticks = 0;
    a.onLoad = [&] {
        platform::Timer* timer = a.window()->createTimer(clock);
        timer->setInterval(10);
        timer->setOnTick([&] {
            ++ticks;
            a.close();
        });
        timer->start();
    };
    b.show();
    a.show();
    // The 10 ms timer closes its window on the first tick. Advancing 100 ms still gives one tick,
    // because the timer ends with the window.
    clock.advance(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(a.isLoaded());
    EXPECT_EQ(clock.runningTimers(), 0);

    a.onLoad = [&] {
        for (int interval : {10, 20}) {
            platform::Timer* timer = a.window()->createTimer(clock);
            timer->setInterval(interval);
            timer->start();
        }
    };
    // Both running timers stop when their window closes.
    a.show();
    EXPECT_EQ(clock.runningTimers(), 2);
    a.close();
    EXPECT_EQ(clock.runningTimers(), 0);
}

TEST(FormWindow, ClientAreaIsSizedInTwipsAndTheWindowCentred)
{
    WindowRegistry registry;
    std::vector<std::string> log;
    TestForm form(registry, log, "f");
    form.show();
    FormWindow* window = form.window();
    window->addMenu(QStringLiteral("&File"));
    window->setClientSizeTwips(6795, 5865);
    // At 15 twips to a pixel, 6795 and 5865 twips give 453 and 391 pixels. The client keeps that
    // size although a menu was added first. Centring is allowed 2 pixels of slack.
    EXPECT_EQ(window->client()->size(), QSize(453, 391));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window->centreOnScreen();
    EXPECT_LE((window->frameGeometry().center() - available.center()).manhattanLength(), 2);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// A window larger than the screen, centred, or one whose stored place lies above or left of
// the screen, is moved so that its top-left corner is on the screen's available area; a
// stored place on the screen is kept.
TEST(FormWindow, ItsTopLeftCornerStaysOnTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QSize sizeTwips;
        std::optional<QPoint> storedTwips; // none: centred
        QPoint expected; // of the frame where it was moved, else of the window's inside
        bool moved;
    };
    // 200 pixels wider and 300 pixels taller than the available area, in twips.
    const QSize huge((available.width() + 200) * 15, (available.height() + 300) * 15);
    const Case cases[] = {
        {"centred, larger than the screen", huge, std::nullopt, available.topLeft(), true},
        {"stored above and left of the screen", QSize(1500, 1500), QPoint(-3000, -6000), available.topLeft(), true},
        {"stored on the screen", QSize(1500, 1500), QPoint(1500, 3000), available.topLeft() + QPoint(100, 200), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRegistry registry;
        std::vector<std::string> log;
        TestForm form(registry, log, "f");
        // `load()` creates the window without showing it, so size and place can be set before
        // `show()` applies the screen rule.
        form.load();
        FormWindow* window = form.window();
        window->setClientSizeTwips(c.sizeTwips.width(), c.sizeTwips.height());
        if (c.storedTwips) {
            window->setOpensCentred(false);
            // The stored place is given relative to the available area. (1500, 3000) twips lands
            // at (100, 200) pixels from its top-left corner.
            window->moveClientToTwips(c.storedTwips->x() + available.left() * 15,
                                      c.storedTwips->y() + available.top() * 15);
        }
        form.show();
        // A moved window is checked by its frame's corner; a kept one by the inside's corner,
        // since the stored place is of the client.
        EXPECT_EQ(c.moved ? window->frameGeometry().topLeft() : window->geometry().topLeft(), c.expected);
        form.close();
    }
}

TEST(FormWindow, BackgroundIsDrawnUnscaledFromTheTopLeftCorner)
{
    WindowRegistry registry;
    std::vector<std::string> log;
    TestForm form(registry, log, "f");
    form.show();
    QPixmap picture(10, 10);
    picture.fill(Qt::red);
    form.window()->setBackground(picture);
    const QImage shot = form.window()->client()->grab().toImage();
    // A 10×10 picture is red at (5, 5) but not at (50, 50), so it is neither stretched nor tiled.
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(50, 50), QColor(Qt::red));
}

} // namespace
