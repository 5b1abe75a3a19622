/*
 * Builds the setup screen each time it opens and handles its lists, menus and click sounds.
 * createControls lays every control out in twips, wires each one to its handler and sets the tab
 * order; destroyControls nulls every pointer and drops the sound player when the window goes.
 * formLoad then resets the timed and shuffle modes, hides player rows 2 to 4, reads the
 * preferences and then the categories, stopping as soon as either has ended the program, and
 * finally selects the saved category. Handlers that show a message box check ended() or a control
 * pointer afterwards, since the program may end or the window close while the box is up.
 */
#include "game/intro_form.h"

#include "controls/vodav.h"
#include "game/game.h"
#include "game/help_about.h"
#include "platform/files.h"
#include "platform/picture_preload.h"
#include "platform/widgets.h"

#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QPixmap>
#include <QValidator>

namespace game {

namespace {

// A plain label in the given font, placed in twips; callers decide on transparency and focus.
platform::Label* makeLabel(QWidget* parent, const QString& text, int left, int top, int width,
                           int height, const QFont& font)
{
    auto* label = new platform::Label(parent, text);
    label->setFont(font);
    platform::placeTwips(label, left, top, width, height);
    return label;
}

// The boxed style, a single border with centred text, is used for the three value displays: time
// limit, player count and shuffle setting.
platform::Label* makeBoxedLabel(QWidget* parent, const QString& text, int left, int top,
                                int width, int height, const QFont& font)
{
    platform::Label* label = makeLabel(parent, text, left, top, width, height, font);
    label->setSingleBorder(true);
    label->setCentred(true);
    return label;
}

// The click handler is moved into the button, so each button carries its own lambda bound to this
// form.
platform::Button* makeButton(QWidget* parent, const QString& caption, int left, int top,
                             int width, int height, const QFont& font,
                             std::function<void()> onClick)
{
    auto* button = new platform::Button(parent, caption);
    button->setFont(font);
    platform::placeTwips(button, left, top, width, height);
    button->onClick = std::move(onClick);
    return button;
}

// A one-line text box holds no line break: pasted text comes in on one line, a blank for
// each break, as the box already shows it. A break in a name would split its chimlet.cfg
// line in two, leaving a stray item in the file for ever. A tab (from a name read from the
// file) shows as a blank, not as a wide gap, and so does a NUL byte, which the box would
// show as nothing and the board's labels as a box.
class OneLine : public QValidator {
public:
    using QValidator::QValidator;
    // Each character is rewritten in place and the state is always Acceptable, so no keystroke or
    // paste is refused; a pasted "a\r\nb" becomes "a  b".
    State validate(QString& input, int&) const override
    {
        for (QChar& c : input) {
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
                c == QChar(u'\0'))
                c = QLatin1Char(' ');
        }
        return Acceptable;
    }
};

} // namespace

IntroForm::IntroForm(Game& game) : platform::Form(game.registry()), m_game(game) {}

// Destroying a still-loaded setup screen ends the program, since it is the window every game
// returns to.
IntroForm::~IntroForm()
{
    // The base destructor can no longer reach destroyControls().
    if (isLoaded())
        m_game.registry().endProgram();
}

// True once the program has ended or this window has closed, which is what each step after a
// message box must check.
bool IntroForm::ended() const
{
    return m_game.registry().programEnded() || !isLoaded();
}

void IntroForm::createControls(platform::FormWindow& window)
{
    window.setWindowTitle(QStringLiteral("Belltrove!"));
    window.setWindowIcon(gameWindowIcon());

    QMenu* mnuFile = window.addMenu(QStringLiteral("&File"));
    window.addMenuEntry(mnuFile, QStringLiteral("E&xit"), [this] { mnuExitClick(); });
    QMenu* mnuEdit = window.addMenu(QStringLiteral("&Edit Categories"));
    window.addMenuEntry(mnuEdit, QStringLiteral("&Run Sound Installer"), [this] { mnuRunClick(); });
    window.addMenuEntry(mnuEdit, QStringLiteral("Edit &INI File Directly"),
                        [this] { mnuEditINIClick(); });
    QMenu* mnuHelp = window.addMenu(QStringLiteral("&Help"));
    const QKeySequence f1(Qt::Key_F1);
    window.addMenuEntry(mnuHelp, QStringLiteral("&How to Play"), [this] { mnuHowToClick(); }, &f1);
    window.addMenuEntry(mnuHelp, QStringLiteral("&About"), [this] { mnuHelpAboutClick(); });

    window.setFixedBorder(true);
    window.setClientSizeTwips(6795, 5865);
    // The background is taken from the preloaded pictures rather than loaded from a file at each
    // opening.
    window.setBackground(platform::takePicture(QString::fromLatin1(kIntroBackground)));

    QWidget* client = window.client();
    const QFont bold12 = platform::designFont(12, true);
    const QFont small = platform::designFont(13.5, false);

    Label1 = makeLabel(client, QStringLiteral("Sound Category:"), 240, 720, 2535, 375, bold12);
    Label1->setTransparent(true);

    Choose_Category = new platform::ChoiceList(client);
    Choose_Category->setFont(bold12);
    platform::placeTwips(Choose_Category, 2640, 720, 3615, 420);
    Choose_Category->addItem(QStringLiteral(" Random (all categories)"));
    // Both lists start with nothing chosen; formLoad picks entry 0 and then the saved category.
    Choose_Category->choose(-1);
    Choose_Category->onClick = [this] { chooseCategoryClick(); };
    Choose_Category->onDropDown = [this] { chooseCategoryDropDown(); };

    Label3 = makeLabel(client, QStringLiteral("Game Size:"), 840, 1200, 1695, 375, bold12);
    Label3->setTransparent(true);

    Choose_Game_Type = new platform::ChoiceList(client);
    Choose_Game_Type->setFont(bold12);
    platform::placeTwips(Choose_Game_Type, 2640, 1320, 3615, 420);
    Choose_Game_Type->addItems({QStringLiteral("Small - 20 Cards"),
                                QStringLiteral("Medium - 30 Cards"),
                                QStringLiteral("Large - 42 Cards")});
    Choose_Game_Type->choose(-1);
    Choose_Game_Type->onClick = [this] { chooseGameTypeClick(); };
    Choose_Game_Type->onDropDown = [this] { chooseGameTypeDropDown(); };

    cmdTimedGame = makeButton(client, QStringLiteral("Time Game"), 240, 1920, 1575, 375, bold12,
                              [this] { cmdTimedGameClick(); });
    cmdTimeMinus = makeButton(client, QStringLiteral("-"), 2160, 1920, 375, 375, small,
                              [this] { cmdTimeMinusClick(); });
    labTimeGame = makeBoxedLabel(client, QStringLiteral("1:00"), 2520, 1920, 735, 375, bold12);
    cmdTimePlus = makeButton(client, QStringLiteral("+"), 3240, 1920, 375, 375, small,
                             [this] { cmdTimePlusClick(); });
    // The minus, time and plus controls start hidden and disabled, so the time limit cannot change
    // while the game is untimed.
    for (QWidget* w : {static_cast<QWidget*>(cmdTimeMinus), static_cast<QWidget*>(labTimeGame),
                       static_cast<QWidget*>(cmdTimePlus)}) {
        w->setVisible(false);
        w->setEnabled(false);
    }

    labPlayers = makeLabel(client, QStringLiteral("Players:"), 3960, 2280, 975, 375, bold12);
    labPlayers->setTransparent(true);
    cmdMinus = makeButton(client, QStringLiteral("-"), 5040, 2280, 375, 375, small,
                          [this] { cmdMinusClick(); });
    labCounter = makeBoxedLabel(client, QStringLiteral("1"), 5400, 2280, 495, 375, small);
    cmdPlus = makeButton(client, QStringLiteral("+"), 5880, 2280, 375, 375, small,
                         [this] { cmdPlusClick(); });

    cmdAutoShuffle = makeButton(client, QStringLiteral("Intermittent Shuffle:"), 240, 2520, 2655,
                                375, bold12, [this] { cmdAutoShuffleClick(); });
    labAutoShuffle = makeBoxedLabel(client, QStringLiteral("off"), 2880, 2520, 735, 375, bold12);

    // Index 0 is the hidden spare's row, sharing its top with Begin Game; rows 1 to 4 step down by
    // 480 twips.
    static const int rowTops[5] = {5280, 3120, 3600, 4080, 4560};
    for (int n = 1; n <= 4; ++n) {
        const QString caption = n < 4 ? QStringLiteral("Player %1 Name:").arg(n)
                                      : QStringLiteral("Player 4 Name");
        labPlayer[n] = makeLabel(client, caption, 600, rowTops[n], 1935, 375, bold12);
        labPlayer[n]->setTransparent(true);
        Player[n] = new QLineEdit(QStringLiteral("Player %1").arg(n), client);
        Player[n]->setFont(bold12);
        Player[n]->setValidator(new OneLine(Player[n]));
        // Room for the key in front: a longer name would be saved as an item that the next
        // load refuses, ending every later start of the game.
        Player[n]->setMaxLength(static_cast<int>(kMaxPrefItemLength) - 6);
        platform::placeTwips(Player[n], 2880, rowTops[n], 3375, 420);
    }

    cmdBeginGame = makeButton(client, QStringLiteral("Begin Game"), 4560, 5280, 1695, 375, bold12,
                              [this] { cmdBeginGameClick(); });

    // Spares at index 0: hidden and disabled, never used.
    labPlayer[0] = makeLabel(client, QStringLiteral("Player 0 Name"), 2880, 5280, 1215, 255, QFont());
    Player[0] = new QLineEdit(QStringLiteral("Dummy field to skip Index 0"), client);
    platform::placeTwips(Player[0], 2040, 5280, 2055, 315);
    for (QWidget* w : {static_cast<QWidget*>(labPlayer[0]), static_cast<QWidget*>(Player[0])}) {
        w->setVisible(false);
        w->setEnabled(false);
    }

    // The sound player lives only as long as the controls; destroyControls resets it, so playSound
    // must not run while the window is closed.
    DedozWave1 = std::make_unique<controls::VOdav>(m_game.services().sound);

    // Tab moves from Begin Game through the lists, the time and player buttons and the four names
    // to Intermittent Shuffle.
    QWidget* const focusOrder[] = {cmdBeginGame, Choose_Category, Choose_Game_Type, cmdTimedGame,
                                   cmdTimeMinus, cmdTimePlus,     cmdMinus,         cmdPlus,
                                   Player[1],    Player[2],       Player[3],        Player[4],
                                   cmdAutoShuffle};
    for (std::size_t i = 0; i + 1 < std::size(focusOrder); ++i)
        QWidget::setTabOrder(focusOrder[i], focusOrder[i + 1]);
    // Display-only controls are taken out of the focus chain so Tab skips them.
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(labTimeGame), static_cast<QWidget*>(labPlayers),
                       static_cast<QWidget*>(labCounter), static_cast<QWidget*>(labAutoShuffle)})
        w->setFocusPolicy(Qt::NoFocus);
    cmdBeginGame->setFocus();
}

void IntroForm::destroyControls()
{
    Label1 = nullptr;
    Choose_Category = nullptr;
    Label3 = nullptr;
    Choose_Game_Type = nullptr;
    cmdTimedGame = nullptr;
    cmdTimeMinus = nullptr;
    labTimeGame = nullptr;
    cmdTimePlus = nullptr;
    labPlayers = nullptr;
    cmdMinus = nullptr;
    labCounter = nullptr;
    cmdPlus = nullptr;
    cmdAutoShuffle = nullptr;
    labAutoShuffle = nullptr;
    // Both arrays are cleared whole, the spare at index 0 included.
    labPlayer.fill(nullptr);
    Player.fill(nullptr);
    cmdBeginGame = nullptr;
    DedozWave1.reset();
}

void IntroForm::formLoad()
{
    SubMain& vars = m_game.subMain();
    vars.TimedGame = kFalse;
    vars.IntermittentShuffle = kFalse;
    // Defaults come first, so any setting missing from chimlet.cfg keeps them; only the first
    // player row shows until the player count is raised.
    for (int n = 2; n <= 4; ++n)
        showRow(n, false);
    Choose_Category->choose(0);
    Choose_Game_Type->choose(0);
    LoadPreferences();
    if (ended())
        return;
    LoadCategories();
    if (ended())
        return;
    // The Random entry has no prefix, whatever LoadCategories or the preferences left at index 0.
    vars.CategoryPrefix[0].clear();
    // The saved category is applied only after the list is filled and only when in range: with two
    // categories the list holds 3 entries, so a saved 3 is ignored and Random stays chosen.
    if (SavedCategory >= 0 && SavedCategory < Choose_Category->count())
        Choose_Category->choose(SavedCategory);
}

void IntroForm::playSound(const QString& fileName)
{
    // The name is resolved through Game against the program's files before each play.
    DedozWave1->setWaveFile(m_game.programFile(fileName));
    DedozWave1->PlayWave();
}

void IntroForm::showRow(int n, bool shown)
{
    labPlayer[n]->setVisible(shown);
    Player[n]->setVisible(shown);
}

void IntroForm::chooseCategoryClick()
{
    playSound(QStringLiteral("_sw04.wav"));
}

void IntroForm::chooseCategoryDropDown()
{
    playSound(QStringLiteral("_sw03.wav"));
}

void IntroForm::chooseGameTypeClick()
{
    const int width = m_game.services().screen.widthTwips();
    // A Large game on a narrower screen is refused and the choice falls back to Medium.
    if (Choose_Game_Type->currentIndex() == 2 && width < 12000) {
        m_game.services().messages.show(
            QStringLiteral("Cannot play Large Game if screen resolution is less than 800 x 600."),
            QStringLiteral("Belltrove! Information"), platform::MessageIcon::Information,
            platform::MessageButtons::Ok);
        if (!Choose_Game_Type)
            return; // the program ended while the box was shown
        Choose_Game_Type->choose(1);
    }
    // The sound player is gone if the window closed while the message box was up.
    if (DedozWave1)
        playSound(QStringLiteral("_sw04.wav"));
}

void IntroForm::chooseGameTypeDropDown()
{
    playSound(QStringLiteral("_sw03.wav"));
}

void IntroForm::mnuExitClick()
{
    const auto answer = m_game.services().messages.show(
        QStringLiteral("Are you sure you want to exit?"), QString(), platform::MessageIcon::None,
        platform::MessageButtons::YesNo);
    // Any answer but Yes leaves the setup screen open.
    if (answer == platform::MessageAnswer::Yes)
        close();
}

void IntroForm::mnuRunClick()
{
    const platform::Services& services = m_game.services();
    if (!services.launcher.startProgram(
            platform::joinPath(services.programFolder, QStringLiteral("belltrove sound install")),
            {})) {
        // Ending the game here would leave the player with no window at all.
        services.messages.show(QStringLiteral("The Belltrove! Sound Installer could not be started."),
                               QStringLiteral("Belltrove! Error!"), platform::MessageIcon::Critical,
                               platform::MessageButtons::Ok);
        return;
    }
    // Once the installer has started, the setup screen closes and the program ends.
    close();
    m_game.registry().endProgram();
}

void IntroForm::mnuEditINIClick()
{
    m_game.editCategoryFile();
}

void IntroForm::mnuHowToClick()
{
    m_game.openHelpText();
}

void IntroForm::mnuHelpAboutClick()
{
    // The About window is shared through Game, so opening it again shows the same form.
    m_game.helpAbout().show();
}

} // namespace game
