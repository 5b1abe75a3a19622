// Begin Game: the hand-over from the setup screen to the board.

#include "game/intro_form.h"

#include "controls/vodav.h"
#include "game/game.h"
#include "game/game_form_large.h"
#include "platform/clock.h"
#include "platform/widgets.h"

#include <QLineEdit>

namespace game {

namespace {
constexpr int kMaxNameLength = 25;
constexpr std::uint32_t kBeginPauseMs = 800;

// The first `count` characters of a text. A character outside the basic plane takes two
// UTF-16 units and is kept whole: half of it would show as a broken glyph on every screen.
QString firstCharacters(const QString& text, int count)
{
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken) {
        const bool pair = text[end].isHighSurrogate() && end + 1 < text.size() &&
                          text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.left(end);
}
} // namespace

void IntroForm::cmdBeginGameClick()
{
    const platform::Services& services = m_game.services();
    SubMain& vars = m_game.subMain();

    for (int n = 1; n <= 4; ++n) {
        QString name = Player[n]->text();
        if (name.isEmpty())
            name = QStringLiteral("Player ") + QString::number(n);
        vars.Score[n] = 0;
        vars.PlayerName[n] = firstCharacters(name, kMaxNameLength);
    }
    vars.PlayerCount = wholeNumber16(labCounter->text()).value_or(1);
    vars.SelectedCategory = static_cast<std::int16_t>(Choose_Category->currentIndex());

    switch (Choose_Game_Type->currentIndex()) {
    case 0:
        vars.PairCount = 10;
        break;
    case 1:
        vars.PairCount = 15;
        break;
    case 2:
        vars.PairCount = 21;
        break;
    default:
        services.messages.show(QStringLiteral("Coding Error.  RequiredCards not 0, 1, or 2"),
                               QStringLiteral("Belltrove! Error!"), platform::MessageIcon::Critical,
                               platform::MessageButtons::Ok);
        close();
        return;
    }
    vars.CardCount = static_cast<std::int16_t>(vars.PairCount * 2);

    StartAllowed = kTrue;
    CheckSoundFiles();
    if (!StartAllowed || ended())
        return;

    // A failed rewrite leaves the old file whole; the game starts all the same.
    SavePreferences();

    if (vars.TimedGame) {
        vars.TimeLimitText = labTimeGame->text();
        vars.ClockStartText = labTimeGame->text();
    }
    playSound(QStringLiteral("_begin.wav"));
    services.clock.pause(kBeginPauseMs);

    GameFormLarge& board = m_game.gameFormLarge();
    board.show();
    // The board refuses a game whose sound files vanished since the check: it closes itself
    // in its own load, and the setup screen stays open for another choice.
    if (!board.isLoaded() || m_game.registry().programEnded())
        return;
    close();
}

} // namespace game
