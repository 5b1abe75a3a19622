// The desktop side of a form window: its keys, its default button, its colours and its
// focus mark.

#include "platform/forms.h"
#include "platform/widgets.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Form;
using platform::FormWindow;
using platform::WindowRegistry;

// A window with a field, a list, two buttons and a label; `defaultButton` and
// `cancelButton` are its default and cancel button where set.
class KeyForm : public Form {
public:
    explicit KeyForm(WindowRegistry& registry) : Form(registry) {}

    QLineEdit* field = nullptr;
    platform::ChoiceList* list = nullptr;
    platform::Button* play = nullptr;
    platform::Button* exit = nullptr;
    platform::Label* label = nullptr;
    bool withDefaults = true;
    std::vector<std::string> clicks;
    std::vector<int> keys;

protected:
    void createControls(FormWindow& window) override
    {
        window.setClientSizeTwips(6000, 3000);
        QWidget* client = window.client();
        label = new platform::Label(client, QStringLiteral("Player:"));
        label->setTransparent(true);
        platform::placeTwips(label, 120, 120, 1500, 375);
        field = new QLineEdit(client);
        platform::placeTwips(field, 1800, 120, 2000, 375);
        list = new platform::ChoiceList(client);
        list->addItems({QStringLiteral("one"), QStringLiteral("two")});
        platform::placeTwips(list, 1800, 600, 2000, 375);
        exit = new platform::Button(client, QStringLiteral("Exit"));
        platform::placeTwips(exit, 120, 2000, 1800, 375);
        exit->onClick = [this] { clicks.push_back("exit"); };
        play = new platform::Button(client, QStringLiteral("Play Again"));
        platform::placeTwips(play, 2400, 2000, 1800, 375);
        play->onClick = [this] { clicks.push_back("play"); };
        if (withDefaults) {
            window.setDefaultButton(play);
            window.setCancelButton(exit);
        }
        window.onKeyPress = [this](int key) { keys.push_back(key); };
        exit->setFocus();
    }
    void destroyControls() override { field = nullptr, list = nullptr, play = exit = nullptr; }
};

class FormWindowTest : public ::testing::Test {
protected:
    ~FormWindowTest() override
    {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the form as the active window, as a player finds it.
    void open()
    {
        form->show();
        QApplication::setActiveWindow(form->window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->window()));
    }

    // Presses a key on whatever control has the focus, as the keyboard does.
    void press(Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form->window();
        QTest::keyClick(target, key);
    }

    WindowRegistry registry;
    std::unique_ptr<KeyForm> form = std::make_unique<KeyForm>(registry);
};

TEST_F(FormWindowTest, EnterPressesTheFocusedButtonElseTheDefaultButtonAndEscTheCancelButton)
{
    open();
    ASSERT_EQ(QApplication::focusWidget(), form->exit);
    press(Qt::Key_Return);
    form->play->setFocus();
    press(Qt::Key_Enter);
    // Controls that are not buttons pass Enter to the window: the default button takes it.
    for (QWidget* control : {static_cast<QWidget*>(form->field), static_cast<QWidget*>(form->list)}) {
        control->setFocus();
        press(Qt::Key_Return);
    }
    form->play->setFocus();
    press(Qt::Key_Escape);
    EXPECT_EQ(form->clicks, (std::vector<std::string>{"exit", "play", "play", "play", "exit"}));
    EXPECT_TRUE(form->keys.empty()) << "the window's key handler saw a key a button took";
}

TEST_F(FormWindowTest, TheDefaultFrameMovesToTheFocusedButtonAndBackToTheDefaultButton)
{
    open();
    // Opened with the focus on Exit, Exit wears the frame that Enter will press.
    EXPECT_TRUE(form->exit->isDefault());
    EXPECT_FALSE(form->play->isDefault());
    form->field->setFocus();
    EXPECT_TRUE(form->play->isDefault());
    EXPECT_FALSE(form->exit->isDefault());
    form->exit->setFocus();
    EXPECT_TRUE(form->exit->isDefault());
    EXPECT_FALSE(form->play->isDefault());
}

TEST_F(FormWindowTest, WithoutADefaultButtonTheWindowsKeyHandlerHasEnterAndEsc)
{
    form->withDefaults = false;
    open();
    form->field->setFocus();
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    EXPECT_EQ(form->keys, (std::vector<int>{13, 27}));
    EXPECT_TRUE(form->clicks.empty());
    form->field->setFocus();
    EXPECT_FALSE(form->play->isDefault());
    EXPECT_FALSE(form->exit->isDefault());
}

QPalette darkPalette()
{
    QPalette dark(QColor(53, 53, 53), QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
    dark.setColor(QPalette::ButtonText, QColor(238, 238, 236));
    dark.setColor(QPalette::Text, QColor(238, 238, 236));
    dark.setColor(QPalette::Base, QColor(45, 45, 45));
    return dark;
}

// How a label is seen on its window: the share of light pixels (the background) and the
// number of near-black ones (its letters).
struct Seen {
    double lightShare = 0;
    int black = 0;
};

Seen seenOnWindow(QWidget* label)
{
    const QImage image = label->parentWidget()->grab(label->geometry()).toImage();
    Seen seen;
    int light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int lightness = image.pixelColor(x, y).lightness();
            light += lightness > 180;
            seen.black += lightness < 60;
        }
    seen.lightShare = double(light) / (image.width() * image.height());
    return seen;
}

TEST_F(FormWindowTest, UnderADarkDesktopThemeTheWindowKeepsBlackTextsAndLightControls)
{
    const QPalette before = QApplication::palette();
    QApplication::setPalette(darkPalette());
    open();
    const QColor black(Qt::black);
    EXPECT_EQ(form->label->palette().color(form->label->foregroundRole()), black);
    EXPECT_EQ(form->play->palette().color(QPalette::ButtonText), black);
    EXPECT_EQ(form->field->palette().color(QPalette::Text), black);
    EXPECT_EQ(form->list->palette().color(QPalette::ButtonText), black);
    EXPECT_GT(form->play->palette().color(QPalette::Button).lightness(), 180);
    EXPECT_GT(form->field->palette().color(QPalette::Base).lightness(), 230);
    // As drawn: the label's letters are black over the window's light background.
    const Seen seen = seenOnWindow(form->label);
    EXPECT_GT(seen.lightShare, 0.6);
    EXPECT_GT(seen.black, 20);
    EXPECT_GT(form->field->grab().toImage().pixelColor(form->field->width() - 4, form->field->height() / 2).lightness(), 230);
    QApplication::setPalette(before);
}

TEST_F(FormWindowTest, TheFocusedButtonShowsADottedMarkInsideIt)
{
    platform::useDesignLook();
    open();
    auto blackOnTheMark = [](QWidget* button) {
        const QImage image = button->grab().toImage();
        int count = 0;
        for (int x = 4; x < image.width() - 4; ++x)
            count += image.pixelColor(x, 4).lightness() < 40;
        return count;
    };
    const int width = form->exit->width();
    // Every other pixel along the top edge of the mark, inside the button's border.
    EXPECT_GT(blackOnTheMark(form->exit), (width - 8) / 3);
    EXPECT_EQ(blackOnTheMark(form->play), 0);
    form->play->setFocus();
    EXPECT_EQ(blackOnTheMark(form->exit), 0);
    EXPECT_GT(blackOnTheMark(form->play), (width - 8) / 3);
}

} // namespace
