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

// What the setup screen shows, in one line: the lists' entries, the two switches (label and
// flag together), the time limit, the count with the shown name rows, and the four names.
inline QString screenState(SetupScreen& s)
{
    game::IntroForm& f = s.intro();
    const bool flagShuffle = s.vars().IntermittentShuffle == game::kTrue;
    QString inter = f.labAutoShuffle->text();
    if ((inter == "on") != flagShuffle)
        inter += "/flag mismatch";
    const bool timeShown = !f.cmdTimePlus->isHidden() && f.cmdTimePlus->isEnabled() &&
                           !f.labTimeGame->isHidden() && !f.cmdTimeMinus->isHidden();
    const bool countShown = !f.labCounter->isHidden() && !f.cmdPlus->isHidden() &&
                            !f.cmdMinus->isHidden() && !f.labPlayers->isHidden();
    QString timed = s.vars().TimedGame ? "on" : "off";
    if (timeShown != bool(s.vars().TimedGame) || countShown == timeShown)
        timed += "/controls mismatch";
    QStringList rows, names;
    for (int r : s.shownRows())
        rows << QString::number(r);
    for (int n = 1; n <= 4; ++n)
        names << f.Player[n]->text();
    return QStringLiteral("size=%1 cat=%2 inter=%3 timed=%4 time=%5 count=%6 rows=%7 names=%8")
        .arg(f.Choose_Game_Type->currentIndex())
        .arg(f.Choose_Category->currentIndex())
        .arg(inter, timed, f.labTimeGame->text(), f.labCounter->text(), rows.join(","),
             names.join("|"));
}

inline QByteArray quoted(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += "\"" + line.toUtf8() + "\"\r\n";
    return bytes;
}

inline const QString kDefaults = QStringLiteral(
    "size=0 cat=0 inter=off timed=off time=1:00 count=1 rows=1 names=Player 1|Player 2|Player 3|Player 4");

inline QString state(const QString& changes)
{
    // Starts from the stored screen and replaces the named fields.
    QString result = kDefaults;
    for (const QString& change : changes.split(';', Qt::SkipEmptyParts)) {
        const QString key = change.section('=', 0, 0) + "=";
        const qsizetype at = result.indexOf(key);
        const qsizetype end = key == "names=" ? result.size() : result.indexOf(' ', at);
        result.replace(at, end - at, change);
    }
    return result;
}

} // namespace setuptest
