#pragma once

// The setup screen of the game on the fake platform, opened on a game folder that holds the
// given category and preferences files: the way the game reads both files at every start.

#include "fuzz/fuzz_support.h"
#include "game/game.h"
#include "game/intro_form.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

#include <memory>

namespace fuzzsupport {

inline const QByteArray kShippedCfg =
    "\"catgy=0\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n\"timed=off\"\r\n\"gtime=1:00\"\r\n"
    "\"plyrs=1\"\r\n\"plyr1=Player 1\"\r\n\"plyr2=Player 2\"\r\n\"plyr3=Player 3\"\r\n"
    "\"plyr4=Player 4\"\r\n";
inline const QByteArray kTwoCategories =
    "[Categories]\r\n\"category=Farm Animals.FRM\"\r\n\"category=Bells.BEL\"\r\n";

struct SetupScreen {
    platform::testing::FakePlatform fake{scratchFolder()};
    std::unique_ptr<game::Game> game = std::make_unique<game::Game>(fake.services);

    SetupScreen() { game::Main(*game); }
    ~SetupScreen()
    {
        game->registry().endProgram();
        game.reset();
        // Closed windows go at the next turn of the event loop, which a fuzzer never runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    game::IntroForm& intro() { return game->introForm(); }
    bool running() { return !game->registry().programEnded() && intro().isLoaded(); }

    // What the screen shows, in one line.
    QString state()
    {
        game::IntroForm& f = intro();
        QString s = QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(f.Choose_Game_Type->currentIndex())
                        .arg(f.Choose_Category->currentIndex())
                        .arg(f.labAutoShuffle->text(), f.labTimeGame->text(), f.labCounter->text())
                        .arg(game->subMain().TimedGame);
        for (int n = 1; n <= 4; ++n)
            s += QLatin1Char('|') + f.Player[n]->text();
        return s;
    }
};

// Puts the two files into the game folder (a null text leaves the file out).
inline void writeSetupFiles(const QByteArray& ini, const QByteArray& cfg)
{
    ensureApplication();
    writeScratchFile(QStringLiteral("chimlet.ini"), ini);
    writeScratchFile(QStringLiteral("chimlet.cfg"), cfg);
}

} // namespace fuzzsupport
