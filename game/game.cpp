#include "game/game.h"

#include "game/game_form_large.h"
#include "game/help_about.h"
#include "game/intro_form.h"
#include "game/one_stat_form.h"
#include "game/stats_form.h"
#include "game/timed_game_form.h"
#include "platform/files.h"
#include "platform/widgets.h"

namespace game {

Game::Game(const platform::Services& services, std::function<void()> quitApplication)
    : m_services(services), m_registry(std::move(quitApplication))
{
    m_introForm = std::make_unique<IntroForm>(*this);
    m_gameFormLarge = std::make_unique<GameFormLarge>(*this);
    m_statsForm = std::make_unique<StatsForm>(*this);
    m_oneStatForm = std::make_unique<OneStatForm>(*this);
    m_timedGameForm = std::make_unique<TimedGameForm>(*this);
    m_helpAbout = std::make_unique<HelpAbout>(*this);
}

Game::~Game() = default;

QString Game::programFile(const QString& name) const
{
    return platform::joinPath(m_services.programFolder, name);
}

void Game::openHelpText()
{
    m_services.launcher.openDocument(
        platform::resolveNoCase(m_services.programFolder, QStringLiteral("chimlet.txt")));
}

void Game::editCategoryFile()
{
    m_services.messages.show(
        QStringLiteral("NOTE:  INI Changes will not take place until you re-run this program, or "
                       "choose PLAY AGAIN at the end of this game"),
        QStringLiteral("Belltrove! Information"), platform::MessageIcon::Information,
        platform::MessageButtons::Ok);
    // Another window may have ended the program while the note was shown.
    if (m_registry.programEnded())
        return;
    m_services.launcher.openDocument(
        platform::resolveNoCase(m_services.programFolder, QStringLiteral("chimlet.ini")));
}

QIcon gameWindowIcon()
{
    QIcon icon;
    icon.addPixmap(platform::loadPicture(QStringLiteral(":/pictures/game_icon_16.png")));
    icon.addPixmap(platform::loadPicture(QStringLiteral(":/pictures/game_icon.png")));
    return icon;
}

void Main(Game& game)
{
    game.services().random.seedFromSecondsSinceMidnight();
    game.introForm().show();
}

} // namespace game
