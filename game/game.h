#pragma once

#include <functional>
#include <memory>

#include <QIcon>
#include <QString>
#include <QStringList>

#include "game/sub_main.h"
#include "platform/forms.h"
#include "platform/services.h"

namespace game {

class IntroForm;
class GameFormLarge;
class StatsForm;
class OneStatForm;
class TimedGameForm;
class HelpAbout;

// One run of the game program: its services, its windows and the shared game variables.
// Windows reach one another only through here, and never touch another window's controls.
class Game {
public:
    // quitApplication runs when the program ends; tests leave it empty.
    explicit Game(const platform::Services& services, std::function<void()> quitApplication = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    const platform::Services& services() const { return m_services; }
    platform::WindowRegistry& registry() { return m_registry; }
    SubMain& subMain() { return m_subMain; }

    // The path of a file of the program folder.
    QString programFile(const QString& name) const;

    // How to Play: the help text in the text editor, without waiting.
    void openHelpText();
    // Edit the category file: a note that edits take effect at the next opening of the setup
    // screen, then the category file in the text editor.
    void editCategoryFile();

    IntroForm& introForm() { return *m_introForm; }
    GameFormLarge& gameFormLarge() { return *m_gameFormLarge; }
    StatsForm& statsForm() { return *m_statsForm; }
    OneStatForm& oneStatForm() { return *m_oneStatForm; }
    TimedGameForm& timedGameForm() { return *m_timedGameForm; }
    HelpAbout& helpAbout() { return *m_helpAbout; }

private:
    // A file of the program folder in the text editor; says so when nothing can open it.
    void openInEditor(const QString& name);

    platform::Services m_services;
    platform::WindowRegistry m_registry;
    SubMain m_subMain;
    std::unique_ptr<IntroForm> m_introForm;
    std::unique_ptr<GameFormLarge> m_gameFormLarge;
    std::unique_ptr<StatsForm> m_statsForm;
    std::unique_ptr<OneStatForm> m_oneStatForm;
    std::unique_ptr<TimedGameForm> m_timedGameForm;
    std::unique_ptr<HelpAbout> m_helpAbout;
};

// The icon of every game window.
QIcon gameWindowIcon();

// The setup screen's background picture.
inline constexpr char kIntroBackground[] = ":/pictures/intro_background.jpg";

// The pictures of the setup screen worth reading ahead while the program makes its first
// window (see platform::PicturePreload).
QStringList setupScreenPictures();

// The program's entry: seeds the random generator from the seconds since midnight and
// opens the setup screen without waiting.
void Main(Game& game);

} // namespace game
