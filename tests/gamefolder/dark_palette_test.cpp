// Every window of both programs keeps the colours its pictures were drawn for when the
// desktop's theme is dark.

#include "ready_folder.h"

#include "game/game.h"
#include "game/game_form_large.h"
#include "game/help_about.h"
#include "game/intro_form.h"
#include "game/one_stat_form.h"
#include "game/stats_form.h"
#include "game/sub_main.h"
#include "game/timed_game_form.h"
#include "installer/frm_card_install.h"
#include "installer/sound_install.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The dark theme's text colour, set on all three text roles, so any control that takes its colours
// from the theme shows it and fails the checks below.
const QColor kDarkText(238, 238, 236);

QPalette darkDesktop()
{
    // The QPalette(button, window) constructor derives the other roles from these two; the text
    // roles and Base are then set explicitly.
    QPalette dark(QColor(53, 53, 53), QColor(36, 36, 36));
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(role, kDarkText);
    dark.setColor(QPalette::Base, QColor(45, 45, 45));
    return dark;
}

// The desktop's palette for the length of a test.
class DarkDesktop {
public:
    // Saves the application palette and restores it in the destructor, so later tests in the same
    // process see the theme they started with.
    DarkDesktop() : m_before(QApplication::palette()) { QApplication::setPalette(darkDesktop()); }
    ~DarkDesktop() { QApplication::setPalette(m_before); }

private:
    QPalette m_before;
};

// Class name, object name and, for labels and buttons only, the text, so a failure says which
// control it was.
std::string describe(const QWidget* w)
{
    const QString text = qobject_cast<const QLabel*>(w) ? static_cast<const QLabel*>(w)->text()
                         : qobject_cast<const QAbstractButton*>(w)
                             ? static_cast<const QAbstractButton*>(w)->text()
                             : QString();
    return (QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
            QStringLiteral(" \"") + text + QLatin1Char('"'))
        .toStdString();
}

// Every control of a window: texts in the colours the windows give them (black unless
// the window says otherwise), buttons, lists and fields light with black texts.
void expectDesignColours(const platform::Form& form, const char* window)
{
    // Every failure below carries the window's name.
    SCOPED_TRACE(window);
    // A fatal failure returns from this helper only; the calling test goes on to its next window.
    ASSERT_TRUE(form.isLoaded());
    // The label colours the windows set themselves; a label in any other colour, the theme's light
    // text included, fails.
    const QList<QColor> given{Qt::black,           platform::menuBarColour(), QColor(255, 192, 128),
                              QColor(192, 192, 0), QColor(128, 255, 128),     QColor(0, 0, 192)};
    // Every descendant of the client area is checked, not only its direct children.
    for (QWidget* w : form.window()->client()->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QColor text = label->palette().color(QPalette::Active, label->foregroundRole());
            EXPECT_TRUE(given.contains(text)) << describe(w) << " in " << text.name().toStdString();
        } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black)) << describe(w);
            // Lightness runs from 0 to 255; above 180 keeps button faces light, where the theme's
            // would be dark.
            EXPECT_GT(w->palette().color(QPalette::Active, QPalette::Button).lightness(), 180) << describe(w);
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w)) {
            EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black)) << describe(w);
            // Fields and lists need a lighter base than buttons: above 230.
            EXPECT_GT(w->palette().color(QPalette::Active, QPalette::Base).lightness(), 230) << describe(w);
        }
    }
}

// The same colour read as for labels above, for checks on single labels.
QColor textColour(const QLabel* label)
{
    return label->palette().color(QPalette::Active, label->foregroundRole());
}

TEST(DarkDesktopTheme, EveryGameWindowKeepsTheColoursItsPicturesWereDrawnFor)
{
    DarkDesktop dark;
    gamefolder::ReadyFolderCopy folder;
    ASSERT_TRUE(folder.ok());
    platform::testing::FakePlatform fake(folder.path());
    fake.screen.width = 1024 * 15;
    game::Game game(fake.services);
    game::Main(game);
    expectDesignColours(game.introForm(), "setup screen");
    // This label keeps black where the theme would give light text.
    EXPECT_EQ(textColour(game.introForm().Label1), QColor(Qt::black));

    game.helpAbout().show();
    expectDesignColours(game.helpAbout(), "About");

    // The board is checked after the fake clock has moved on, with no real waiting.
    game.introForm().cmdBeginGameClick();
    fake.clock.advance(5000);
    expectDesignColours(game.gameFormLarge(), "board");
    // The board's lines in the light menu bar colour on the dark cloth, not the theme's.
    EXPECT_EQ(textColour(game.gameFormLarge().Label1), platform::menuBarColour());
    // Also checks that the bar colour is itself light.
    EXPECT_GT(platform::menuBarColour().lightness(), 180);

    game::SubMain& s = game.subMain();
    // PlayerCount is set on the shared SubMain before each show().
    s.PlayerCount = 2;
    game.statsForm().show();
    expectDesignColours(game.statsForm(), "ranking");
    s.PlayerCount = 1;
    game.oneStatForm().show();
    expectDesignColours(game.oneStatForm(), "one player");
    EXPECT_EQ(textColour(game.oneStatForm().Label6), QColor(255, 192, 128));
    EXPECT_EQ(textColour(game.oneStatForm().Label1), QColor(Qt::black));
    game.timedGameForm().show();
    expectDesignColours(game.timedGameForm(), "timed");
    // Ends the program before the fakes and the folder copy go out of scope.
    game.registry().endProgram();
}

TEST(DarkDesktopTheme, TheInstallersWindowKeepsItsColours)
{
    DarkDesktop dark;
    gamefolder::ReadyFolderCopy folder;
    ASSERT_TRUE(folder.ok());
    platform::testing::FakePlatform fake(folder.path());
    installer::SoundInstall program(fake.services);
    installer::Main(program);
    expectDesignColours(program.cardInstall(), "installer");
    // Checks the label and the status bar by name besides the general walk over the window.
    EXPECT_EQ(textColour(program.cardInstall().Label1), QColor(Qt::black));
    EXPECT_EQ(textColour(program.cardInstall().StatusBar1), QColor(Qt::black));
}

} // namespace
