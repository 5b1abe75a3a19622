/*
 * Drives the setup screen's Begin Game button through the SetupScreen fixture and checks what the
 * click leaves behind. That covers the player names and counts in the shared game variables, the
 * preferences file, the start sound and its pause, and which of the board and the setup screen is
 * loaded afterwards. Each test builds a fresh game folder, opens the screen, sets its controls,
 * clicks, and then reads the fake sound, clock and message services. Some tests disturb the save
 * step with refused mode changes, a FAT folder, a full disk or a file size limit. They expect the
 * old preferences file to survive whole or be replaced whole, with no leftover hidden files.
 */
#include "setup_fixture.h"

#include "game/game_form_large.h"
#include "game/help_about.h"

#include "../../support/modeless_files.h"
#include "../../support/small_disk.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

namespace {

using setuptest::SetupScreen;
using setuptest::quoted;

// A game folder where every board size can start: 21 sounds in each of both categories.
struct Ready : SetupScreen {
    // Both prefixes get 21 files because the largest board needs 21 pairs, so any category and
    // size a test picks passes the sound check.
    explicit Ready(const QString& cfg = setuptest::kFullCfg) : SetupScreen(cfg)
    {
        folder.addSounds("FRM", 21);
        folder.addSounds("BEL", 21);
    }
};

TEST(BeginGame, HandsTheNamesOverWithDefaultsForEmptyBoxesAndAt25Characters)
{
    Ready s;
    s.open();
    game::IntroForm& f = s.intro();
    // One click takes the player count from the saved one to two, which the PlayerCount check
    // below expects.
    f.cmdPlus->click();
    f.Player[1]->setText("");
    f.Player[2]->setText(QString(30, 'n'));
    f.Player[3]->setText("   "); // blanks are a name
    f.Player[4]->setText("");  // hidden row: its box is read all the same
    // Scores are first made non-zero so the check below proves that Begin Game clears all four,
    // rather than finding them zero already.
    for (auto& score : s.vars().Score)
        score = 7;
    f.cmdBeginGame->click();
    EXPECT_EQ(s.vars().PlayerName[1], QStringLiteral("Player 1"));
    // The game variables keep at most 25 characters, so the 30-character name arrives as 25 'n's.
    EXPECT_EQ(s.vars().PlayerName[2], QString(25, 'n'));
    EXPECT_EQ(s.vars().PlayerName[3], QStringLiteral("   "));
    EXPECT_EQ(s.vars().PlayerName[4], QStringLiteral("Player 4"));
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(s.vars().Score[n], 0);
    EXPECT_EQ(s.vars().PlayerCount, 2);
    // The file keeps the whole name, and the empty box empty.
    EXPECT_TRUE(s.cfgBytes().contains("\"plyr2=" + QByteArray(30, 'n') + "\"\r\n"));
    EXPECT_TRUE(s.cfgBytes().contains("\"plyr1=\"\r\n"));
}

TEST(BeginGame, CutsANameAfter25CharactersWithoutSplittingOne)
{
    Ready s;
    s.open();
    const QString note = QString::fromUtf8("\xF0\x9D\x84\x9E"); // one character, two UTF-16 units
    // Row 1 holds 24 + 1 + 2 = 27 characters in 28 UTF-16 units. A cut after 25 units would split
    // the note, but the expected name keeps the note whole as its 25th character.
    s.intro().Player[1]->setText(QString(24, 'a') + note + "bc");
    // Row 2 holds 12 letters and 14 notes, 26 characters in 40 units; keeping 25 characters drops
    // one note and leaves 38 units.
    s.intro().Player[2]->setText(QString(12, 'a') + note.repeated(14));
    s.intro().cmdBeginGame->click();
    EXPECT_EQ(s.vars().PlayerName[1], QString(24, 'a') + note);
    EXPECT_EQ(s.vars().PlayerName[2], QString(12, 'a') + note.repeated(13));
}

TEST(BeginGame, NamePastedOverSeveralLinesIsSavedOnOneLine)
{
    Ready s;
    s.open();
    s.intro().Player[1]->clear();
    s.intro().Player[1]->insert("Ann\r\nLee\n"); // the way a paste comes in
    // Each of the three line-break characters becomes one blank, so the CR LF pair gives two
    // blanks and the final LF gives one.
    EXPECT_EQ(s.intro().Player[1]->text(), QStringLiteral("Ann  Lee "));
    s.intro().cmdBeginGame->click();
    // Reading item by item shows that the name sits in a single item with its blanks, among the
    // same keys in the same order as every other save.
    platform::ItemReader reader(s.cfgBytes());
    QStringList items;
    while (!reader.atEnd())
        items << reader.readItem();
    EXPECT_EQ(items, QStringList({"catgy=0", "gsize=0", "inter=off", "timed=off", "gtime=1:00",
                                  "plyrs=1", "plyr1=Ann  Lee ", "plyr2=Player 2", "plyr3=Player 3",
                                  "plyr4=Player 4"}));
}

TEST(BeginGame, TheLongestNameABoxTakesIsSavedSoThatTheNextOpeningReadsIt)
{
    Ready s;
    s.open();
    // 40000 characters is far beyond the 25 the game keeps; the file must still hold the text so
    // that the next opening reads it back with no error box.
    s.intro().Player[2]->setText(QString(40000, 'x'));
    s.intro().cmdBeginGame->click();
    ASSERT_TRUE(s.game->gameFormLarge().isLoaded());
    s.game->helpAbout().show(); // keeps the program running between the screens
    s.game->gameFormLarge().close();
    // Boxes are cleared so the check after reopening sees only what the new opening shows.
    s.fake.messages.shown.clear();
    s.intro().show();
    EXPECT_TRUE(s.messageTexts().isEmpty()) << s.messageTexts().join("|").toStdString();
    ASSERT_TRUE(s.intro().isLoaded());
    EXPECT_TRUE(s.intro().Player[2]->text().startsWith("xxx"));
}

TEST(BeginGame, TakesTheCountsFromTheChosenEntries)
{
    const struct {
        QString count;
        int category;
        int size;
        int players, pairs, cards;
    } cases[] = {
        {"1", 0, 0, 1, 10, 20},
        {"2.5", 1, 1, 2, 15, 30}, // half to the even neighbour
        {"3.5", 2, 2, 4, 21, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count.toStdString());
        // The config holds only the player count, so "3.5" must become 4 where truncation would
        // give 3. Sizes 0, 1 and 2 need 10, 15 and 21 pairs, with twice as many cards.
        Ready s("plyrs=" + c.count + "\r\n");
        s.open();
        s.intro().Choose_Category->choose(c.category);
        s.intro().Choose_Game_Type->choose(c.size);
        s.intro().cmdBeginGame->click();
        EXPECT_EQ(s.vars().PlayerCount, c.players);
        EXPECT_EQ(s.vars().SelectedCategory, c.category);
        EXPECT_EQ(s.vars().PairCount, c.pairs);
        EXPECT_EQ(s.vars().CardCount, c.cards);
        EXPECT_TRUE(s.game->gameFormLarge().isLoaded());
    }
}

TEST(BeginGame, SavesTheScreenPlaysTheStartSoundPausesAndHandsOverToTheBoard)
{
    Ready s;
    s.open();
    game::IntroForm& f = s.intro();
    f.Choose_Category->choose(2);
    f.Choose_Game_Type->choose(1);
    // Auto shuffle and timed game are switched on and one time step is added; the saved 1:15
    // against the usual 1:00 shows that a step is 15 seconds.
    f.cmdAutoShuffle->click();
    f.cmdTimedGame->click();
    f.cmdTimePlus->click();
    f.Player[1]->setText("Ann");
    // The start sound lasts 3 s, so a wait for it to end would show as more than the single 800 ms
    // pause expected below.
    s.fake.sound.setDuration("_begin.wav", 3000);
    s.fake.sound.requests.clear();
    // The click time is taken first so the sound request can be shown to come at once, before any
    // pause.
    const std::uint32_t clicked = s.fake.clock.tickCount();

    f.cmdBeginGame->click();

    EXPECT_EQ(s.cfgBytes(), quoted({"catgy=2", "gsize=1", "inter=on", "timed=on", "gtime=1:15",
                                    "plyrs=1", "plyr1=Ann", "plyr2=Player 2", "plyr3=Player 3",
                                    "plyr4=Player 4"}));
    EXPECT_EQ(s.fake.sound.heard(), QStringList({"_begin.wav"}));
    EXPECT_EQ(s.fake.sound.requests.front().time, clicked);
    // Exactly one pause of 800 ms is made, and the clock has moved at least that far by the time
    // the board is loaded.
    EXPECT_EQ(s.fake.clock.pauses, std::vector<std::uint32_t>({800}));
    EXPECT_GE(s.fake.clock.tickCount() - clicked, 800u);
    EXPECT_TRUE(s.game->gameFormLarge().isLoaded());
    EXPECT_FALSE(s.intro().isLoaded());
    EXPECT_FALSE(s.ended());
    // The start sound plays on into the board.
    EXPECT_TRUE(s.fake.sound.playing().endsWith("_begin.wav"));
    // Both time texts take 1:15 because the game is timed.
    EXPECT_EQ(s.vars().TimeLimitText, QStringLiteral("1:15"));
    EXPECT_EQ(s.vars().ClockStartText, QStringLiteral("1:15"));
}

// A game folder on a file system that keeps no file modes (FAT through FUSE, and the like):
// the settings are saved all the same, whole. A real fault at the same step still leaves the
// old file as it was.
TEST(BeginGame, SavesTheSettingsOnAFileSystemWithoutModesAndKeepsTheOldFileOnARealFault)
{
    const struct {
        int error;
        bool saved;
    } cases[] = {{ENOSYS, true}, {EOPNOTSUPP, true}, {EPERM, true}, {EIO, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        Ready s;
        s.open();
        const QByteArray before = s.cfgBytes();
        s.intro().Player[1]->setText("Ann");
        {
            // The guard covers the click alone, so the file is read back without it; refused()
            // shows that the save did meet at least one refusal.
            const testsupport::ModelessFiles modeless(c.error);
            s.intro().cmdBeginGame->click();
            EXPECT_GE(testsupport::ModelessFiles::refused(), 1);
        }
        // The game starts in all four cases, including the one where the save is dropped.
        EXPECT_TRUE(s.game->gameFormLarge().isLoaded());
        if (c.saved)
            EXPECT_EQ(s.cfgBytes(), quoted({"catgy=0", "gsize=0", "inter=off", "timed=off",
                                            "gtime=1:00", "plyrs=1", "plyr1=Ann", "plyr2=Player 2",
                                            "plyr3=Player 3", "plyr4=Player 4"}));
        else
            EXPECT_EQ(s.cfgBytes(), before);
        // No hidden file with the game's prefix is left in the folder, whether the save completed
        // or not.
        EXPECT_EQ(QDir(s.folder.path()).entryList({".belltrove*"}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

// The same on a real FAT file system as the FUSE FAT driver serves it.
TEST(BeginGame, SavesTheSettingsInAGameFolderOnFat)
{
    Ready s;
    // A FAT file system is mounted over the game folder before the screen opens; without the
    // driver or the rights, the test is skipped with the reason.
    testsupport::FatDisk disk(s.folder.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    s.open();
    s.intro().Player[1]->setText("Ann");
    s.intro().cmdBeginGame->click();
    EXPECT_TRUE(s.game->gameFormLarge().isLoaded());
    EXPECT_EQ(s.cfgBytes(), quoted({"catgy=0", "gsize=0", "inter=off", "timed=off", "gtime=1:00",
                                    "plyrs=1", "plyr1=Ann", "plyr2=Player 2", "plyr3=Player 3",
                                    "plyr4=Player 4"}));
    EXPECT_EQ(QDir(s.folder.path()).entryList({".belltrove*"}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST(BeginGame, TimeTextsAreSetOnlyForATimedGame)
{
    const struct {
        QString cfg;
        QString expected;
    } cases[] = {{"timed=on\r\ngtime=5:45\r\n", "5:45"}, {"gtime=5:45\r\n", "earlier"}};
    for (const auto& c : cases) {
        Ready s(c.cfg);
        s.vars().TimeLimitText = s.vars().ClockStartText = "earlier";
        s.open();
        s.intro().cmdBeginGame->click();
        EXPECT_EQ(s.vars().TimeLimitText, c.expected);
        EXPECT_EQ(s.vars().ClockStartText, c.expected);
    }
}

TEST(BeginGame, RefusedStartChangesNothingAndTheNextTryRunsAfresh)
{
    // A plain SetupScreen gets only 10 Bells files, so category 1 has none and is refused, while
    // Bells at size 0 has exactly the 10 it needs.
    SetupScreen s;
    s.folder.addSounds("BEL", 10);
    s.open();
    s.intro().Choose_Category->choose(1); // Farm Animals: no files
    s.intro().Player[1]->setText("Ann");
    s.vars().TimeLimitText = "earlier";
    const QByteArray before = s.cfgBytes();
    s.fake.sound.requests.clear();
    s.fake.messages.shown.clear();

    s.intro().cmdBeginGameClick();

    EXPECT_EQ(s.messageTexts(),
              QStringList({"Need at least 10 WAV files starting with 'FRM*' to use this category "
                           "for this size game."}));
    // The refusal comes before every side effect of a start: no save, no start sound and no pause,
    // and the screen keeps the typed name and the chosen entry.
    EXPECT_EQ(s.cfgBytes(), before);
    EXPECT_TRUE(s.fake.sound.heard().isEmpty());
    EXPECT_TRUE(s.fake.clock.pauses.empty());
    EXPECT_TRUE(s.intro().isLoaded());
    EXPECT_FALSE(s.game->gameFormLarge().isLoaded());
    EXPECT_EQ(s.intro().Player[1]->text(), QStringLiteral("Ann"));
    EXPECT_EQ(s.intro().Choose_Category->currentIndex(), 1);

    s.intro().Choose_Category->choose(2); // Bells
    s.intro().cmdBeginGameClick();
    // StartAllowed does not stay false from the refused try; the next click sets it afresh.
    EXPECT_EQ(s.intro().StartAllowed, game::kTrue);
    EXPECT_EQ(s.vars().SelectedCategory, 2);
    EXPECT_TRUE(s.game->gameFormLarge().isLoaded());
    EXPECT_FALSE(s.intro().isLoaded());
    EXPECT_TRUE(s.cfgBytes().contains("\"catgy=2\""));
}

// A sound file taken away between the check and the board's listing: the board refuses, and
// the setup screen that stays goes on with its category table as it loaded it.
TEST(BeginGame, BoardRefusedAfterTheCheckLeavesAZeroCategoryAsLoaded)
{
    const struct {
        const char* prefix;    // in the category file
        const char* fileStart; // the names of its sound files
        const char* refusal;
        bool mixNext; // the next try: the mix, or the same category with its file back
    } cases[] = {
        // Out of the mix it stays, and the mix deals only the Bells.
        {"0WRD", "WRD",
         "Need at least 10 WAV files starting with 'WRD*' to use this category for this size "
         "game.",
         true},
        // Chosen again, it loses one "0" only.
        {"00WRD", "0WRD",
         "Need at least 10 WAV files starting with '0WRD*' to use this category for this size "
         "game.",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        SetupScreen s(setuptest::kFullCfg, QStringLiteral("[Categories]\r\n\"category=Words.") +
                                               c.prefix + "\"\r\n\"category=Bells.BEL\"\r\n");
        const QStringList words = s.folder.addSounds(c.fileStart, 10);
        s.folder.addSounds("BEL", 10);
        s.open();
        s.intro().Choose_Category->choose(1);
        const QString vanishing = s.folder.file(words.last());
        QByteArray kept;
        // The hook runs during the start's pause, after the sound check has passed but before the
        // board lists its files. It takes one file away and keeps its bytes so they can be put
        // back.
        s.fake.clock.onPause = [&] {
            QFile file(vanishing);
            if (file.open(QIODevice::ReadOnly))
                kept = file.readAll();
            file.remove();
        };
        s.fake.messages.shown.clear();

        s.intro().cmdBeginGame->click();
        // The hook is cleared at once so the second try below runs undisturbed.
        s.fake.clock.onPause = nullptr;

        EXPECT_EQ(s.messageTexts(), QStringList{c.refusal});
        ASSERT_TRUE(s.intro().isLoaded());
        EXPECT_FALSE(s.game->gameFormLarge().isLoaded());
        // After the board's refusal the category table still holds the prefix as loaded, leading
        // zeros and all, so a later try searches the same way as the first.
        EXPECT_EQ(s.vars().CategoryPrefix[1], QString(c.prefix));

        // In the first case the mix is chosen, which leaves out 0 prefixes and so deals Bells
        // alone; in the second the file is restored and the same category tried again.
        if (c.mixNext) {
            s.intro().Choose_Category->choose(0);
        } else {
            QFile file(vanishing);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size());
        }
        s.intro().cmdBeginGame->click();
        ASSERT_TRUE(s.game->gameFormLarge().isLoaded()) << s.messageTexts().join("|").toStdString();
        const QString dealtStart = c.mixNext ? QStringLiteral("BEL") : QString(c.fileStart);
        // Size 0 deals 20 cards for its 10 pairs, and every card must come from the expected set
        // of files.
        for (int i = 1; i <= 20; ++i)
            EXPECT_TRUE(s.game->gameFormLarge().CardSound[i].startsWith(dealtStart))
                << s.game->gameFormLarge().CardSound[i].toStdString();
    }
}

// How the preferences rewrite runs out of room: the game folder on a small tmpfs filled to
// its last byte (as root), or a file size limit below the new file's size.
struct ShortDiskCase {
    const char* what;
    bool tmpfs;
    // Process file size limit in bytes, used only when tmpfs is false.
    rlim_t limit;
    // Length of the name typed into row 1; 20000 characters makes the new file far exceed the
    // 4096-byte limit.
    int nameLength;
    friend void PrintTo(const ShortDiskCase& c, std::ostream* os) { *os << c.what; }
};

class BeginGameOnAShortDisk : public ::testing::TestWithParam<ShortDiskCase> {};

TEST_P(BeginGameOnAShortDisk, TheOldFileStaysAndTheGameStartsAllTheSame)
{
    const ShortDiskCase& c = GetParam();
    Ready s;
    s.open();
    s.intro().Player[1]->setText(QString(c.nameLength, 'x'));
    const QByteArray before = s.cfgBytes();

    // Only one of the two is set up, chosen by the case's tmpfs flag.
    std::optional<testsupport::SmallDisk> disk;
    std::optional<testsupport::FileSizeLimit> limit;
    if (c.tmpfs) {
        disk.emplace(s.folder.path());
        if (!disk->mounted())
            GTEST_SKIP() << disk->why();
        ASSERT_TRUE(disk->fill());
    } else {
        limit.emplace(c.limit);
        ASSERT_TRUE(limit->ok());
    }
    s.intro().cmdBeginGame->click();
    // The size limit is dropped right after the click so the reads below are not held by it; the
    // tmpfs stays mounted until the test ends.
    limit.reset();

    // The old file is left byte for byte, yet the game still starts.
    EXPECT_EQ(s.cfgBytes(), before);
    EXPECT_EQ(QDir(s.folder.path()).entryList({".belltrove*"}, QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_TRUE(s.game->gameFormLarge().isLoaded());
    EXPECT_FALSE(s.intro().isLoaded());
}

INSTANTIATE_TEST_SUITE_P(
    Disks, BeginGameOnAShortDisk,
    ::testing::Values(ShortDiskCase{"full tmpfs", true, 0, 3},
                      ShortDiskCase{"size limit below the preferences file", false, 64, 3},
                      ShortDiskCase{"size limit, a very long name", false, 4096, 20000}),
    [](const auto& info) { return std::to_string(info.index); });

} // namespace
