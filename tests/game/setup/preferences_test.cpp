/*
 * Checks how the setup screen reads the quoted preferences file into its controls and how
 * SavePreferences writes it back. A parameterised table pairs a file text with the expected
 * screen, given as changes to the stored screen through state(), and with the lines written back.
 * Further tests cover the limit on items, the file's encoding, reading failures, binary input,
 * reopening, and the isNumeric rule that decides which values count as numbers. Every screen check
 * goes through screenState, which also marks a switch whose label and flag disagree or a name row
 * shown only in half.
 */
#include "setup_fixture.h"

#include "game/help_about.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using platform::MessageIcon;
using setuptest::SetupScreen;

using setuptest::kDefaults;
using setuptest::quoted;
using setuptest::screenState;
using setuptest::state;

// One table row: a name that PrintTo uses as the parameter's label, the file text, the screen
// changes and the lines expected after saving, which quoted() wraps in quotes and CRLF.
struct PrefCase {
    const char* what;
    QString cfg;
    QString screen;       // changes from the stored screen, "field=value;..."
    QStringList rewrite;  // the items Begin Game writes back
    // Gives GoogleTest a readable label for each parameter instead of its raw bytes.
    friend void PrintTo(const PrefCase& c, std::ostream* os) { *os << c.what; }
};

class PreferencesFile : public ::testing::TestWithParam<PrefCase> {};

TEST_P(PreferencesFile, GivesTheScreenAndIsWrittenBackItemForItem)
{
    const PrefCase& c = GetParam();
    SetupScreen s(c.cfg, setuptest::kTwoCategories);
    // Snapshot taken before opening, so the check after it can show that reading left the file
    // byte for byte.
    const QByteArray before = s.cfgBytes();
    s.open();
    ASSERT_TRUE(s.intro().isLoaded()) << c.what;
    EXPECT_EQ(screenState(s), state(c.screen)) << c.what;
    EXPECT_EQ(s.cfgBytes(), before) << "reading changed the file: " << c.what;
    EXPECT_TRUE(s.fake.messages.shown.empty()) << c.what;
    // Nothing on the screen is changed before saving, so the rewrite shows what each read item
    // becomes.
    ASSERT_TRUE(s.intro().SavePreferences());
    EXPECT_EQ(s.cfgBytes(), quoted(c.rewrite)) << c.what;
}

// Keys match in any case with any separator; on counts only in lower case; values out of range
// fall back to the stored screen; seconds must be a quarter of a minute, so 2:20 becomes 2:00.
// Order matters: plyrs=3 then timed=on writes plyrs=1, but the reverse keeps three. An unquoted
// line splits at its comma into plyr4=A and B; the later quoted plyr4 wins, so both plyr4 items
// are written back as A, B. A size of 2.5 rounds to the even 2.
INSTANTIATE_TEST_SUITE_P(
    Table, PreferencesFile,
    ::testing::Values(
        PrefCase{"the shipped file", setuptest::kFullCfg, "",
                 {"catgy=0", "gsize=0", "inter=off", "timed=off", "gtime=1:00", "plyrs=1",
                  "plyr1=Player 1", "plyr2=Player 2", "plyr3=Player 3", "plyr4=Player 4"}},
        PrefCase{"an empty file saves nothing", "", "", {}},
        PrefCase{"any case and separator", "\"Gsize:2\"\r\nINTER-on\r\n", "size=2;inter=on",
                 {"gsize=2", "inter=on"}},
        PrefCase{"on only in lower case", "inter=ON\r\ntimed=On\r\n", "", {"inter=off", "timed=off"}},
        PrefCase{"saved category", "catgy=2\r\n", "cat=2", {"catgy=2"}},
        PrefCase{"the later category wins, one past the last is ignored", "catgy=1\r\ncatgy=3\r\n", "",
                 {"catgy=0", "catgy=0"}},
        PrefCase{"negative category", "catgy=-1\r\n", "", {"catgy=0"}},
        PrefCase{"separator with nothing after", "catgy=\r\nplyr3=\r\n", "", {"catgy=0", "plyr3=Player 3"}},
        PrefCase{"time limits kept", "gtime=5:45\r\n", "time=5:45", {"gtime=5:45"}},
        PrefCase{"time seconds not a quarter", "gtime=2:20\r\n", "time=2:00", {"gtime=2:00"}},
        PrefCase{"time 0:05", "gtime=0:05\r\n", "time=1:00", {"gtime=1:00"}},
        PrefCase{"time 10:00 and 6:15", "gtime=10:00\r\ngtime=6:15\r\n", "time=1:00",
                 {"gtime=1:00", "gtime=1:00"}},
        PrefCase{"time empty", "gtime=\r\n", "time=1:00", {"gtime=1:00"}},
        PrefCase{"players 1 and 5 change nothing", "plyrs=1\r\nplyrs=5\r\n", "", {"plyrs=1", "plyrs=1"}},
        PrefCase{"three players", "plyrs=3\r\n", "count=3;rows=1,2,3", {"plyrs=3"}},
        PrefCase{"a count of 2.5 is shown as it stands", "plyrs=2.5\r\n", "count=2.5;rows=1,2",
                 {"plyrs=2.5"}},
        PrefCase{"timed after players makes one player", "plyrs=3\r\ntimed=on\r\n",
                 "timed=on;rows=1", {"plyrs=1", "timed=on"}},
        PrefCase{"players after timed makes a timed game for three", "timed=on\r\nplyrs=3\r\n",
                 "timed=on;count=3;rows=1,2,3", {"timed=on", "plyrs=3"}},
        PrefCase{"names, also of hidden rows", "PLYR2:Ann\r\nplyr4=A, B\r\n\"plyr4=A, B\"\r\n",
                 "names=Player 1|Ann|Player 3|A, B", {"plyr2=Ann", "plyr4=A, B", "B", "plyr4=A, B"}},
        PrefCase{"a double quote in a name comes back as an apostrophe",
                 "plyr1=Bob \"Ears\" Lee\r\n", "names=Bob \"Ears\" Lee|Player 2|Player 3|Player 4",
                 {"plyr1=Bob 'Ears' Lee"}},
        PrefCase{"unknown items stay in their place", "sound=loud\r\nGSIZE=1\r\nab\r\n\r\n",
                 "size=1", {"sound=loud", "gsize=1", "ab", ""}},
        PrefCase{"numbers: sign, point and nothing else", "gsize=+1.0\r\ngsize= 2\r\ngsize=2e0\r\n",
                 "size=1", {"gsize=1", "gsize=1", "gsize=1"}},
        PrefCase{"a size of 2.5 rounds to the even 2", "gsize=2.5\r\n", "size=2", {"gsize=2"}},
        PrefCase{"a negative size is ignored", "gsize=-0.4\r\n", "", {"gsize=0"}}));

TEST(PreferencesFile, ItemsBeyondThirtyAreNeitherAppliedNorWrittenBack)
{
    QString cfg;
    QStringList kept;
    // Thirty filler items reach the limit, so the keyed items after them are the thirty-first
    // onwards.
    for (int i = 1; i <= 30; ++i) {
        cfg += QStringLiteral("note%1\r\n").arg(i);
        kept << QStringLiteral("note%1").arg(i);
    }
    cfg += "plyrs=3\r\ngsize=2\r\nplyr1=Late\r\ncatgy=1\r\nx\r\n";
    SetupScreen s(cfg);
    s.open();
    // None of the late items reach the screen, and the save writes back only the thirty notes.
    EXPECT_EQ(screenState(s), kDefaults);
    ASSERT_TRUE(s.intro().SavePreferences());
    EXPECT_EQ(s.cfgBytes(), quoted(kept));
}

TEST(PreferencesFile, WindowsEncodedFileKeepsItsEncoding)
{
    SetupScreen s{QString()};
    QFile file(s.folder.file("chimlet.cfg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Byte E9 alone is not valid UTF-8, so the name can read as Ren followed by U+00E9 only if the
    // file is decoded in the Windows encoding.
    file.write("\"plyr1=Ren\xE9\"\r\n\"gsize=1\"\r\n");
    file.close();
    s.open();
    EXPECT_EQ(s.intro().Player[1]->text(), QStringLiteral("Ren\u00e9"));
    ASSERT_TRUE(s.intro().SavePreferences());
    // The bytes are equal, so the rewrite keeps the Windows encoding rather than switching to
    // UTF-8.
    EXPECT_EQ(s.cfgBytes(), QByteArray("\"plyr1=Ren\xE9\"\r\n\"gsize=1\"\r\n"));
}

TEST(PreferencesFile, EveryReadingErrorEndsTheGameWithOneMessageAndLeavesTheFile)
{
    const struct {
        const char* what;
        // An empty cfg with folder false leaves no file at all; folder true instead puts a
        // directory in the file's place.
        QByteArray cfg; // empty: no file
        bool folder = false;
    } cases[] = {
        {"missing", {}},
        {"a folder named chimlet.cfg", {}, true},
        {"a key with nothing after it", "plyrs=2\r\ncatgy\r\n"},
        {"a key alone in capitals", "GSIZE\r\n"},
        {"a category out of range", "catgy=32768\r\n"},
        {"a size rounding to 3", "gsize=2.6\r\n"},
        {"a count rounding to 5", "plyrs=4.6\r\n"},
        {"an item of 40 000 characters", "x" + QByteArray(39999, 'y') + "\r\n"},
        {"a 10 MB line", QByteArray(10 * 1024 * 1024, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A null string makes the fixture write no preferences file, so each case creates its own.
        SetupScreen s{QString()};
        if (c.folder)
            QDir(s.folder.path()).mkdir("chimlet.cfg");
        else if (!c.cfg.isEmpty()) {
            QFile file(s.folder.file("chimlet.cfg"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.cfg);
        }
        const QByteArray before = s.cfgBytes();
        bool shownDuringMessage = false;
        // Records whether the setup window was visible while the error box was up.
        s.fake.messages.whileShown = [&](const auto&) {
            shownDuringMessage = s.intro().window() && s.intro().window()->isVisible();
        };
        s.open();
        EXPECT_TRUE(s.ended());
        EXPECT_FALSE(s.intro().isLoaded());
        EXPECT_FALSE(shownDuringMessage);
        ASSERT_EQ(s.fake.messages.shown.size(), 1u);
        // Every reading failure shows the same not-found text, whatever its real cause.
        EXPECT_EQ(s.fake.messages.shown[0].text,
                  QStringLiteral("CHIMLET.CFG not found in current directory."));
        EXPECT_EQ(s.fake.messages.shown[0].title, QStringLiteral("Belltrove! Error!"));
        EXPECT_EQ(s.fake.messages.shown[0].icon, MessageIcon::Critical);
        // cfgBytes gives a placeholder when the file cannot be read, so the missing and directory
        // cases also equal their earlier value.
        EXPECT_EQ(s.cfgBytes(), before);
        EXPECT_EQ(QFileInfo(s.folder.file("chimlet.cfg")).isDir(), c.folder);
    }
}

TEST(PreferencesFile, BinaryBytesAreReadWithoutHarm)
{
    SetupScreen s{QString()};
    QByteArray binary;
    // 151 is odd, so over 2048 steps each byte value from 0 to 255 appears exactly eight times,
    // including quotes, separators and line ends.
    for (int i = 0; i < 2048; ++i)
        binary.append(char((i * 151 + 7) & 0xFF));
    QFile file(s.folder.file("chimlet.cfg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(binary);
    file.close();
    s.open();
    EXPECT_TRUE(s.intro().isLoaded());
    EXPECT_EQ(screenState(s), kDefaults);
    // Reading binary input leaves the defaults on screen and the file byte for byte as it was.
    EXPECT_EQ(s.cfgBytes(), binary);
}

TEST(PreferencesFile, NextOpeningStartsFromTheStoredScreenWhateverTheLastOneLeft)
{
    // Play Again after a game with the shuffle and the timed mode on, with a file that no
    // longer holds their items: both are off again.
    SetupScreen s("inter=on\r\ntimed=on\r\nplyr1=Zed\r\nx\r\n");
    s.open();
    ASSERT_EQ(screenState(s), state("inter=on;timed=on;names=Zed|Player 2|Player 3|Player 4"));
    s.game->helpAbout().show(); // keeps the program running while the screen is closed
    s.intro().close();
    // The file is replaced while the screen is closed, so show() must read it afresh.
    s.folder.writeCfg("gtime=0:30\r\n");
    s.intro().show();
    EXPECT_EQ(screenState(s), state("time=0:30"));
    // PrefLineCount counts only the new file's items, one here, not the four of the first reading.
    EXPECT_EQ(s.intro().PrefLineCount, 1);
    ASSERT_TRUE(s.intro().SavePreferences());
    EXPECT_EQ(s.cfgBytes(), quoted({"gtime=0:30"}));
}

TEST(PreferencesFile, ASavedLongNameShowsFromItsBeginning)
{
    // A name wider than its box is shown from its first letter, as typed, not scrolled to
    // its end.
    SetupScreen s("plyrs=2\r\nplyr2=Bob the Very Long Named Player Indeed\r\n");
    s.open();
    // Row 2 is visible because the file's count is 2.
    QLineEdit* box = s.intro().Player[2];
    ASSERT_EQ(box->text(), "Bob the Very Long Named Player Indeed");
    EXPECT_EQ(box->cursorPosition(), 0);
}

// The numbers a stored item may hold: a sign, digits 0 to 9, a point only between digits.
TEST(PreferencesFile, NumbersAreOnlyPlainDecimalNumbers)
{
    // A single trailing newline is accepted, but two are not. A point must have digits on both
    // sides. Digits outside 0 to 9, spaces, commas, exponents and hex prefixes all fail.
    const struct {
        const char16_t* text;
        bool numeric;
    } cases[] = {
        {u"12", true},    {u"+3", true},   {u"-0.5", true},  {u"007", true},
        {u"2\n", true},   {u"", false},     {u"+", false},    {u"1.", false},
        {u".5", false},   {u"1e3", false},  {u" 1", false},   {u"1 ", false},
        {u"1.2.3", false}, {u"--1", false}, {u"1\n\n", false}, {u"\n", false},
        {u"\u0661", false}, {u"\uff11", false}, {u"1,5", false}, {u"0x1", false},
    };
    for (const auto& c : cases) {
        // The cases are UTF-16 literals, so the characters outside ASCII reach isNumeric
        // unchanged.
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(game::isNumeric(text), c.numeric) << text.toStdString();
    }
}

} // namespace
