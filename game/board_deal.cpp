#include "game/game_form_large.h"

#include "controls/vodav.h"
#include "game/deal_orders.h"
#include "game/game.h"
#include "game/sound_files.h"
#include "game/sub_main.h"
#include "platform/clock.h"
#include "platform/services.h"

#include <QSet>

#include <algorithm>

namespace game {

QStringList GameFormLarge::ListSoundFiles()
{
    SubMain& vars = m_game.subMain();
    m_listedSource = SoundSource{};
    m_droppedZero = false;
    if (vars.SelectedCategory >= 0 && vars.SelectedCategory <= 50) {
        QString& entry = vars.CategoryPrefix[static_cast<size_t>(vars.SelectedCategory)];
        if (!entry.isEmpty()) {
            // A leading "0" keeps a category out of the mix; chosen on its own, its files
            // are the names without that "0". The setup screen restores the entry when it
            // loads for the next game; a refused board restores it itself.
            if (entry.startsWith(QLatin1Char('0'))) {
                entry.remove(0, 1);
                m_droppedZero = true;
            }
            m_listedSource = SoundSource{false, entry};
        }
    }
    QStringList soundFiles;
    forEachSoundFile(vars, m_game.services().programFolder, m_listedSource,
                     [&](const QString& name) {
                         soundFiles << name;
                         return true;
                     });
    return soundFiles;
}

bool GameFormLarge::PairSounds(const QStringList& soundFiles)
{
    SubMain& vars = m_game.subMain();
    const int cardCount = std::clamp<int>(vars.CardCount, 0, 42);
    const int pairCount = std::min<int>(vars.PairCount, cardCount / 2);
    // Overlapping prefixes of the mix can list one name twice: without enough different
    // names the draw below would never end.
    const qsizetype different = QSet<QString>(soundFiles.begin(), soundFiles.end()).size();
    if (different < vars.PairCount) {
        // The setup screen stays open on the table it loaded: without its "0" the entry
        // would join the mix, and chosen again would lose a second "0".
        if (m_droppedZero) {
            QString& entry = vars.CategoryPrefix[static_cast<size_t>(vars.SelectedCategory)];
            entry.prepend(QLatin1Char('0'));
        }
        const TooFewSoundFiles message = tooFewSoundFilesMessage(vars.PairCount, m_listedSource);
        m_game.services().messages.show(message.text, message.title,
                                        platform::MessageIcon::Critical,
                                        platform::MessageButtons::Ok);
        return false;
    }

    platform::RandomService& random = m_game.services().random;
    const int n = static_cast<int>(soundFiles.size());
    auto dealt = [&](const QString& name) {
        for (int i = 1; i <= cardCount; ++i)
            if (CardSound[static_cast<size_t>(i)] == name)
                return true;
        return false;
    };
    for (int pair = 1; pair <= pairCount; ++pair) {
        random.seedFromSecondsSinceMidnight();
        int k = random.draw(n);
        while (dealt(soundFiles[k - 1]))
            k = random.draw(n);
        for (int twice = 0; twice < 2; ++twice) {
            random.seedFromSecondsSinceMidnight();
            int place = random.draw(cardCount);
            while (!CardSound[static_cast<size_t>(place)].isEmpty())
                place = random.draw(cardCount);
            CardSound[static_cast<size_t>(place)] = soundFiles[k - 1];
        }
    }
    return true;
}

void GameFormLarge::deal()
{
    const SubMain& vars = m_game.subMain();
    platform::Clock& clock = m_game.services().clock;
    const std::vector<int> order =
        dealOrder(vars.CardCount, m_game.services().random.draw(kDealOrderCount));
    const std::uint32_t pause = vars.CardCount == 20 ? 60 : vars.CardCount == 30 ? 45 : 30;
    const unsigned opening = m_opening;
    for (const int place : order) {
        showCover(place, 1);
        DedozWave1->setWaveFile(m_game.programFile(QStringLiteral("_ding2.wav")));
        DedozWave1->PlayWave();
        clock.pause(pause);
        clock.processPendingEvents();
        // The player may have closed the board between two cards.
        if (!isLoaded() || opening != m_opening)
            return;
    }
    IntroTimerFunction = 2;
    Timer1->start();
}

} // namespace game
