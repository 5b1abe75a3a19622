#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/real_platform.h"
#include "platform/sound.h"
#include "platform/sound_channel.h"
#include "platform/sound_loader.h"
#include "tests/support/fixtures.h"
#include "tests/support/sound_server.h"

#include <QPushButton>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <csignal>
#include <sys/types.h>

namespace {

using namespace platform;

// Tests run without a sound server, whatever the machine has: the real channel must then
// keep the timing of every sound on the clock.
class RealPlatformTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qputenv("PULSE_SERVER", "unix:/nonexistent/belltrove-test"); }
    static RealPlatform& platform()
    {
        static RealPlatform instance;
        return instance;
    }
    const Services& services() { return platform().services(); }
};

TEST_F(RealPlatformTest, OneMillisecondTimerTicksNoFasterThanEveryTenMilliseconds)
{
    auto timer = services().clock.createTimer();
    int ticks = 0;
    timer->setInterval(1);
    timer->setOnTick([&] { ++ticks; });
    timer->start();
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::qWait(300);
    timer.reset();
    const qint64 ms = elapsed.elapsed();
    EXPECT_LE(ticks, ms / 10 + 1);
    EXPECT_GE(ticks, 5);
}

TEST_F(RealPlatformTest, StopDropsThePassedPartAndTimerEndsWhenDestroyedInItsTick)
{
    Clock& clock = services().clock;
    auto timer = clock.createTimer();
    int ticks = 0;
    std::uint32_t tickedAt = 0;
    timer->setInterval(400);
    timer->setOnTick([&] {
        ++ticks;
        tickedAt = clock.tickCount();
        timer.reset();
    });
    timer->start();
    QTest::qWait(150);
    ASSERT_NE(timer, nullptr) << "the machine is too slow for this test";
    timer->stop();
    const std::uint32_t restarted = clock.tickCount();
    timer->start();
    QElapsedTimer waited;
    waited.start();
    while (ticks == 0 && waited.elapsed() < 3000)
        QTest::qWait(10);
    QTest::qWait(500); // a timer that went on would tick again meanwhile
    EXPECT_EQ(ticks, 1);
    EXPECT_GE(ticksBetween(restarted, tickedAt), 395u);
}

TEST_F(RealPlatformTest, BlockingPauseLastsLongerThanItsTime)
{
    Clock& clock = services().clock;
    const std::uint32_t start = clock.tickCount();
    clock.pause(30);
    EXPECT_GT(ticksBetween(start, clock.tickCount()), 30u);
}

TEST_F(RealPlatformTest, WithoutASoundDeviceASoundPlaysSilentlyForItsLength)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    testsupport::writeWav(file, 200);
    SoundService& sound = services().sound;
    Clock& clock = services().clock;

    // The first sound meets the missing device on the output's thread; later ones go
    // straight to the clock. Both keep the sound's length.
    for (int round = 0; round < 2; ++round) {
        const std::uint32_t start = clock.tickCount();
        ASSERT_NE(sound.sndPlaySoundA(file, SND_ASYNC | SND_NODEFAULT), 0);
        EXPECT_TRUE(sound.isPlaying());
        EXPECT_EQ(sound.sndPlaySoundA(file, SND_ASYNC | SND_NODEFAULT | SND_NOSTOP), 0);
        while (sound.isPlaying() && ticksBetween(start, clock.tickCount()) < 2000)
            QTest::qWait(5);
        const std::uint32_t length = ticksBetween(start, clock.tickCount());
        EXPECT_GE(length, 190u);
        EXPECT_LE(length, 1000u);
    }
    // Stopped: over at once.
    ASSERT_NE(sound.sndPlaySoundA(file, SND_ASYNC | SND_NODEFAULT), 0);
    sound.sndPlaySoundA(QStringLiteral(""), SND_ASYNC | SND_NODEFAULT);
    EXPECT_FALSE(sound.isPlaying());
    // Synchronous: returns at the sound's end.
    const std::uint32_t start = clock.tickCount();
    ASSERT_NE(sound.sndPlaySoundA(file, SND_NODEFAULT), 0);
    EXPECT_GE(ticksBetween(start, clock.tickCount()), 199u);
    EXPECT_FALSE(sound.isPlaying());
}

// A sound asked for before the sound module is loaded (the setup screen's, while the screen
// is made) is held; what happens to it once the module is loaded, without a sound device.
TEST_F(RealPlatformTest, SoundAskedForBeforeTheModuleIsLoadedKeepsTheChannelsRules)
{
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    testsupport::writeWav(tone, 200);
    const QString notWav = dir.filePath(QStringLiteral("text.wav"));
    QFile text(notWav);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a sound at all, but long enough to be read as a header");
    text.close();
    Clock& clock = services().clock;

    struct Case {
        const char* what;
        QString file;
        unsigned flags;
        bool loadAt50ms;     // else loaded by itself a quarter of a second after the request
        bool stopWhileHeld;
        int result;
        std::uint32_t playsAtLeast, playsAtMost; // from the request, in milliseconds
    };
    const Case cases[] = {
        {"loaded when the window shows", tone, SND_ASYNC | SND_NODEFAULT, true, false, 1, 190, 600},
        {"loaded by itself", tone, SND_ASYNC | SND_NODEFAULT, false, false, 1, 240, 900},
        {"not a WAV file: over once it is read", notWav, SND_ASYNC | SND_NODEFAULT, true, false, 1, 40, 400},
        {"stopped while held: never played", tone, SND_ASYNC | SND_NODEFAULT, true, true, 1, 0, 0},
        {"missing: refused at once", dir.filePath(QStringLiteral("none.wav")), SND_ASYNC | SND_NODEFAULT, true, false, 0, 0, 0},
        {"looping: plays on until stopped", tone, SND_ASYNC | SND_NODEFAULT | SND_LOOP, true, false, 1, 1500, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeferredSound output;
        SoundChannel channel(clock, [&output](const QString& path) { return output.open(path); }, &output);
        const std::uint32_t start = clock.tickCount();
        EXPECT_EQ(channel.sndPlaySoundA(c.file, c.flags), c.result);
        if (c.stopWhileHeld)
            channel.sndPlaySoundA(QString(), SND_ASYNC | SND_NODEFAULT);
        bool loaded = false;
        while (channel.isPlaying() && ticksBetween(start, clock.tickCount()) < 1500) {
            if (c.loadAt50ms && !loaded && ticksBetween(start, clock.tickCount()) >= 50) {
                loaded = true;
                output.load();
            }
            QTest::qWait(2);
        }
        const std::uint32_t played = c.result == 0 || c.stopWhileHeld ? 0 : ticksBetween(start, clock.tickCount());
        EXPECT_GE(played, c.playsAtLeast);
        EXPECT_LE(played, c.playsAtMost);
        EXPECT_EQ(channel.isPlaying(), c.playsAtLeast >= 1500);
        if (c.stopWhileHeld) { // loading later does not bring it back
            output.load();
            QTest::qWait(50);
            EXPECT_FALSE(channel.isPlaying());
        }
    }
}

// A synchronous sound asked for before any window shows returns at its end, although the
// window thread handles no event while it waits.
TEST_F(RealPlatformTest, SynchronousSoundBeforeTheModuleIsLoadedReturnsAtItsEnd)
{
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    testsupport::writeWav(tone, 200);
    Clock& clock = services().clock;
    DeferredSound output;
    SoundChannel channel(clock, [&output](const QString& path) { return output.open(path); }, &output);
    const std::uint32_t start = clock.tickCount();
    ASSERT_NE(channel.sndPlaySoundA(tone, SND_NODEFAULT), 0);
    EXPECT_GE(ticksBetween(start, clock.tickCount()), 199u);
    EXPECT_LE(ticksBetween(start, clock.tickCount()), 1500u);
    EXPECT_FALSE(channel.isPlaying());
}

// A file whose header claims 3 GB of GSM 6.10 sound (sparse): the call returns at once, the
// sound plays silently for the length its header gives, and it stops when asked.
TEST_F(RealPlatformTest, HugeFilePlaysSilentlyWithoutHoldingTheCallerUp)
{
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.wav"));
    ASSERT_TRUE(testsupport::writeHugeGsmWav(huge, 3ll << 30));
    SoundService& sound = services().sound;
    for (int round = 0; round < 2; ++round) { // on the output's thread, then on the clock
        SCOPED_TRACE(round);
        QElapsedTimer call;
        call.start();
        ASSERT_NE(sound.sndPlaySoundA(huge, SND_ASYNC | SND_NODEFAULT), 0);
        EXPECT_LT(call.elapsed(), 100);
        QTest::qWait(300);
        EXPECT_TRUE(sound.isPlaying());
        EXPECT_EQ(sound.sndPlaySoundA(huge, SND_ASYNC | SND_NODEFAULT | SND_NOSTOP), 0);
        sound.sndPlaySoundA(QString(), SND_ASYNC | SND_NODEFAULT);
        EXPECT_FALSE(sound.isPlaying());
    }
}

TEST_F(RealPlatformTest, ReseedingWithinTheSameSecondDoesNotRestartTheSequence)
{
    RandomService& random = services().random;
    random.seedFromSecondsSinceMidnight();
    const double first[3] = {random.fraction(), random.fraction(), random.fraction()};
    random.seedFromSecondsSinceMidnight();
    const double second[3] = {random.fraction(), random.fraction(), random.fraction()};
    EXPECT_FALSE(first[0] == second[0] && first[1] == second[1] && first[2] == second[2]);

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int value = random.draw(6);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 6);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(RealPlatformTest, ProgramIsStartedWithoutAShellAndAFailedStartIsReported)
{
    QTemporaryDir dir;
    const QString odd = dir.filePath(QStringLiteral("a b;touch injected"));
    EXPECT_TRUE(services().launcher.startProgram(QStringLiteral("/usr/bin/touch"), {odd}));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(odd) && waited.elapsed() < 5000)
        QTest::qWait(10);
    EXPECT_TRUE(QFile::exists(odd));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("injected"))));

    EXPECT_FALSE(services().launcher.startProgram(dir.filePath(QStringLiteral("no program")), {}));
}

// The desktop's opener is looked up in PATH: a folder of our own stands in for it.
class DocumentOpener : public RealPlatformTest {
protected:
    void SetUp() override
    {
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", m_bin.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("PATH", m_savedPath);
        for (const auto& [name, value] : m_savedSession)
            qputenv(name, value);
    }

    // Leaves the session without a desktop, a display or a browser for the test.
    void leaveTheDesktop()
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "BROWSER", "XDG_CURRENT_DESKTOP",
                                 "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            if (qEnvironmentVariableIsSet(name)) {
                m_savedSession.emplace_back(name, qgetenv(name));
                qunsetenv(name);
            }
    }

    // An opener that notes its argument and its process id, then runs `rest`.
    void installOpener(const QString& rest)
    {
        const QString script = m_bin.filePath(QStringLiteral("xdg-open"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\necho $$ > '%2'\n%3\n")
                       .arg(m_bin.filePath(QStringLiteral("argument")),
                            m_bin.filePath(QStringLiteral("pid")), rest)
                       .toLocal8Bit());
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // Asks the launcher to open the document; whether it said, within `waitMs` of events,
    // that it cannot, and how long the call itself held the caller.
    struct Answer {
        bool cannotOpen = false;
        qint64 callMs = 0;
    };
    Answer open(int waitMs)
    {
        auto said = std::make_shared<bool>(false);
        QElapsedTimer call;
        call.start();
        services().launcher.openDocument(m_document, [said] { *said = true; });
        Answer answer;
        answer.callMs = call.elapsed();
        QElapsedTimer waited;
        waited.start();
        while (!*said && waited.elapsed() < waitMs)
            QTest::qWait(10);
        answer.cannotOpen = *said;
        return answer;
    }
    QString noted(const char* name)
    {
        QFile file(m_bin.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed()
                                              : QString();
    }

    QTemporaryDir m_bin;
    QByteArray m_savedPath;
    std::vector<std::pair<const char*, QByteArray>> m_savedSession;
    const QString m_document = m_bin.filePath(QStringLiteral("a b;touch injected.txt"));
};

TEST_F(DocumentOpener, NothingToOpenTheFileIsReportedAsAFailure)
{
    EXPECT_TRUE(open(3000).cannotOpen);
}

// The opener's answer: nothing can show the file (3, 4), or it was handed on (0); a failure
// that comes after the opener's time to answer is the program that showed the file ending.
// The caller is never held up while the opener decides.
TEST_F(DocumentOpener, TheOpenersAnswerComesWithoutHoldingTheCallerAndItGetsThePathAsOneArgument)
{
    const struct {
        const char* rest;
        bool cannotOpen;
    } cases[] = {{"exit 3", true}, {"/bin/sleep 0.5; exit 4", true}, {"exit 0", false}, {"/bin/sleep 2; exit 1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        installOpener(QString::fromLatin1(c.rest));
        const Answer answer = open(3000);
        EXPECT_EQ(answer.cannotOpen, c.cannotOpen);
        EXPECT_LT(answer.callMs, 300);
        EXPECT_EQ(noted("argument"), m_document);
        EXPECT_FALSE(QFile::exists(m_bin.filePath(QStringLiteral("injected.txt"))));
    }
}

// The desktop's own opener in a session without a desktop, a display or a browser: it ends
// at once with a failure, and so does the launcher (the file does exist).
TEST_F(DocumentOpener, TheRealOpenerWithNothingToOpenTheFileIsAFailure)
{
    const QString real = QStringLiteral("/usr/bin/xdg-open");
    if (!QFile::exists(real))
        GTEST_SKIP() << "xdg-open is not installed (package xdg-utils)";
    for (const char* tool : {"grep", "egrep", "sed"})
        QFile::link(QStringLiteral("/usr/bin/") + tool, m_bin.filePath(QString::fromLatin1(tool)));
    ASSERT_TRUE(QFile::link(real, m_bin.filePath(QStringLiteral("xdg-open"))));
    leaveTheDesktop();
    QFile document(m_document);
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();
    EXPECT_TRUE(open(5000).cannotOpen);
}

// Without a desktop the opener runs the editor itself: still running, the file is open, and
// the editor is left running.
TEST_F(DocumentOpener, AnOpenerStillRunningHasOpenedTheFileAndIsNotEnded)
{
    installOpener(QStringLiteral("exec /bin/sleep 30"));
    const Answer answer = open(2000);
    EXPECT_FALSE(answer.cannotOpen);
    EXPECT_LT(answer.callMs, 300);
    const pid_t pid = noted("pid").toInt();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0);
    ::kill(pid, SIGTERM);
    QElapsedTimer waited;
    waited.start();
    while (::kill(pid, 0) == 0 && waited.elapsed() < 5000)
        QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The programs' writers ignore SIGXFSZ for their own process, so that a file size limit fails
// a write instead of ending the program. A program started from one (the game from the
// installer, the desktop's opener) gets the usual disposition all the same: ended at such a
// limit as it would be started from a terminal.
TEST_F(DocumentOpener, ProgramsStartedGetTheUsualFileSizeSignalWhateverThisProcessSet)
{
    platform::ignoreFileSizeSignal();
    const auto ignoresFileSizeSignal = [](const QString& status) {
        const QString mask = status.section(QLatin1Char('\t'), 1).trimmed();
        bool ok = false;
        const qulonglong bits = mask.toULongLong(&ok, 16);
        EXPECT_TRUE(ok) << "no mask in: " << status.toStdString();
        return (bits >> (SIGXFSZ - 1)) & 1;
    };
    QFile own(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    QString ownLine;
    for (const QString& line : QString::fromLatin1(own.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("SigIgn:")))
            ownLine = line;
    ASSERT_TRUE(ignoresFileSizeSignal(ownLine)) << "this process does not ignore it: no test";

    // Each notes its own mask, whole or not at all (the opener runs with PATH at its own folder).
    const QString note = QStringLiteral("/bin/grep SigIgn /proc/$$/status > '%1.part' && /bin/mv '%1.part' '%1'");
    installOpener(note.arg(m_bin.filePath(QStringLiteral("opener"))));
    open(0);
    EXPECT_TRUE(services().launcher.startProgram(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), note.arg(m_bin.filePath(QStringLiteral("started")))}));
    for (const char* started : {"opener", "started"}) {
        SCOPED_TRACE(started);
        QElapsedTimer waited;
        waited.start();
        while (noted(started).isEmpty() && waited.elapsed() < 5000)
            QTest::qWait(10);
        ASSERT_FALSE(noted(started).isEmpty());
        EXPECT_FALSE(ignoresFileSizeSignal(noted(started)));
    }
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(RealPlatformTest, DrivesHoldTheRootAndEveryFolderHasADrive)
{
    EXPECT_TRUE(services().drives.drives().contains(QStringLiteral("/")));
    EXPECT_EQ(services().drives.driveOf(QStringLiteral("/usr/share")).isEmpty(), false);
    EXPECT_TRUE(services().drives.drives().contains(services().drives.driveOf(QStringLiteral("/usr/share"))));
}

TEST(MessageBox, YesNoBoxShowsPlainTextWithNoTheDefaultAndTheProgramsTitle)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Belltrove!"));
    const auto box = makeMessageBox(QStringLiteral("<b>Are you sure?</b>"), QString(),
                                    MessageIcon::None, MessageButtons::YesNo);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("<b>Are you sure?</b>"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Belltrove!"));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
}

TEST(MessageBox, OkBoxKeepsItsTitleAndIcon)
{
    const auto box = makeMessageBox(QStringLiteral("CHIMLET.INI not found in current directory."),
                                    QStringLiteral("Belltrove! Sound Install"), MessageIcon::Critical,
                                    MessageButtons::Ok);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Belltrove! Sound Install"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

} // namespace
