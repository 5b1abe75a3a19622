// The real game on a sound server that hangs: its socket takes every connection (the kernel
// queues them, the server accepts them) but it never reads or answers, so no connection is
// ever refused or ended. Only the first sound waits for it; after that the cards keep their
// own lengths, silently, and a real server that comes to the same address is heard.
#include "platform/sound_channel.h"
#include "tests/gamefolder/ready_folder.h"
#include "tests/support/fixtures.h"
#include "tests/support/sound_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/real_game.h"

namespace {

using testsupport::NullSinkServer;
using testsupport::ServerKind;

#ifdef BELLTROVE_HAVE_XLIB

using testsupport::kBoardClientHeight;
using testsupport::kSetupWidth;
using testsupport::Mouse;
using testsupport::ShownWindow;
using testsupport::waitUntil;
using testsupport::windowOfWidth;
using testsupport::Xlib;

// A socket at `path` that accepts every connection and never reads from one.
class HungServer {
public:
    explicit HungServer(const QString& path) : m_path(QFile::encodeName(path))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(m_path.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::unlink(m_path.constData());
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 64) != 0)
            return;
        m_accepting = std::thread([this] {
            for (;;) {
                const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0)
                    return;
                const std::lock_guard lock(m_mutex);
                m_connections.push_back(connection);
            }
        });
    }
    ~HungServer() { close(); }
    bool listening() const { return m_accepting.joinable(); }
    int connections()
    {
        const std::lock_guard lock(m_mutex);
        return int(m_connections.size());
    }
    // Ends it: its socket and every connection it took are closed, its socket file removed.
    void close()
    {
        if (m_socket < 0)
            return;
        ::shutdown(m_socket, SHUT_RDWR); // wakes the accepting thread
        if (m_accepting.joinable())
            m_accepting.join();
        ::close(m_socket);
        m_socket = -1;
        for (const int connection : m_connections)
            ::close(connection);
        m_connections.clear();
        ::unlink(m_path.constData());
    }

private:
    QByteArray m_path;
    int m_socket = -1;
    std::thread m_accepting;
    std::mutex m_mutex;
    std::vector<int> m_connections;
};

constexpr int kRate = 22050;
constexpr int kCardMs = 1000;
constexpr qint64 kStallLimitMs = platform::DeviceOutput::kStallLimit.count();

// Where a card of the 20-card board lies in its client area (1 to 20, row by row).
QPoint cardCentre(int card)
{
    const int column = (card - 1) % 5, row = (card - 1) / 5;
    return {(600 + 960 * column + 795 / 2) / 15, (720 + 960 * row + 855 / 2) / 15};
}

// The picture at the middle of a card, pixel by pixel.
std::vector<unsigned long> cardPicture(const Xlib& x, Display* display, const ShownWindow& board, int card)
{
    const QPoint centre = cardCentre(card);
    std::vector<unsigned long> pixels;
    XImage* image = x.getImage(display, board.id, centre.x() - 12, board.height - kBoardClientHeight + centre.y() - 12,
                               24, 24, AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int py = 0; py < 24; ++py)
        for (int px = 0; px < 24; ++px)
            pixels.push_back(image->f.get_pixel(image, px, py));
    image->f.destroy_image(image);
    return pixels;
}

class GameOnAHungServer : public ::testing::TestWithParam<ServerKind> {};

// The setup screen's sound meets the hung server and waits for it up to the stall limit.
// After that, a card's turn lasts its own sound's length (1 s), not that plus the stall
// limit. Then the hung server goes and a real one starts at its address: the next cards
// are heard.
TEST_P(GameOnAHungServer, CardsKeepTheirOwnLengthAfterTheFirstStallAndARealServerIsHeardAfterwards)
{
    Xlib x;
    if (!x.load())
        GTEST_SKIP() << "libX11 is not available";
    NullSinkServer server(GetParam(), kRate, 1, false);
    if (NullSinkServer::recorder().isEmpty())
        GTEST_SKIP() << "neither parec nor pacat is installed";
    HungServer hung(server.address().mid(int(std::strlen("unix:"))));
    ASSERT_TRUE(hung.listening());
    testsupport::VirtualDisplay screen(x);
    if (!screen.ok())
        GTEST_SKIP() << "Xvfb is not available";
    Mouse mouse(x, screen.display());
    if (!mouse.ok())
        GTEST_SKIP() << "the X test extension's library (libXtst) is not available";
    gamefolder::ReadyFolderCopy folder(true);
    ASSERT_TRUE(folder.ok());

    // Ten card sounds of 1 s, each a square wave of its own period; a small board for one
    // player.
    for (int t = 1; t <= 10; ++t) {
        std::vector<short> samples(size_t(kRate * kCardMs / 1000));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (i / size_t(10 + t)) % 2 ? 8000 : -8000;
        ASSERT_TRUE(testsupport::writePcm16Wav(folder.file(QStringLiteral("CARD%1.wav").arg(t, 2, 10, QLatin1Char('0'))),
                                               kRate, 1, samples));
    }
    ASSERT_TRUE(testsupport::chooseOneCategory(folder.path(), QStringLiteral("Squares"), QStringLiteral("CARD")));

    QProcess game;
    testsupport::startGame(game, folder.path(), screen.programEnvironment(), server.address());
    ASSERT_TRUE(game.waitForStarted(5000));
    const auto said = [&] { return game.readAllStandardError().toStdString(); };
    const auto endGame = qScopeGuard([&] {
        game.kill();
        game.waitForFinished(5000);
    });

    std::optional<ShownWindow> setup;
    ASSERT_TRUE(waitUntil([&] { return (setup = windowOfWidth(x, screen.display(), kSetupWidth)).has_value(); },
                          30000))
        << "no setup screen: " << said();
    // The setup screen's sound has met the hung server (it took the connection) and ended.
    ASSERT_TRUE(waitUntil([&] { return hung.connections() > 0; }, 10000)) << "the game did not connect";
    QTest::qWait(int(kStallLimitMs) + 500);

    const std::optional<ShownWindow> board = testsupport::beginGame(x, screen.display(), mouse, *setup);
    ASSERT_TRUE(board.has_value()) << "Begin Game did not open the board: " << said();

    // Turns `first` once the board takes clicks (after the deal), then `second`; the
    // milliseconds from the second click until the cards are turned back (the second card's
    // sound has ended); nothing when the two were a pair (they are then taken off).
    const auto turnTwo = [&](int first, int second) -> std::optional<qint64> {
        const std::vector<unsigned long> firstCover = cardPicture(x, screen.display(), *board, first);
        const std::vector<unsigned long> secondCover = cardPicture(x, screen.display(), *board, second);
        const bool turned = waitUntil([&] {
            const QPoint at = cardCentre(first);
            mouse.click(*board, kBoardClientHeight, at.x(), at.y());
            QTest::qWait(300);
            return cardPicture(x, screen.display(), *board, first) != firstCover;
        }, 60000);
        if (!turned)
            return std::nullopt;
        const QPoint at = cardCentre(second);
        QElapsedTimer turn;
        turn.start();
        mouse.click(*board, kBoardClientHeight, at.x(), at.y());
        if (!waitUntil([&] { return cardPicture(x, screen.display(), *board, second) != secondCover; }, 5000))
            return std::nullopt;
        // Back to its cover, unless the two were a pair (taken off later, to another picture).
        if (!waitUntil([&] { return cardPicture(x, screen.display(), *board, second) == secondCover; },
                       int(kCardMs + kStallLimitMs + 2000)))
            return std::nullopt;
        return turn.elapsed();
    };

    std::optional<qint64> turnMs;
    for (int first = 1; first < 7 && !turnMs; first += 2)
        turnMs = turnTwo(first, first + 1);
    ASSERT_TRUE(turnMs.has_value()) << "no two cards could be turned and turned back: " << said();
    EXPECT_GE(*turnMs, kCardMs - 100) << "the card's sound ended before its length";
    EXPECT_LT(*turnMs, kCardMs + 1000) << "the card's turn waited for the hung server";

    // The hung server goes, and a real one starts at its address.
    hung.close();
    if (!server.start())
        GTEST_SKIP() << server.whyNot().toStdString();
    ASSERT_TRUE(server.startRecording());
    // A connection is tried again a second after the last one failed.
    QTest::qWait(1500);
    std::optional<qint64> laterTurnMs;
    for (int first = 13; first < 20 && !laterTurnMs; first += 2)
        laterTurnMs = turnTwo(first, first + 1);
    QTest::qWait(300);
    const std::vector<std::int16_t> recorded = server.stopRecording();
    EXPECT_TRUE(laterTurnMs.has_value()) << said();
    EXPECT_GT(testsupport::loudSamples(recorded), kRate / 2) << "no card was heard on the real server";
    EXPECT_EQ(game.state(), QProcess::Running) << said();
}

#else

class GameOnAHungServer : public ::testing::TestWithParam<ServerKind> {};

TEST_P(GameOnAHungServer, CardsKeepTheirOwnLengthAfterTheFirstStallAndARealServerIsHeardAfterwards)
{
    GTEST_SKIP() << "built without the X11 headers";
}

#endif

INSTANTIATE_TEST_SUITE_P(Servers, GameOnAHungServer, ::testing::ValuesIn(testsupport::kServerKinds),
                         [](const auto& info) { return testsupport::serverName(info.param); });

} // namespace
