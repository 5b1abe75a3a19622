/*
 * Tests for the platform text-file layer. ItemReader splits bytes into comma-separated, optionally
 * quoted items and decodes them as UTF-8 or Windows-1252, with or without a byte-order mark.
 * writeQuotedLines writes each text quoted on its own CR LF line in a given encoding and replaces
 * the old file. Helpers read and write raw bytes so each test can compare the exact bytes on disk.
 * The rewrite tests check that a failed or killed rewrite leaves the old file byte for byte, keeps
 * permissions and links, and that dead writers' leftovers are cleared by the next rewrite; several
 * fork a child to run under a file size limit or to be killed.
 */
#include "platform/textfile.h"
#include "printers.h"
#include "../../support/live_writer.h"
#include "../../support/small_disk.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::ItemReader;
using platform::TextEncoding;

// Reads items until atEnd(); empty bytes are already at the end and give an empty list.
QStringList readAll(const QByteArray& bytes)
{
    ItemReader reader(bytes);
    QStringList items;
    while (!reader.atEnd())
        items << reader.readItem();
    return items;
}

// A marker instead of an empty array, so an unreadable file cannot compare equal to an expected
// empty content.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// An ASSERT failure here returns from this helper only; the calling test records the failure but
// goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct ItemCase {
    const char* what;
    QByteArray bytes;
    QStringList items;
    friend void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.what; }
};

class ItemReaderTable : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemReaderTable, ReadsTheItemsAUserWouldExpect)
{
    EXPECT_EQ(readAll(GetParam().bytes), GetParam().items) << GetParam().what;
}

// The junk case traces as follows. "\"a\"junk,b" gives a, then b, because the text after the
// closing quote is dropped up to the comma. "\"c\" d" gives c, dropping " d" up to the line end,
// and the bare e ends without a line end. One invalid UTF-8 byte makes the whole input read as
// Windows-1252, the bytes after a byte-order mark included.
INSTANTIATE_TEST_SUITE_P(
    Items, ItemReaderTable,
    ::testing::Values(
        ItemCase{"quoted lines", "\"a\"\r\n\"b c\"\r\n", {"a", "b c"}},
        ItemCase{"comma inside quotes belongs to the item", "\"Rock, Pop\"\r\n", {"Rock, Pop"}},
        ItemCase{"comma outside quotes splits", "CATEGORY=Rock, Pop.RCK\r\n",
                 {"CATEGORY=Rock", "Pop.RCK"}},
        ItemCase{"blanks and tabs before an item are skipped", "  \t x\r\n \t\"y\"\r\n", {"x", "y"}},
        ItemCase{"blanks at the end of a bare item are left out", "x  \t,y \r\n", {"x", "y"}},
        ItemCase{"blanks inside quotes stay", "\" x \"\r\n", {" x "}},
        ItemCase{"text after a closing quote is dropped", "\"a\"junk,b\r\n\"c\" d\r\ne", {"a", "b", "c", "e"}},
        ItemCase{"a quote never closed runs to the line end", "\"abc,def\r\nnext", {"abc,def", "next"}},
        ItemCase{"LF, lone CR and CR LF each end a line", "a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        ItemCase{"an empty line gives an empty item", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        ItemCase{"an empty quoted item", "\"\"\r\nx", {"", "x"}},
        ItemCase{"a comma at the line end leaves an empty item", "a,\r\nb", {"a", "", "b"}},
        ItemCase{"no line end after the last item", "a,b", {"a", "b"}},
        ItemCase{"only blanks left counts as the end", "a\r\n   \t ", {"a"}},
        ItemCase{"an empty file has no items", "", {}},
        ItemCase{"a byte-order mark is skipped", "\xEF\xBB\xBF\"caf\xC3\xA9\"\r\n", {"caf\u00e9"}},
        ItemCase{"invalid UTF-8 is read as Windows-1252", "caf\xE9 \x80\x96\r\n",
                 {"caf\u00e9 \u20ac\u2013"}},
        ItemCase{"a byte-order mark is skipped before Windows-1252 text too",
                 "\xEF\xBB\xBF" "category=Caf\xE9.CAF\r\n", {"category=Caf\u00e9.CAF"}},
        ItemCase{"a quote inside a bare item stays", "ab\"c,d", {"ab\"c", "d"}}));

// decodeText reports the encoding through the out pointer; got starts value-initialised. The
// byte-order mark is told apart from the text after it, so a mark before non-UTF-8 bytes gives
// Windows1252WithBom.
TEST(TextFile, DecodingNamesTheEncodingThatWasUsed)
{
    const struct {
        QByteArray bytes;
        TextEncoding encoding;
    } cases[] = {{"plain", TextEncoding::Utf8},
                 {"\xC3\xA9", TextEncoding::Utf8},
                 {"\xEF\xBB\xBFx", TextEncoding::Utf8WithBom},
                 {"\xE9", TextEncoding::Windows1252},
                 {"\xEF\xBB\xBF\xE9", TextEncoding::Windows1252WithBom}};
    for (const auto& c : cases) {
        TextEncoding got{};
        platform::decodeText(c.bytes, &got);
        EXPECT_EQ(got, c.encoding) << c.bytes.toHex().constData();
    }
}

// A double quote inside a quoted item would end it early on reading, as the table's case after a
// closing quote shows. Writing it as an apostrophe lets the file read back into the same texts, as
// the second check confirms.
TEST(TextFile, WriterQuotesEachTextOnItsOwnCrLfLineAndTurnsQuotesIntoApostrophes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chimlet.cfg");
    const QStringList texts = {"PLYR1=Bob \"Ears\" Lee", "", "a,b", "GTIME=1:30"};
    ASSERT_TRUE(platform::writeQuotedLines(path, texts, TextEncoding::Utf8));
    EXPECT_EQ(fileBytes(path),
              QByteArray("\"PLYR1=Bob 'Ears' Lee\"\r\n\"\"\r\n\"a,b\"\r\n\"GTIME=1:30\"\r\n"));
    EXPECT_EQ(readAll(fileBytes(path)),
              QStringList({"PLYR1=Bob 'Ears' Lee", "", "a,b", "GTIME=1:30"}));
}

// The same path is overwritten for each case. The reader's encoding() is handed back to the
// writer, so each file keeps its mark and its byte form, and é stays one byte or two.
TEST(TextFile, RewriteKeepsTheEncodingTheFileWasReadIn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    const struct {
        QByteArray original;
        QByteArray rewritten; // the items read, written back
    } cases[] = {
        {"caf\xE9\r\n", "\"caf\xE9\"\r\n"},
        {"caf\xC3\xA9\r\n", "\"caf\xC3\xA9\"\r\n"},
        {"\xEF\xBB\xBF" "caf\xC3\xA9\r\n", "\xEF\xBB\xBF\"caf\xC3\xA9\"\r\n"},
        {"\xEF\xBB\xBF" "caf\xE9\r\n", "\xEF\xBB\xBF\"caf\xE9\"\r\n"},
        {"\x81\x8D\x80\r\n", "\"\x81\x8D\x80\"\r\n"}, // bytes Windows-1252 leaves unassigned survive
    };
    for (const auto& c : cases) {
        writeBytes(path, c.original);
        auto reader = ItemReader::openFile(path);
        ASSERT_TRUE(reader);
        QStringList items;
        while (!reader->atEnd())
            items << reader->readItem();
        ASSERT_TRUE(platform::writeQuotedLines(path, items, reader->encoding()));
        EXPECT_EQ(fileBytes(path), c.rewritten) << c.original.toHex().constData();
    }
}

// The one byte that made a file Windows-1252 can go with the rewrite (anything after a closing
// quote is dropped); what is left must not read back as other characters.
TEST(TextFile, RewrittenTextReadsBackAsItWasRead)
{
    // The first file's stray byte after a closing quote made it Windows-1252, yet the valid UTF-8
    // before it read as two Windows-1252 characters. Writing those back as Windows-1252 restores
    // the original bytes, so reading them back gives the same items.
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    for (const QByteArray& original : {QByteArray("\"plyr1=Jos\xC3\xA9\"\r\n\"plyr2=Ann\"\xE9\r\n"),
                                       QByteArray("\xEF\xBB\xBF\"\xC3\xA9\"\xE9\r\n")}) {
        writeBytes(path, original);
        auto reader = ItemReader::openFile(path);
        ASSERT_TRUE(reader);
        QStringList items;
        while (!reader->atEnd())
            items << reader->readItem();
        ASSERT_TRUE(platform::writeQuotedLines(path, items, reader->encoding()));
        EXPECT_EQ(readAll(fileBytes(path)), items) << original.toHex().constData();
    }
}

// The é alone would fit Windows-1252, but the other text does not, so the whole file comes out as
// UTF-8 and reads back with nothing lost.
TEST(TextFile, WindowsFileGetsUtf8RatherThanLoseCharactersItCannotHold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    ASSERT_TRUE(platform::writeQuotedLines(path, {"caf\u00e9", "\u65e5"}, TextEncoding::Windows1252));
    EXPECT_EQ(readAll(fileBytes(path)), QStringList({"caf\u00e9", "\u65e5"}));
    // A byte-order mark that the file had stays in front of the UTF-8.
    ASSERT_TRUE(platform::writeQuotedLines(path, {"\u65e5"}, TextEncoding::Windows1252WithBom));
    EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF\"\xE6\x97\xA5\"\r\n"));
}

TEST(TextFile, RewriteKeepsTheOldFilesPermissionsAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chimlet.cfg");
    writeBytes(path, "old\r\n");
    const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, perms));
    ASSERT_TRUE(platform::writeQuotedLines(path, {"new"}, TextEncoding::Utf8));
    EXPECT_EQ(fileBytes(path), QByteArray("\"new\"\r\n"));
    // Owner, group and others; Qt's "user" bits depend on who runs the test.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, perms & 0x7077);
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"chimlet.cfg"}));
}

// How a rewrite runs out of room: a small tmpfs filled to its last byte (as root), or a
// file size limit below the new file's size.
struct ShortDiskCase {
    const char* what;
    bool tmpfs;
    rlim_t limit;
    int newBytes; // about the size of the new content
    friend void PrintTo(const ShortDiskCase& c, std::ostream* os) { *os << c.what; }
};

class RewriteOnAShortDisk : public ::testing::TestWithParam<ShortDiskCase> {};

TEST_P(RewriteOnAShortDisk, FailsAndLeavesTheOldFileByteForByteAndNoTemporaryFile)
{
    const ShortDiskCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("chimlet.cfg");
    // A preferences file as the game writes it, 145 bytes.
    const QByteArray old = "\"catgy=0\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n\"timed=off\"\r\n"
                           "\"gtime=1:00\"\r\n\"plyrs=1\"\r\n\"plyr1=Player 1\"\r\n"
                           "\"plyr2=Player 2\"\r\n\"plyr3=Player 3\"\r\n\"plyr4=Player 4\"\r\n";
    // Guards the literal, so the byte-for-byte check below compares against the intended 145
    // bytes.
    ASSERT_EQ(old.size(), 145);
    writeBytes(path, old);
    const QStringList texts = {QString(c.newBytes, QLatin1Char('x'))};

    QStringList expectedEntries = {"chimlet.cfg"};
    // Declared outside the branch so the disk stays mounted until the checks below have read it.
    std::optional<testsupport::SmallDisk> disk; // checked while mounted
    bool ok = true;
    QString error;
    if (c.tmpfs) {
        disk.emplace(dir.path(), 256 * 1024);
        if (!disk->mounted())
            GTEST_SKIP() << disk->why();
        ASSERT_TRUE(disk->fill());
        // fill() leaves this file, which must stay; it goes first because the list is sorted by
        // name and a dot sorts before letters.
        expectedEntries.prepend(".filler");
        ok = platform::writeQuotedLines(path, texts, TextEncoding::Utf8, &error);
    } else {
        // The limit lives only inside this block, so the checks below run without it.
        testsupport::FileSizeLimit limit(c.limit);
        ASSERT_TRUE(limit.ok());
        ok = platform::writeQuotedLines(path, texts, TextEncoding::Utf8, &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), expectedEntries);
}

// gtest parameter names may hold only letters, digits and underscores; the labels have blanks, so
// the index names each case.
INSTANTIATE_TEST_SUITE_P(
    Disks, RewriteOnAShortDisk,
    ::testing::Values(ShortDiskCase{"full tmpfs, small file", true, 0, 150},
                      ShortDiskCase{"size limit inside the first write", false, 64, 150},
                      ShortDiskCase{"size limit, large file", false, 4096, 100000}),
    [](const auto& info) { return std::to_string(info.index); });

// The child restores the default action for SIGXFSZ, so a write that let the signal through would
// end it by signal. Exit 0 means the write reported failure; exit 1 means it claimed success.
// _exit skips the child's copy of the test framework's exit handlers.
TEST(TextFile, AFileSizeLimitIsAFailureNotTheEndOfTheProgram)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chimlet.ini");
    writeBytes(path, "\"old\"\r\n");
    // A process of its own, with the signal that a file size limit raises left as it comes
    // (it would end the process).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit small {};
        getrlimit(RLIMIT_FSIZE, &small);
        // 16 bytes is below the 100-byte new content but leaves the old 7-byte file readable.
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool ok = platform::writeQuotedLines(path, {QString(100, QLatin1Char('x'))},
                                                   TextEncoding::Utf8);
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileBytes(path), QByteArray("\"old\"\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"chimlet.ini"}));
}

// Also lists folders and system entries, sorted by name, so a folder left alone or a removed file
// shows as a difference.
QStringList hiddenEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot,
                                  QDir::Name);
}

TEST(TextFile, ARewriteKilledMidwayLeavesATemporaryFileThatTheNextRewriteRemoves)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chimlet.cfg");
    writeBytes(path, "\"old\"\r\n");
    // A process that rewrites a large file over and over is killed once a temporary file
    // of its own is seen (it may have renamed it just before: then try again).
    const QByteArray large(8 * 1024 * 1024, 'x');
    pid_t killed = -1;
    QString leftover;
    for (int attempt = 0; attempt < 20 && leftover.isEmpty(); ++attempt) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child loops until it is killed; it never returns into the test.
            for (;;)
                platform::replaceFile(path, large);
        }
        // At most 10000 polls of 0.5 ms each, about 5 s per attempt.
        for (int poll = 0; poll < 10000; ++poll) {
            if (!QDir(dir.path()).entryList({".belltrove-save-*"}, QDir::Files | QDir::Hidden).isEmpty())
                break;
            usleep(500);
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        const QStringList left =
            QDir(dir.path()).entryList({".belltrove-save-*"}, QDir::Files | QDir::Hidden);
        // One writer has at most one temporary file at a time.
        ASSERT_LE(left.size(), 1);
        if (!left.isEmpty()) {
            leftover = left.first();
            killed = child;
        }
    }
    ASSERT_FALSE(leftover.isEmpty()) << "the rewrite was never caught midway";
    // The temporary file's name carries the writer's process number, followed by a dash.
    EXPECT_TRUE(leftover.startsWith(".belltrove-save-" + QString::number(killed) + "-"));

    // What is not a leftover stays: other hidden files, a name of another pattern, a folder,
    // and the files that a live writer holds (it may be rewriting or copying right now), the
    // installer's copies among them.
    const QString running = ".belltrove-copy-" + QString::number(getppid()) + "-1";
    const QString dead = ".belltrove-save-" + QString::number(killed) + "-";
    for (const QString& name : {QString(".hidden"), QString(".belltrove-save-notes"), dead + "1x"})
        writeBytes(dir.filePath(name), "keep");
    const testsupport::HeldByALiveWriter writing(dir.filePath(running), "keep");
    ASSERT_TRUE(writing.ok());
    ASSERT_TRUE(QDir(dir.path()).mkdir(dead + "2"));
    // A second leftover of the killed process, as if made by an earlier rewrite, one of its
    // copies, as if it had been an installer, and one that no live writer holds under the
    // number of a running process: the same rule takes them all.
    writeBytes(dir.filePath(dead + "99999"), "partial");
    const QString deadCopy = ".belltrove-copy-" + QString::number(killed) + "-4";
    writeBytes(dir.filePath(deadCopy), "partial");
    // Process 1 is always running on Unix, so a live process number alone does not keep a file;
    // only a holding writer does.
    const QString unheld = ".belltrove-copy-1-1";
    writeBytes(dir.filePath(unheld), "partial");
    const QStringList before = hiddenEntries(dir.path());

    ASSERT_TRUE(platform::writeQuotedLines(path, {"new"}, TextEncoding::Utf8));
    EXPECT_EQ(fileBytes(path), QByteArray("\"new\"\r\n"));
    // Expected: everything that was there, less the four files whose writers are dead or hold
    // nothing. The name ending in "1x", the folder, the other hidden files and the held copy stay.
    QStringList expected = before;
    expected.removeAll(leftover);
    expected.removeAll(dead + "99999");
    expected.removeAll(deadCopy);
    expected.removeAll(unheld);
    EXPECT_EQ(hiddenEntries(dir.path()), expected);
    EXPECT_EQ(fileBytes(dir.filePath(running)), QByteArray("keep"));
}

TEST(TextFile, AFileThatMayNotBeWrittenIsNotReplaced)
{
    // Root can write to a read-only file, so the check would fail for the wrong reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    QTemporaryDir dir;
    const QString path = dir.filePath("chimlet.cfg");
    writeBytes(path, "\"old\"\r\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    EXPECT_FALSE(platform::writeQuotedLines(path, {"new"}, TextEncoding::Utf8));
    EXPECT_EQ(fileBytes(path), QByteArray("\"old\"\r\n"));
}

TEST(TextFile, ALinkStaysALinkAndTheFileItLeadsToIsRewritten)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("real.cfg"), "\"old\"\r\n");
    // The link target is relative, so it resolves inside the temporary folder.
    ASSERT_EQ(symlink("real.cfg", QFile::encodeName(dir.filePath("chimlet.cfg")).constData()), 0);
    ASSERT_TRUE(platform::writeQuotedLines(dir.filePath("chimlet.cfg"), {"new"}, TextEncoding::Utf8));
    EXPECT_TRUE(QFileInfo(dir.filePath("chimlet.cfg")).isSymLink());
    EXPECT_EQ(fileBytes(dir.filePath("real.cfg")), QByteArray("\"new\"\r\n"));
}

TEST(TextFile, NastyFilesAreReadOrRefusedWithoutHarm)
{
    QTemporaryDir dir;
    // A folder where a file is expected: refused by reader and writer, and left alone.
    const QString folder = dir.filePath("chimlet.cfg");
    ASSERT_TRUE(QDir().mkdir(folder));
    QString error;
    EXPECT_FALSE(ItemReader::openFile(folder, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(platform::writeQuotedLines(folder, {"x"}, TextEncoding::Utf8));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(ItemReader::openFile(dir.filePath("missing.cfg")));

    // A pipe would block an opening for reading until someone writes to it.
    const QString pipe = dir.filePath("chimlet.ini");
    // Opening a pipe for reading would wait for a writer; the test passes only if both calls
    // return instead of hanging.
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0644), 0);
    EXPECT_FALSE(ItemReader::openFile(pipe));
    EXPECT_FALSE(platform::writeQuotedLines(pipe, {"x"}, TextEncoding::Utf8));

    // A 10 MB line and a 40 000-character item come back whole.
    const QString big = dir.filePath("big.txt");
    // The second item's quote is never closed and no line end follows, so it runs to the end of
    // the file.
    writeBytes(big, QByteArray(10 * 1024 * 1024, 'a') + "\r\n\"" + QByteArray(40000, 'b') + "\"");
    auto reader = ItemReader::openFile(big);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->readItem().size(), 10 * 1024 * 1024);
    EXPECT_EQ(reader->readItem(), QString(40000, QLatin1Char('b')));
    EXPECT_TRUE(reader->atEnd());

    // Binary bytes, NULs included, read as Windows-1252 text without going past the end.
    QByteArray binary;
    // 37 is odd and so shares no factor with 256, so the 4096 bytes cover every byte value 16
    // times, starting with NUL at i = 0.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 37) & 0xFF));
    const QStringList items = readAll(binary);
    EXPECT_FALSE(items.isEmpty());
    // Each byte gives at most one character, and separators and line ends give none, so the joined
    // items cannot exceed the input.
    EXPECT_LE(items.join(QString()).size(), binary.size());
}

TEST(TextFile, FileWithoutReadPermissionIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    QTemporaryDir dir;
    const QString path = dir.filePath("chimlet.ini");
    writeBytes(path, "x\r\n");
    // Write-only for the owner: the reader must refuse the file, not return an empty one.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    EXPECT_FALSE(ItemReader::openFile(path));
}

} // namespace
