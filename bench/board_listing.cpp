// Listing a game's sound files in a big folder: the setup screen's check (stops once it has
// the pairs it needs) and the board's listing (up to 1000 names) inside the board's load.
// Folders of 1 000 and 100 000 files: all of the chosen category, and the category's 30 files
// among others. Usage: bench_board_listing [runs]
#include "bench_game.h"
#include "game/game.h"
#include "game/game_form_large.h"
#include "game/help_about.h"
#include "game/sound_files.h"
#include "platform/testing/fakes.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Creates empty files named by prefix and a six-digit zero-padded index, so 42 with BEL gives
// BEL000042.wav; only the names matter to the listing.
void makeFiles(const QString& folder, const QString& prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/%1%2.wav").arg(prefix).arg(i, 6, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
    }
}

// Takes the vector by value, so sorting leaves the caller's samples in order; with an even count
// it picks the upper middle, and with 9 runs it picks index 4.
double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each round times three steps in turn: the check that stops early, a full listing, and the
// board's load.
void run(const char* label, const QString& folder, int runs)
{
    platform::testing::FakePlatform fake(folder);
    game::Game game(fake.services);
    prepareOnePlayerGame(game, 21);
    game::SubMain& vars = game.subMain();

    std::vector<double> check, list, load;
    for (int r = 0; r < runs; ++r) {
        vars.CategoryPrefix[1] = QStringLiteral("BEL");
        const game::SoundSource source = game::soundSourceOf(vars, 1);
        auto t0 = Clock::now();
        int seen = 0;
        // The callback's result turns false at the 21st name (++seen is 21, not below 21), which
        // is where the check stops.
        game::forEachSoundFile(vars, folder, source, [&](const QString&) { return ++seen < 21; });
        auto t1 = Clock::now();
        int listed = 0;
        // Always true, so every name the listing yields is counted.
        game::forEachSoundFile(vars, folder, source, [&](const QString&) { ++listed; return true; });
        auto t2 = Clock::now();
        game.gameFormLarge().show();
        auto t3 = Clock::now();
        // A refused board is still timed and closed, so its load time goes into the median.
        if (!game.gameFormLarge().isLoaded())
            std::printf("board refused\n");
        game.gameFormLarge().close();
        check.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        list.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        load.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
        if (r == 0)
            std::printf("%-34s names listed %4d\n", label, listed);
    }
    std::printf("%-34s check (21 names) %8.3f ms   listing %8.3f ms   board load %8.3f ms\n", label,
                medianMs(check), medianMs(list), medianMs(load));
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the board open without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;

    // The four folders are removed when main returns.
    QTemporaryDir small, big, smallMixed, bigMixed;
    makeFiles(small.path(), QStringLiteral("BEL"), 1000);
    makeFiles(big.path(), QStringLiteral("BEL"), 100000);
    makeFiles(smallMixed.path(), QStringLiteral("BEL"), 30);
    // Mixed folders keep 1000 or 100000 files in all, only 30 of them with the category's prefix.
    makeFiles(smallMixed.path(), QStringLiteral("OTH"), 970);
    makeFiles(bigMixed.path(), QStringLiteral("BEL"), 30);
    makeFiles(bigMixed.path(), QStringLiteral("OTH"), 99970);

    run("1 000 files, all of the category", small.path(), runs);
    run("100 000 files, all of the category", big.path(), runs);
    run("1 000 files, 30 of the category", smallMixed.path(), runs);
    run("100 000 files, 30 of the category", bigMixed.path(), runs);
    return 0;
}
