#pragma once

#include "game/game.h"
#include "game/intro_form.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"
#include "printers.h"
#include "../../support/fixtures.h"

#include <QFile>
#include <QLineEdit>

#include <memory>

namespace setuptest {

// Every key, as the shipped file holds them.
inline const QString kFullCfg = QStringLiteral(
    "\"catgy=0\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n\"timed=off\"\r\n\"gtime=1:00\"\r\n"
    "\"plyrs=1\"\r\n\"plyr1=Player 1\"\r\n\"plyr2=Player 2\"\r\n\"plyr3=Player 3\"\r\n"
    "\"plyr4=Player 4\"\r\n");

inline const QString kTwoCategories =
    QStringLiteral("[Categories]\r\n\"category=Farm Animals.FRM\"\r\n\"category=Bells.BEL\"\r\n");

// A game folder with the interface sounds, a category file and a preferences file, and a game
// run on the fake platform. open() runs Main, which loads and shows the setup screen.
struct SetupScreen {
    testsupport::GameFolder folder;
    platform::testing::FakePlatform fake{folder.path()};
    std::unique_ptr<game::Game> game;

    explicit SetupScreen(const QString& cfg = kFullCfg, const QString& ini = kTwoCategories)
    {
        folder.addInterfaceSounds();
        if (!ini.isNull())
            folder.writeIni(ini);
        if (!cfg.isNull())
            folder.writeCfg(cfg);
        game = std::make_unique<game::Game>(fake.services);
    }

    // The windows go before the game: a form destroyed while open cannot reach its own
    // destroyControls() from the base destructor.
    ~SetupScreen() { game->registry().endProgram(); }

    void open() { game::Main(*game); }
    game::IntroForm& intro() { return game->introForm(); }
    game::SubMain& vars() { return game->subMain(); }
    bool ended() { return game->registry().programEnded(); }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto& box : fake.messages.shown)
            texts << box.text;
        return texts;
    }
    QByteArray cfgBytes() const
    {
        QFile file(folder.file(QStringLiteral("chimlet.cfg")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }
    // Shown name rows, by number.
    QList<int> shownRows()
    {
        QList<int> rows;
        for (int n = 1; n <= 4; ++n) {
            const bool label = !intro().labPlayer[n]->isHidden();
            const bool box = !intro().Player[n]->isHidden();
            if (label && box)
                rows << n;
            else if (label != box)
                rows << -n; // a half-shown row is a fault of its own
        }
        return rows;
    }
};

} // namespace setuptest
