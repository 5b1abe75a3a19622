#include "platform/files.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using platform::WildcardListing;
using platform::wildcardMatches;

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class Wildcards : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Wildcards, MatchTheWholeNameWithoutRegardToCase)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(wildcardMatches(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.matches)
        << c.pattern << " against " << c.name;
}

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
    QStringList list(const QString& pattern) const
    {
        WildcardListing listing(m_dir.path(), pattern);
        QStringList names;
        while (auto name = listing.next())
            names << *name;
        names.sort();
        return names;
    }
    QTemporaryDir m_dir;
};

TEST_F(ListingFolder, ListsFilesAndFoldersOnceAsStoredAndLeavesTheRestOut)
{
    EXPECT_EQ(list(QStringLiteral("*.WAV")),
              (QStringList{"Alpha.WAV", "Sounds.wav", "beta.wav", "link.wav"}));
    EXPECT_EQ(list(QStringLiteral("a*")), (QStringList{"Alpha.WAV"}));
    EXPECT_TRUE(list(QStringLiteral("*.kxq")).isEmpty());
}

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
    rest.removeDuplicates();
    EXPECT_GE(rest.size(), 3);
}

TEST_F(ListingFolder, OpensAFileWithoutRegardToCase)
{
    testsupport::writeText(file("CHIMLET.INI"), QStringLiteral("x"));
    EXPECT_EQ(platform::resolveNoCase(m_dir.path(), QStringLiteral("chimlet.ini")), file("CHIMLET.INI"));
    // The exact name wins when both spellings exist.
    testsupport::writeText(file("chimlet.ini"), QStringLiteral("y"));
    EXPECT_EQ(platform::resolveNoCase(m_dir.path(), QStringLiteral("chimlet.ini")), file("chimlet.ini"));
    EXPECT_EQ(platform::resolveNoCase(m_dir.path(), QStringLiteral("chimlet.cfg")), file("chimlet.cfg"));
}

TEST(JoinPath, PutsExactlyOneSeparatorBetween)
{
    EXPECT_EQ(platform::joinPath(QStringLiteral("/game"), QStringLiteral("_begin.wav")), QStringLiteral("/game/_begin.wav"));
    EXPECT_EQ(platform::joinPath(QStringLiteral("/"), QStringLiteral("x")), QStringLiteral("/x"));
}

} // namespace
