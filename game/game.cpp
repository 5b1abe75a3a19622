#include "game/game.h"

#include "game/game_form_large.h"
#include "game/help_about.h"
#include "game/intro_form.h"
#include "game/one_stat_form.h"
#include "game/stats_form.h"
#include "game/timed_game_form.h"
#include "platform/files.h"
#include "platform/picture_preload.h"
#include "platform/widgets.h"

#include <QDir>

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
    openInEditor(QStringLiteral("chimlet.txt"));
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
    openInEditor(QStringLiteral("chimlet.ini"));
}

void Game::openInEditor(const QString& name)
{
    const QString path = platform::resolveNoCase(m_services.programFolder, name);
    m_services.launcher.openDocument(path, [this, path] {
        // The answer may come a moment later, when the program may have ended meanwhile.
        if (m_registry.programEnded())
            return;
        // Without a program to show the file the menu would seem to do nothing at all.
        m_services.messages.show(QStringLiteral("No program could be started to open ") +
                                     QDir::toNativeSeparators(path) + QStringLiteral("."),
                                 QStringLiteral("Belltrove!"), platform::MessageIcon::Critical,
                                 platform::MessageButtons::Ok);
    });
}

namespace {
constexpr char kIcon16[] = ":/pictures/game_icon_16.png";
constexpr char kIcon32[] = ":/pictures/game_icon.png";
} // namespace

QIcon gameWindowIcon()
{
    QIcon icon;
    icon.addPixmap(platform::takePicture(QString::fromLatin1(kIcon16)));
    icon.addPixmap(platform::takePicture(QString::fromLatin1(kIcon32)));
    return icon;
}

QStringList setupScreenPictures()
{
    // The window icons are small and wanted first, when the window is made: they are read
    // there. The background is wanted only after the menus and the first texts are made.
    return {QString::fromLatin1(kIntroBackground)};
}

void Main(Game& game)
{
    game.services().random.seedFromSecondsSinceMidnight();
    game.introForm().show();
}

} // namespace game
