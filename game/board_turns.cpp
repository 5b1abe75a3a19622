/*
 * Runs a game's turns after the deal. A click turns a card; each step that must wait for a sound
 * is stored in SoundFunction and run by soundTimerTick once that sound is over, and playAndWait
 * chains the steps into one another. A pair is judged after its second sound: it is either taken
 * off or turned back, and then the turn passes or the same player goes on. With intermittent
 * shuffle on, ten judged pairs since the last reshuffle set off a reshuffle that gathers the
 * remaining sounds and deals them back to random places. Cards stay disabled while a step waits on
 * a sound and come back only at the end of a chain.
 */
#include "game/game_form_large.h"

#include "controls/vodav.h"
#include "game/game.h"
#include "game/sub_main.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/sound.h"

#include <algorithm>
#include <limits>

namespace game {

namespace {

// The steps soundTimerTick runs once the awaited sound is over; SoundFunction holds one of them,
// and 0 or any other value runs nothing.
constexpr std::int16_t kJudgePair = 1;
constexpr std::int16_t kTakePairOff = 2;
constexpr std::int16_t kTurnPassed = 3;
constexpr std::int16_t kDealBack = 4;
constexpr std::int16_t kReshuffleDone = 5;

// Counted on matches and misses alike, and only while intermittent shuffle is on.
constexpr int kPairsBetweenReshuffles = 10;

// Clamped so that loops over places never index beyond place 42.
int cardCountOf(const SubMain& vars)
{
    return std::clamp<int>(vars.CardCount, 0, 42);
}

bool timed(const SubMain& vars)
{
    return vars.TimedGame != kFalse;
}

} // namespace

QString GameFormLarge::cardPath(int index) const
{
    return m_game.programFile(CardSound[static_cast<size_t>(index)]);
}

// Timer1 fires once per start. IntroTimerFunction 1, set by formLoad, runs the deal; deal sets 2
// before restarting the timer, so the second tick starts play.
void GameFormLarge::timer1Tick()
{
    Timer1->stop();
    if (IntroTimerFunction == 1)
        deal();
    else
        startPlay();
}

void GameFormLarge::startPlay()
{
    const SubMain& vars = m_game.subMain();
    // The category index is clamped to the 0 to 50 table.
    const QString& category =
        vars.CategoryName[static_cast<size_t>(std::clamp<int>(vars.SelectedCategory, 0, 50))];
    if (timed(vars)) {
        Label1->setText(QStringLiteral("TIMED Category:  ") + category);
        labTimeDisplay->setText(vars.ClockStartText);
        labTimeDisplay->show();
    } else {
        Label1->setText(QStringLiteral("Category:  ") + category);
    }
    Label3->setText(QStringLiteral("Matches:"));
    PassTurn();
}

// Plays a sound that cuts whatever is playing, then arms the poll: each tick tries the silent
// sound without force, which is accepted only once this sound is over, and then nextStep runs. A
// timer that is already running keeps its interval and simply takes the new step.
void GameFormLarge::playAndWait(const QString& soundName, std::int16_t nextStep)
{
    DedozWave1->setForcePlay(true);
    DedozWave1->setWaveFile(m_game.programFile(soundName));
    DedozWave1->PlayWave();
    DedozWave1->setForcePlay(false);
    DedozWave1->setWaveFile(m_game.programFile(QStringLiteral("_silent.wav")));
    SoundFunction = nextStep;
    if (!SoundTimer->isRunning()) {
        SoundTimer->setInterval(1);
        SoundTimer->start();
    }
}

void GameFormLarge::handBack()
{
    // Leaves ForcePlay True for the next click (see cardClick) before the player gets the cards
    // back.
    DedozWave1->setForcePlay(true);
    EnableCards();
}

void GameFormLarge::EnableCards()
{
    // Only places that still hold a sound come back; pairs already taken off stay disabled.
    const int cardCount = cardCountOf(m_game.subMain());
    for (int i = 1; i <= cardCount; ++i)
        if (!CardSound[static_cast<size_t>(i)].isEmpty())
            card[static_cast<size_t>(i)]->setEnabled(true);
}

void GameFormLarge::DisableCards()
{
    const int cardCount = cardCountOf(m_game.subMain());
    for (int i = 1; i <= cardCount; ++i)
        card[static_cast<size_t>(i)]->setEnabled(false);
}

void GameFormLarge::PassTurn()
{
    // Wraps CurrentPlayer into 1..PlayerCount: with three players, 3 becomes 4 and then 1, and any
    // value out of range restarts at 1. The cards stay off while the change sound plays, and
    // turnPassed hands them back.
    SubMain& vars = m_game.subMain();
    vars.CurrentPlayer += 1;
    if (vars.CurrentPlayer > vars.PlayerCount || vars.CurrentPlayer < 1)
        vars.CurrentPlayer = 1;
    const auto player = static_cast<size_t>(vars.CurrentPlayer);
    Label2->setText((timed(vars) ? QStringLiteral("HURRY, ") : QStringLiteral("Go, ")) +
                    vars.PlayerName[player]);
    Label4->setText(QString::number(vars.Score[player]));
    DisableCards();
    playAndWait(QStringLiteral("_chng1.wav"), kTurnPassed);
}

void GameFormLarge::cardClick(int index)
{
    const SubMain& vars = m_game.subMain();
    // The spare and the unused places hold no card; a disabled place takes no click.
    if (!isLoaded() || index < 1 || index > cardCountOf(vars) ||
        !card[static_cast<size_t>(index)]->isEnabled())
        return;
    // First card: only its sound plays, no step is armed, and the cards stay enabled for the
    // second pick.
    if (FirstCard == 0) {
        showCover(index, 2);
        FirstCard = static_cast<std::int16_t>(index);
        DedozWave1->setWaveFile(cardPath(index));
        DedozWave1->PlayWave();
        return;
    }
    // A second click on the first card is ignored, so a card is never judged as a pair with
    // itself.
    if (index == FirstCard)
        return;
    // The clock stands still while the second sound plays; judgePair restarts it.
    if (timed(vars))
        TimeDisplay->stop();
    showCover(index, 2);
    SecondCard = static_cast<std::int16_t>(index);
    DisableCards();
    // ForcePlay is True whenever a place takes a click: this cuts the first card's sound.
    DedozWave1->setWaveFile(cardPath(index));
    DedozWave1->PlayWave();
    DedozWave1->setForcePlay(false);
    DedozWave1->setWaveFile(m_game.programFile(QStringLiteral("_silent.wav")));
    SoundFunction = kJudgePair;
    SoundTimer->setInterval(1);
    SoundTimer->start();
    // Marks a second sound as playing so that SPACE, ESC or the stop picture can cut it; judgePair
    // clears the mark.
    SecondSoundCard = static_cast<std::int16_t>(index);
}

void GameFormLarge::formKeyPress(int keyAscii)
{
    // 32 is SPACE and 27 is ESC.
    if (keyAscii == 32 || keyAscii == 27)
        imgStopClick();
}

void GameFormLarge::imgStopClick()
{
    // The next poll may then interrupt the second card's sound, and is accepted.
    if (SecondSoundCard > 0 && DedozWave1)
        DedozWave1->setForcePlay(true);
}

void GameFormLarge::soundTimerTick()
{
    // Accepted when the awaited sound has ended. Also when nothing of ours plays although
    // the silent sound was refused: a missing "_silent.wav" must not freeze the board.
    if (!DedozWave1->PlayWave() && m_game.services().sound.isPlaying())
        return;
    switch (SoundFunction) {
    case kJudgePair: judgePair(); break;
    case kTakePairOff: takePairOff(); break;
    case kTurnPassed: turnPassed(); break;
    case kDealBack: dealBack(); break;
    case kReshuffleDone: reshuffleDone(); break;
    default: break;
    }
}

void GameFormLarge::judgePair()
{
    SubMain& vars = m_game.subMain();
    SecondSoundCard = 0;
    if (timed(vars))
        TimeDisplay->start();
    const auto first = static_cast<size_t>(FirstCard);
    const auto second = static_cast<size_t>(SecondCard);

    if (CardSound[first] == CardSound[second]) {
        // A card matched on its first turning still counts one turn, so a matched card never keeps
        // a turn count of zero.
        for (const size_t place : {first, second})
            if (vars.CardTurnCount[place] == 0)
                vars.CardTurnCount[place] = 1;
        // In a one-player game the last pair stops the clock before its match sound, so time
        // cannot run out while the win is pending.
        if (vars.PlayerCount == 1 && vars.Score[1] + 1 == vars.PairCount)
            TimeDisplay->stop();
        // FlashTimer flashes the pair's covers while the match sound plays; takePairOff stops it.
        FlashTimer->start();
        playAndWait(QStringLiteral("_match1.wav"), kTakePairOff);
        return;
    }

    // A miss adds one turn to each card, held at the int16 maximum so the count cannot overflow.
    for (const size_t place : {first, second})
        if (vars.CardTurnCount[place] < std::numeric_limits<std::int16_t>::max())
            vars.CardTurnCount[place] += 1;
    showCover(SecondCard, 1);
    showCover(FirstCard, 1);
    FirstCard = 0;
    SecondCard = 0;
    if (vars.IntermittentShuffle != kFalse)
        ReshuffleCount += 1;
    // In a game of several players the turn pass is put off through TurnPassPending until
    // reshuffleDone, so the next player gets the reshuffled board.
    if (ReshuffleCount >= kPairsBetweenReshuffles) {
        if (vars.PlayerCount > 1)
            TurnPassPending = true;
        StartReshuffle();
    } else if (vars.PlayerCount >= 2) {
        PassTurn();
    } else {
        // One player and no reshuffle: a forced ding marks the miss, the poll stops, and the cards
        // come back at once without waiting for the ding.
        DedozWave1->setForcePlay(true);
        DedozWave1->setWaveFile(m_game.programFile(QStringLiteral("_ding2.wav")));
        DedozWave1->PlayWave();
        SoundTimer->stop();
        EnableCards();
    }
}

void GameFormLarge::takePairOff()
{
    SubMain& vars = m_game.subMain();
    FlashTimer->stop();
    // Emptying the sounds is what removes the pair: EnableCards, StartReshuffle and dealBack all
    // go by whether a place's sound is empty.
    CardSound[static_cast<size_t>(FirstCard)].clear();
    CardSound[static_cast<size_t>(SecondCard)].clear();
    for (const int place : {int(FirstCard), int(SecondCard)}) {
        showCover(place, 3);
        card[static_cast<size_t>(place)]->repaint();
        card[static_cast<size_t>(place)]->setEnabled(false);
    }
    // Clamped to the four score slots.
    const auto player = static_cast<size_t>(std::clamp<int>(vars.CurrentPlayer, 1, 4));
    vars.Score[player] += 1;
    Label4->setText(QString::number(vars.Score[player]));
    FirstCard = 0;
    SecondCard = 0;
    // The total is the sum of all four scores, so the game ends when PairCount pairs are found,
    // whoever found them.
    const int pairsFound = vars.Score[1] + vars.Score[2] + vars.Score[3] + vars.Score[4];
    PairsFound = static_cast<std::int16_t>(pairsFound);
    if (pairsFound == vars.PairCount) {
        FinishGame(); // closes the board: nothing more may touch it
        return;
    }
    // After a match the same player keeps the turn, also across a reshuffle, because no pass is
    // marked pending here.
    if (vars.IntermittentShuffle != kFalse)
        ReshuffleCount += 1;
    if (ReshuffleCount >= kPairsBetweenReshuffles) {
        StartReshuffle();
        return;
    }
    SoundTimer->stop();
    handBack();
}

void GameFormLarge::turnPassed()
{
    // In a timed game the clock first starts when the first turn's change sound ends; on later
    // turns judgePair has already restarted it.
    if (timed(m_game.subMain()) && !TimeDisplay->isRunning())
        TimeDisplay->start();
    SoundTimer->stop();
    handBack();
}

void GameFormLarge::flashTimerTick()
{
    // Cycles FlashFrame 1, 2, 3, 4, 1 and so on, which shows cover pictures 4 to 7 on both cards
    // of the pair.
    FlashFrame += 1;
    if (FlashFrame > 4 || FlashFrame < 1)
        FlashFrame = 1;
    showCover(SecondCard, FlashFrame + 3);
    showCover(FirstCard, FlashFrame + 3);
}

void GameFormLarge::StartReshuffle()
{
    // Moves each remaining sound into ShuffleHold, counting from 1, and empties its place. With 12
    // cards left, ShuffleHoldCount is 12 and the whole board stands empty until dealBack.
    const int cardCount = cardCountOf(m_game.subMain());
    ShuffleHoldCount = 0;
    for (int i = 1; i <= cardCount; ++i) {
        QString& sound = CardSound[static_cast<size_t>(i)];
        if (sound.isEmpty())
            continue;
        ShuffleHoldCount += 1;
        ShuffleHold[static_cast<size_t>(ShuffleHoldCount)] = sound;
        sound.clear();
        showCover(i, 3);
    }
    Label1->hide();
    ShuffleTimer->start();
    playAndWait(QStringLiteral("_shuff1.wav"), kDealBack);
}

void GameFormLarge::shuffleTimerTick()
{
    // Each tick puts picture 3 back on every place, then shows picture 5 on draw(3) randomly drawn
    // places; a place may be drawn twice.
    const int cardCount = cardCountOf(m_game.subMain());
    platform::RandomService& random = m_game.services().random;
    for (int i = 1; i <= cardCount; ++i)
        showCover(i, 3);
    const int n = random.draw(3);
    for (int t = 0; t < n; ++t)
        showCover(random.draw(cardCount), 5);
}

void GameFormLarge::dealBack()
{
    const int cardCount = cardCountOf(m_game.subMain());
    platform::RandomService& random = m_game.services().random;
    ShuffleTimer->stop();
    for (int i = 1; i <= cardCount; ++i)
        showCover(i, 3);
    Label1->show();
    // Each held sound goes to a random empty place. The whole board was emptied, so places of
    // pairs taken off earlier can receive cards too, and EnableCards later enables them by their
    // sound.
    for (int k = 1; k <= ShuffleHoldCount; ++k) {
        int place = random.draw(cardCount);
        while (!CardSound[static_cast<size_t>(place)].isEmpty())
            place = random.draw(cardCount);
        CardSound[static_cast<size_t>(place)] = ShuffleHold[static_cast<size_t>(k)];
        showCover(place, 1);
    }
    playAndWait(QStringLiteral("_shuff2.wav"), kReshuffleDone);
}

void GameFormLarge::reshuffleDone()
{
    ReshuffleCount = 0;
    // A pass left pending by a miss in a game of several players hands over the turn now;
    // otherwise the same player goes on.
    if (TurnPassPending) {
        TurnPassPending = false;
        PassTurn();
        return;
    }
    SoundTimer->stop();
    handBack();
}

} // namespace game
