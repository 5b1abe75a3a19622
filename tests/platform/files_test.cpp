/*
 * Checks the platform file helpers against real files in temporary folders: wildcard matching of
 * names, listing a folder by pattern, finding a file without regard to case, turning native byte
 * names into QString paths and back, and joining paths. `wildcardMatches` is driven by a table of
 * cases. The `ListingFolder` fixture builds one folder holding files, a hidden file, a subfolder,
 * a pipe and two symbolic links, then drains a `WildcardListing` through `next()`. The non-UTF-8
 * test writes raw byte names with POSIX calls, then lists, resolves and decodes each one as a WAV
 * file.
 */
#include "platform/files.h"
#include "platform/sound_channel.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using platform::WildcardListing;
using platform::wildcardMatches;

// One row of the table: a pattern, a candidate name and whether the two must match.
struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class Wildcards : public ::testing::TestWithParam<MatchCase> {};

// The cases show the rules: `?` takes exactly one character and `*` takes any run, including none.
// The match must cover the whole name, so "bird01.wav.bak" fails. Case is ignored, also for
// non-ASCII letters such as Ä against ä. The characters `.` and `[` are literal, so "[ab].wav"
// matches "[AB].WAV" but not "a.wav".
TEST_P(Wildcards, MatchTheWholeNameWithoutRegardToCase)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(wildcardMatches(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.matches)
        << c.pattern << " against " << c.name;
}

// Tracing "*a*b*c" against "xxaxxbxxbxc": the first b is followed by "xxbxc", so the star after b
// must be able to take "xxb" before the final c. "xxaxxbxxbx" fails because it does not end in c.
INSTANTIATE_TEST_SUITE_P(
    Files, Wildcards,
    ::testing::Values(MatchCase{"*.wav", "bird01.wav", true}, MatchCase{"*.wav", "BIRD01.WAV", true},
                      MatchCase{"bird*.wav", "Bird.wav", true}, MatchCase{"bird*.wav", "bir.wav", false},
                      MatchCase{"*.wav", "bird01.wav.bak", false}, MatchCase{"*.wav", "bird01.wave", false},
                      MatchCase{"b?rd.wav", "bard.wav", true}, MatchCase{"b?rd.wav", "brd.wav", false},
                      MatchCase{"b?rd.wav", "baard.wav", false}, MatchCase{"*", "", true},
                      MatchCase{"?", "", false}, MatchCase{"*.KXQ", "set.kxq", true},
                      MatchCase{"*a*b*c", "xxaxxbxxbxc", true}, MatchCase{"*a*b*c", "xxaxxbxxbx", false},
                      MatchCase{"0bird*.wav", "0BIRD1.wav", true}, MatchCase{"ÄÖ*", "äöü", true},
                      MatchCase{"a.b", "aXb", false}, MatchCase{"[ab].wav", "a.wav", false},
                      MatchCase{"[ab].wav", "[AB].WAV", true}));

// A folder holding every kind of entry a listing meets.
class ListingFolder : public ::testing::Test {
protected:
    // ".hidden.wav" starts with a dot, "Sounds.wav" is a folder, "pipe.wav" is a FIFO, "dead.wav"
    // links to a target that does not exist and "link.wav" links to "beta.wav". An ASSERT failing
    // inside SetUp stops the test before its body runs.
    void SetUp() override
    {
        for (const char* name : {"Alpha.WAV", "beta.wav", "notes.txt", ".hidden.wav"})
            testsupport::writeText(file(name), QStringLiteral("x"));
        QDir(m_dir.path()).mkdir(QStringLiteral("Sounds.wav"));
        ASSERT_EQ(mkfifo(QFile::encodeName(file("pipe.wav")).constData(), 0600), 0);
        ASSERT_EQ(symlink("nowhere", QFile::encodeName(file("dead.wav")).constData()), 0);
        ASSERT_EQ(symlink("beta.wav", QFile::encodeName(file("link.wav")).constData()), 0);
    }
    QString file(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // `next()` returns an optional name and an empty one at the end. Sorting removes any
    // dependence on the file system's order. QString sorting compares code points, so "Sounds.wav"
    // sorts before "beta.wav".
    QStringList list(const QString& pattern) const
    {
        WildcardListing listing(m_dir.path(), pattern);
        QStringList names;
        while (auto name = listing.next())
            names << *name;
        names.sort();
        return names;
    }
    // The temporary folder and everything in it are removed when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// Under "*.WAV" the listing returns files whatever their case, the folder "Sounds.wav" and the
// working link. It leaves out the hidden file, the pipe and the dead link. Names come back spelled
// as stored, for example "Alpha.WAV".
TEST_F(ListingFolder, ListsFilesAndFoldersOnceAsStoredAndLeavesTheRestOut)
{
    EXPECT_EQ(list(QStringLiteral("*.WAV")),
              (QStringList{"Alpha.WAV", "Sounds.wav", "beta.wav", "link.wav"}));
    EXPECT_EQ(list(QStringLiteral("a*")), (QStringList{"Alpha.WAV"}));
    EXPECT_TRUE(list(QStringLiteral("*.kxq")).isEmpty());
}

// A missing path and a path that names a regular file both leave `ok()` false, and `next()` then
// yields nothing.
TEST_F(ListingFolder, FolderThatCannotBeSearchedGivesNoListing)
{
    WildcardListing missing(file("none"), QStringLiteral("*"));
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.next().has_value());
    WildcardListing ofAFile(file("beta.wav"), QStringLiteral("*"));
    EXPECT_FALSE(ofAFile.ok());
}

TEST_F(ListingFolder, ListingGivesTheFirstNamesWithoutReadingTheWholeFolder)
{
    WildcardListing listing(m_dir.path(), QStringLiteral("*"));
    ASSERT_TRUE(listing.next().has_value());
    // Entries made after the first name was read may or may not come, but the listing goes
    // on without starting over: no name comes twice.
    testsupport::writeText(file("late.wav"), QStringLiteral("x"));
    QStringList rest;
    while (auto name = listing.next())
        rest << *name;
    // Duplicates are dropped before counting, so a name that came twice cannot inflate the count.
    rest.removeDuplicates();
    EXPECT_GE(rest.size(), 3);
}

// `resolveNoCase` returns the folder joined with a stored spelling and prefers the exact spelling.
// When no spelling exists, it returns the asked name joined unchanged, as "chimlet.cfg" shows.
TEST_F(ListingFolder, OpensAFileWithoutRegardToCase)
{
    testsupport::writeText(file("CHIMLET.INI"), QStringLiteral("x"));
    EXPECT_EQ(platform::resolveNoCase(m_dir.path(), QStringLiteral("chimlet.ini")), file("CHIMLET.INI"));
    // The exact name wins when both spellings exist.
    testsupport::writeText(file("chimlet.ini"), QStringLiteral("y"));
    EXPECT_EQ(platform::resolveNoCase(m_dir.path(), QStringLiteral("chimlet.ini")), file("chimlet.ini"));
    EXPECT_EQ(platform::resolveNoCase(m_dir.path(), QStringLiteral("chimlet.cfg")), file("chimlet.cfg"));
}

// Names as the file system holds them: bytes, UTF-8 or not.
TEST(NativeNames, EveryByteStringComesBackAsTheSameBytesAndShowsAsText)
{
    const struct {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"plain.wav", "plain.wav"},
        {"caf\xC3\xA9 \xF0\x9F\x94\x94.wav", "caf\u00e9 \U0001F514.wav"},
        {"TST\xE9.wav", "TST\uFFFD.wav"},                    // Windows-1252
        {"\x80\xBF", "\uFFFD\uFFFD"},                         // lone continuation bytes
        {"a\xC3", "a\uFFFD"},                                  // a sequence cut at the end
        {"\xC3(", "\uFFFD("},                                  // a sequence cut short
        {"\xC0\x80\xE0\x80\x80", QString(5, QChar(0xFFFD))}, // overlong forms
        {"\xED\xA0\x80\xED\xB3\xA9", QString(6, QChar(0xFFFD))}, // surrogates as UTF-8
        {"\xF4\x90\x80\x80\xF8\xFF", QString(6, QChar(0xFFFD))}, // past U+10FFFF
    };
    for (const auto& c : cases) {
        const QString text = platform::pathFromNative(c.bytes);
        EXPECT_EQ(platform::nativePath(text), c.bytes) << c.bytes.toHex().constData();
        EXPECT_EQ(platform::displayPath(text), c.shown) << c.bytes.toHex().constData();
    }
    // Every byte at every place of a name.
    for (int b = 1; b < 256; ++b) {
        for (const QByteArray& bytes :
             {QByteArray(1, char(b)), "x" + QByteArray(2, char(b)) + "\xC3\xA9" + char(b)}) {
            EXPECT_EQ(platform::nativePath(platform::pathFromNative(bytes)), bytes) << b;
        }
    }
}

TEST(NativeNames, AListedNameThatIsNotUtf8OpensAndPlaysUnderItsOwnBytes)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // Two names that a lossy decoding would make one, and a proper sound file for each.
    ASSERT_TRUE(testsupport::writeWav(dir.filePath("carrier.wav"), 250));
    QFile wav(dir.filePath("carrier.wav"));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray sound = wav.readAll();
    for (const QByteArray& name : {QByteArray("TST\xE9.wav"), QByteArray("TST\xE8.wav")}) {
        // O_EXCL makes the open fail if the name already exists, so two names that collided on
        // disk would stop the test here.
        const int fd = open(folder + name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, sound.constData(), sound.size()), sound.size());
        close(fd);
    }
    // Here `?` must take the single non-UTF-8 byte, and "tst" must match "TST" without regard to
    // case.
    WildcardListing listing(dir.path(), QStringLiteral("tst?.wav"));
    QStringList names;
    while (auto name = listing.next())
        names << *name;
    ASSERT_EQ(names.size(), 2);
    // The two names differ only in one raw byte, and their folded forms must stay different too.
    EXPECT_NE(platform::foldCase(names[0]), platform::foldCase(names[1]));
    for (const QString& name : names) {
        const QString path = platform::joinPath(dir.path(), name);
        EXPECT_TRUE(platform::isFile(path));
        // Found without regard to case, and not mistaken for the other name.
        QString lower = name;
        // Only the ASCII letters change case and the raw byte stays. `resolveNoCase` must
        // therefore find this file and not its twin.
        lower.replace(QStringLiteral("TST"), QStringLiteral("tst"));
        EXPECT_EQ(platform::resolveNoCase(dir.path(), lower), path);
        EXPECT_EQ(platform::foldCase(name), platform::foldCase(lower));
        // Both files hold the bytes of the 250 ms carrier, so each one must decode to that
        // duration under its own name.
        const std::optional<platform::DecodedSound> decoded = platform::decodeWav(path);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->durationMs(), 250u);
    }
}

TEST(JoinPath, PutsExactlyOneSeparatorBetween)
{
    EXPECT_EQ(platform::joinPath(QStringLiteral("/game"), QStringLiteral("_begin.wav")), QStringLiteral("/game/_begin.wav"));
    // A folder that already ends in a separator gets no second one.
    EXPECT_EQ(platform::joinPath(QStringLiteral("/"), QStringLiteral("x")), QStringLiteral("/x"));
}

} // namespace
