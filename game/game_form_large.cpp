/*
 * Builds and runs the board window. createControls counts each opening in m_opening and makes the
 * 43 places, the labels, the stop picture, the timers and the sound control on the designed
 * 42-card grid. formLoad then resets the game, fits the window to the board size through layOut,
 * pairs the sounds and starts Timer1 for the deal. Positions are in twips, with one BoardLayout
 * for each of the three board sizes, chosen by PairCount. A game ends either through FinishGame,
 * which opens the matching results window, or when the countdown in timeDisplayTick runs out; both
 * let the closing sound play on past close.
 */
#include "game/game_form_large.h"

#include "controls/vodav.h"
#include "game/game.h"
#include "platform/widgets.h"
#include "game/help_about.h"
#include "game/one_stat_form.h"
#include "game/stats_form.h"
#include "game/sub_main.h"
#include "game/timed_game_form.h"
#include "platform/clock.h"
#include "platform/services.h"

#include <QApplication>
#include <QIcon>
#include <QKeySequence>

#include <algorithm>

namespace game {

namespace {

// The height, in twips, of every design label.
constexpr int kLabelHeight = 375;

// The design's place of card n on a grid of `columns` columns.
QPoint placeOnGrid(int n, int columns, int left0, int top0)
{
    // Places are 960 twips apart both ways and numbered row by row from 1: with 7 columns, card 8
    // sits at (left0, top0 + 960) and card 7 at (left0 + 5760, top0).
    return {left0 + 960 * ((n - 1) % columns), top0 + 960 * ((n - 1) / columns)};
}

// One board size: everything the layout changes from the designed 42-card board.
struct BoardLayout {
    // Rows follow from the card count: 5 columns by 4 rows for 20 cards, 6 by 5 for 30 and 7 by 6
    // for 42.
    int columns;
    // Place 1's top-left corner. Every position in this struct is in twips except the client size.
    int placeLeft, placeTop;
    int clientWidthPx, clientHeightPx; // the background picture's size
    // The board picture's number in m_imageList1, which holds three pictures.
    int background;
    int label1Width;
    QPoint labReShuffle;
    QPoint imgStop;
    QRect label2; // left, top, width (height unused)
    int label3Left, label3Top, label3Width;
    int label4Left, label4Width;
    int lowTimeLeft, lowTimeWidth;
    int timeDisplayLeft, timeDisplayWidth;
};

// Initialised in field order: 20 cards on 5 columns starting at (600, 720), a client of 389 by 368
// pixels, board picture 1, and Label3's line at top 4920.
const BoardLayout kLayout20{5,    600,  720,  389,  368,  1, 5655, {1560, 0}, {120, 5040},
                            {120, 4560, 5535, 0}, 600, 4920, 1575, 2160, 615, 3840, 615, 4560,
                            615};
const BoardLayout kLayout30{6,    600,  600,  464,  418,  2, 7215, {2280, 0}, {120, 5760},
                            {600, 5400, 5655, 0}, 1560, 5760, 1095, 3000, 495, 4680, 735, 5520,
                            615};
const BoardLayout kLayout42{7,    480,  480,  503,  470,  3, 7335, {2760, 0}, {120, 6600},
                            {360, 6240, 6615, 0}, 1440, 6600, 1335, 3000, 495, 5760, 615, 6480,
                            615};

// Keyed on PairCount: 10 pairs give the 20-card layout, 15 the 30-card one, and any other count
// the 42-card one.
const BoardLayout& layoutFor(int pairCount)
{
    if (pairCount == 10)
        return kLayout20;
    if (pairCount == 15)
        return kLayout30;
    return kLayout42;
}

// Every board label is centred, transparent and kLabelHeight high, in the 12-point design font.
platform::Label* designLabel(QWidget* parent, int left, int top, int width, const QString& text)
{
    auto* label = new platform::Label(parent, text);
    placeTwips(label, left, top, width, kLabelHeight);
    label->setCentred(true);
    label->setTransparent(true);
    label->setFont(platform::designFont(12, true));
    return label;
}

} // namespace

GameFormLarge::GameFormLarge(Game& game) : platform::Form(game.registry()), m_game(game) {}

GameFormLarge::~GameFormLarge() = default;

// The picture showCover last set on a place, or 0 when the board is not loaded or the index lies
// outside 0 to 42.
int GameFormLarge::coverShown(int index) const
{
    if (!isLoaded() || index < 0 || index > 42)
        return 0;
    return m_coverShown[static_cast<size_t>(index)];
}

void GameFormLarge::createControls(platform::FormWindow& window)
{
    // Numbers this opening; deal and mnuExitClick compare it after a wait to know whether this is
    // still the board they began on.
    ++m_opening;
    window.setWindowTitle(QStringLiteral("Belltrove!"));
    window.setWindowIcon(gameWindowIcon());
    window.setFixedBorder(true);

    QMenu* mnuFile = window.addMenu(QStringLiteral("&File"));
    window.addMenuEntry(mnuFile, QStringLiteral("E&xit"), [this] { mnuExitClick(); });
    QMenu* mnuHelp = window.addMenu(QStringLiteral("&Help"));
    const QKeySequence f1(Qt::Key_F1);
    window.addMenuEntry(mnuHelp, QStringLiteral("&How to Play"), [this] { mnuHowToClick(); },
                        &f1);
    window.addMenuEntry(mnuHelp, QStringLiteral("&About"), [this] { mnuAboutClick(); });
    // The window starts at the 42-card size; layOut resizes it to the game's board.
    window.setClientSizeTwips(kLayout42.clientWidthPx * platform::kTwipsPerPixel,
                              kLayout42.clientHeightPx * platform::kTwipsPerPixel);

    // Seven cover pictures and three board backgrounds; showCover and layOut pick from them by
    // number.
    m_coverList = platform::ImageList();
    for (int i = 1; i <= 7; ++i)
        m_coverList.add(platform::loadPicture(QStringLiteral(":/pictures/cover_%1.png").arg(i)));
    m_imageList1 = platform::ImageList();
    for (int i = 1; i <= 3; ++i)
        m_imageList1.add(platform::loadPicture(QStringLiteral(":/pictures/board_%1.jpg").arg(i)));

    QWidget* client = window.client();
    m_coverShown.fill(0);
    // Place 0 is a spare beside the 42 grid places. Every place starts disabled on the 7-column
    // grid, and formLoad moves or hides places for smaller boards.
    for (int n = 0; n <= 42; ++n) {
        auto* place = new platform::Picture(client);
        if (n == 0) {
            placeTwips(place, -240, 360, 615, 735);
            // The spare lies off the grid and must never swallow a click.
            place->hide();
        } else {
            const QPoint at = placeOnGrid(n, 7, 480, 480);
            placeTwips(place, at.x(), at.y(), 795, 855);
        }
        place->setEnabled(false);
        place->onClick = [this, n] { cardClick(n); };
        card[static_cast<size_t>(n)] = place;
    }

    // The board's lines in the light menu bar colour, whatever the desktop's theme.
    const QColor menuBarColour = platform::menuBarColour();
    // The labels start at their 42-card positions; layOut moves them.
    Label1 = designLabel(client, 120, 120, 7335, {});
    Label2 = designLabel(client, 360, 6240, 6615, {});
    Label3 = designLabel(client, 1440, 6600, 1335, {});
    Label4 = designLabel(client, 3000, 6600, 495, {});
    for (platform::Label* label : {Label1, Label2, Label3, Label4})
        label->setTextColour(menuBarColour);
    labLowTime = designLabel(client, 5760, 6600, 615, QStringLiteral("==>"));
    labLowTime->setTextColour(QColor(192, 192, 0));
    labLowTime->hide();
    labTimeDisplay = designLabel(client, 6480, 6600, 615, {});
    labTimeDisplay->setTextColour(QColor(192, 192, 0));
    labTimeDisplay->hide();
    labReShuffle = designLabel(client, 2760, 0, 2295, QStringLiteral("Reprogramming"));
    labReShuffle->setFont(platform::designFont(13.5, false));
    labReShuffle->setTextColour(QColor(128, 255, 128));
    labReShuffle->hide();

    imgStop = new platform::Picture(client);
    placeTwips(imgStop, 120, 6600, 375, 375);
    imgStop->setPicture(platform::loadPicture(QStringLiteral(":/pictures/stop.png")));
    imgStop->setToolTip(QStringLiteral("If you're tired of waiting for the second sound to "
                                       "play, Press SPACE or ESC to terminate it early."));
    imgStop->onClick = [this] { imgStopClick(); };

    platform::Clock& clock = m_game.services().clock;
    // Timer1 runs the deal and the start of play at 100 ms; SoundTimer gets its interval from
    // playAndWait and cardClick; TimeDisplay ticks once a second for the countdown.
    Timer1 = clock.createTimer();
    Timer1->setInterval(100);
    Timer1->setOnTick([this] { timer1Tick(); });
    SoundTimer = clock.createTimer();
    SoundTimer->setOnTick([this] { soundTimerTick(); });
    FlashTimer = clock.createTimer();
    FlashTimer->setInterval(1);
    FlashTimer->setOnTick([this] { flashTimerTick(); });
    ShuffleTimer = clock.createTimer();
    ShuffleTimer->setInterval(50);
    ShuffleTimer->setOnTick([this] { shuffleTimerTick(); });
    TimeDisplay = clock.createTimer();
    TimeDisplay->setInterval(1000);
    TimeDisplay->setOnTick([this] { timeDisplayTick(); });

    DedozWave1 = std::make_unique<controls::VOdav>(m_game.services().sound);

    window.onKeyPress = [this](int keyAscii) { formKeyPress(keyAscii); };
}

void GameFormLarge::destroyControls()
{
    // With the pointers cleared, showCover still records pictures but has no widget to set.
    card.fill(nullptr);
    Label1 = Label2 = Label3 = Label4 = nullptr;
    labLowTime = labTimeDisplay = labReShuffle = nullptr;
    imgStop = nullptr;
    Timer1.reset();
    SoundTimer.reset();
    FlashTimer.reset();
    ShuffleTimer.reset();
    TimeDisplay.reset();
    DedozWave1.reset();
}

void GameFormLarge::formLoad()
{
    SubMain& vars = m_game.subMain();

    // A board opened again may still have timers running from the last game; they are stopped
    // before its state is reset.
    SoundTimer->stop();
    FlashTimer->stop();
    TimeDisplay->stop();
    Timer1->stop();
    labLowTime->hide();

    ReshuffleCount = 0;
    FirstCard = 0;
    SecondCard = 0;
    SoundFunction = 0;
    // A SPACE in the new game must never act on a second card of the last one.
    SecondSoundCard = 0;
    TurnPassPending = false;
    StopSoundOnClose = true;

    for (int p = 1; p <= 4; ++p)
        vars.Score[static_cast<size_t>(p)] = 0;
    const int cardCount = std::clamp<int>(vars.CardCount, 0, 42);
    // The sounds must be emptied before PairSounds, which keeps drawing places until it finds
    // empty ones.
    for (int i = 1; i <= cardCount; ++i) {
        CardSound[static_cast<size_t>(i)].clear();
        vars.CardTurnCount[static_cast<size_t>(i)] = 0;
    }

    layOut();

    if (!PairSounds(ListSoundFiles())) {
        // Too few different sounds for this board: the board is never shown, and the
        // screen that opened it stays.
        close();
        return;
    }

    // Every place shows picture 3 until the deal turns it face down; ForcePlay True lets each ding
    // of the deal cut the one before it.
    for (int i = 1; i <= cardCount; ++i)
        showCover(i, 3);
    DedozWave1->setForcePlay(true);

    const BoardLayout& layout = layoutFor(vars.PairCount);
    for (int n = 1; n <= 42; ++n) {
        platform::Picture* place = card[static_cast<size_t>(n)];
        if (n > cardCount) {
            // Unused places would cover or swallow clicks meant for the smaller grid.
            place->hide();
            continue;
        }
        const QPoint at = placeOnGrid(n, layout.columns, layout.placeLeft, layout.placeTop);
        platform::moveTwips(place, at.x(), at.y());
    }

    showWindow();

    // Timer1's first tick deals; the deal then sets IntroTimerFunction to 2 for the tick that
    // starts play.
    IntroTimerFunction = 1;
    Timer1->start();
}

void GameFormLarge::layOut()
{
    const BoardLayout& layout = layoutFor(m_game.subMain().PairCount);
    platform::FormWindow& form = *window();
    // The layout's client size is stored in pixels and converted to twips here.
    form.setClientSizeTwips(layout.clientWidthPx * platform::kTwipsPerPixel,
                            layout.clientHeightPx * platform::kTwipsPerPixel);
    form.setBackground(m_imageList1.picture(layout.background));
    placeTwips(Label1, 120, 120, layout.label1Width, kLabelHeight);
    platform::moveTwips(labReShuffle, layout.labReShuffle.x(), layout.labReShuffle.y());
    platform::moveTwips(imgStop, layout.imgStop.x(), layout.imgStop.y());
    placeTwips(Label2, layout.label2.x(), layout.label2.y(), layout.label2.width(), kLabelHeight);
    placeTwips(Label3, layout.label3Left, layout.label3Top, layout.label3Width, kLabelHeight);
    // The score, the low-time mark and the clock sit on Label3's line.
    placeTwips(Label4, layout.label4Left, layout.label3Top, layout.label4Width, kLabelHeight);
    placeTwips(labLowTime, layout.lowTimeLeft, layout.label3Top, layout.lowTimeWidth,
               kLabelHeight);
    placeTwips(labTimeDisplay, layout.timeDisplayLeft, layout.label3Top,
               layout.timeDisplayWidth, kLabelHeight);
}

// Places out of range are ignored; the picture is recorded even when the place has no widget.
void GameFormLarge::showCover(int index, int picture)
{
    if (index < 0 || index > 42)
        return;
    m_coverShown[static_cast<size_t>(index)] = picture;
    if (platform::Picture* place = card[static_cast<size_t>(index)])
        place->setPicture(m_coverList.picture(picture));
}

void GameFormLarge::formUnload()
{
    // FinishGame and timeOut clear StopSoundOnClose so their closing sound plays on after the
    // board closes.
    if (StopSoundOnClose && DedozWave1)
        DedozWave1->StopWave();
}

void GameFormLarge::FinishGame()
{
    SoundTimer->stop();
    FlashTimer->stop();
    // The last poll left ForcePlay False, which would have the closing sound refused.
    DedozWave1->setForcePlay(true);
    DedozWave1->setWaveFile(m_game.programFile(QStringLiteral("_win1.wav")));
    DedozWave1->PlayWave();
    StopSoundOnClose = false;
    const SubMain& vars = m_game.subMain();
    // The results window follows the kind of game: two or more players get the stats window, a
    // timed one-player game the timed-game window, and any other game the one-stat window.
    if (vars.PlayerCount >= 2)
        m_game.statsForm().show();
    else if (vars.TimedGame != kFalse)
        m_game.timedGameForm().show();
    else
        m_game.oneStatForm().show();
    // The results window is shown before the board closes.
    close();
}

void GameFormLarge::timeDisplayTick()
{
    // Reads the clock back from its own text, minutes from the first digit and seconds from the
    // last two. "1:00" gives m 1 and s -1, which becomes 0:59; "0:11" becomes 0:10 and shows the
    // low-time mark; "0:01" reaches zero and runs timeOut instead of showing 0:00.
    const QString text = labTimeDisplay->text();
    int m = text.isEmpty() ? 0 : text.at(0).digitValue();
    int s = text.right(2).toInt() - 1;
    if (s == 0 && m == 0) {
        timeOut();
        return;
    }
    if (s < 0) {
        m -= 1;
        s = 59;
    }
    if (m == 0 && s == 10)
        labLowTime->show();
    labTimeDisplay->setText(QString::number(m) + (s >= 10 ? QStringLiteral(":")
                                                          : QStringLiteral(":0")) +
                            QString::number(s));
}

void GameFormLarge::timeOut()
{
    labTimeDisplay->setText(QStringLiteral("0:00"));
    // The repaint shows 0:00 at once, before the results window opens and the board closes.
    labTimeDisplay->repaint();
    TimeDisplay->stop();
    SoundTimer->stop();
    DisableCards();
    DedozWave1->setWaveFile(m_game.programFile(QStringLiteral("_timelos.wav")));
    // Forced so that the losing sound cuts any card sound still playing.
    DedozWave1->setForcePlay(true);
    DedozWave1->PlayWave();
    StopSoundOnClose = false;
    m_game.timedGameForm().show();
    close();
}

void GameFormLarge::mnuExitClick()
{
    // Taken before the question, because the message box waits while other events run.
    const unsigned opening = m_opening;
    const platform::MessageAnswer answer = m_game.services().messages.show(
        QStringLiteral("Are you sure you want to exit?"), QString(), platform::MessageIcon::None,
        platform::MessageButtons::YesNo);
    // The clock may have run out while the question was open: then there is nothing left
    // to close.
    if (answer == platform::MessageAnswer::Yes && isLoaded() && opening == m_opening)
        close();
}

void GameFormLarge::mnuHowToClick()
{
    m_game.openHelpText();
}

void GameFormLarge::mnuAboutClick()
{
    m_game.helpAbout().show();
}

} // namespace game
