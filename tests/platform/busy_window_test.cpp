// A window whose handler works for long on the window thread: it takes no input and refuses
// to close meanwhile, input queued during the work is dropped rather than handled after it,
// and between pieces of the work the other pending events are handled.

#include "platform/busy_window.h"
#include "platform/forms.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using platform::BusyWindow;
using platform::Form;
using platform::FormWindow;

class OneButtonForm : public Form {
public:
    using Form::Form;
    platform::Button* button = nullptr;
    int clicks = 0;
    int unloads = 0;

protected:
    void createControls(FormWindow& window) override
    {
        window.setClientSizeTwips(4500, 3000);
        button = new platform::Button(window.client(), QStringLiteral("Go"));
        platform::placeTwips(button, 120, 120, 1500, 375);
        button->onClick = [this] { ++clicks; };
    }
    void destroyControls() override { button = nullptr; }
    void formUnload() override { ++unloads; }
};

// Input as the window system queues it: handled only when the event loop comes round.
void queueClickAndKey(QWidget* button)
{
    const QPointF centre = QRectF(button->rect()).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(button, new QMouseEvent(type, centre, button->mapToGlobal(centre),
                                                            Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                            Qt::NoModifier));
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(button, new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
}

TEST(BusyWindow, TakesNoInputRefusesToCloseAndDropsWhatWasQueued)
{
    platform::testing::FakeClock clock;
    platform::WindowRegistry registry;
    OneButtonForm form(registry);
    form.show();
    ASSERT_TRUE(form.isLoaded());
    {
        BusyWindow busy(*form.window(), clock);
        QTest::mouseClick(form.button, Qt::LeftButton);
        QTest::keyClick(form.button, Qt::Key_Space);
        form.window()->close(); // the close box, or the window manager's close request
        queueClickAndKey(form.button);
        clock.advance(BusyWindow::kAliveMs);
        busy.keepAlive();
        queueClickAndKey(form.button);
        EXPECT_EQ(form.clicks, 0);
        ASSERT_TRUE(form.isLoaded());
        EXPECT_EQ(form.unloads, 0);
    }
    // Nothing of it comes later either.
    QApplication::processEvents();
    EXPECT_EQ(form.clicks, 0);
    EXPECT_TRUE(form.isLoaded());

    // The work over, the window takes input and closes again.
    QTest::mouseClick(form.button, Qt::LeftButton);
    EXPECT_EQ(form.clicks, 1);
    form.window()->close();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(form.unloads, 1);
}

TEST(BusyWindow, HandlesOtherPendingEventsBetweenPiecesOfWorkAtMostEveryFewMilliseconds)
{
    platform::testing::FakeClock clock;
    platform::WindowRegistry registry;
    OneButtonForm form(registry);
    form.show();
    BusyWindow busy(*form.window(), clock);
    int ran = 0;
    QMetaObject::invokeMethod(form.window(), [&] { ++ran; }, Qt::QueuedConnection);
    busy.keepAlive(); // just begun
    EXPECT_EQ(ran, 0);
    clock.advance(BusyWindow::kAliveMs);
    busy.keepAlive();
    EXPECT_EQ(ran, 1);
}

} // namespace
