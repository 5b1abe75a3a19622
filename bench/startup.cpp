// Start-up: from process start to the setup screen shown, against a bare Qt Widgets window of
// the same size. The two programs are started in turn, round after round; the time runs from
// just before the process is started to the moment its first window is exposed, and to the
// moment its first frame is drawn (both reported by the program itself, see
// bench/probe/startup_probe.h). The game measured is bench_startup_game, the game's own
// main() built with that probe (the shipped program has none), run from a copy of the
// ready game folder.
//
//   bench_startup [rounds]   (uses $QT_QPA_PLATFORM as it is; run under xvfb-run for X11)
//
// On X11 the benchmark itself stays connected to the X server through all rounds, as a
// player's desktop keeps clients connected: a server whose last client leaves resets itself,
// and that reset would be paid by every start measured here.
#include "tests/support/fixtures.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Start {
    double shown = -1;   // ms from start to the first window exposed
    double painted = -1; // ms from start to its first frame drawn
};

// One start of a program, or shown < 0 when it showed no window.
Start measure(const QString& program, const QString& folder, QString* title)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BELLTROVE_STARTUP_PROBE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    const long long start = monotonicNs();
    process.start(program, {});
    if (!process.waitForFinished(20000))
        return {};
    // "shown <ns> painted <ns> <title>"
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("shown "));
    if (at < 0)
        return {};
    const QStringList parts = out.mid(at).trimmed().split(QLatin1Char(' '));
    if (title)
        *title = parts.mid(4).join(QLatin1Char(' '));
    return {double(parts.value(1).toLongLong() - start) / 1e6,
            double(parts.value(3).toLongLong() - start) / 1e6};
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

} // namespace

int main(int argc, char** argv)
{
    // A QGuiApplication on the xcb platform holds a connection to the X server until the end.
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 25;
    const QString benchDir = QCoreApplication::applicationDirPath();
    const QString game = QDir(benchDir).absoluteFilePath(QStringLiteral("bench_startup_game"));
    const QString minimal = QDir(benchDir).absoluteFilePath(QStringLiteral("bench_startup_minimal"));
    const QString gameName = QStringLiteral("belltrove game");

    // The ready game folder that the build assembles, its files linked into a folder of the
    // benchmark's own beside the measured game (a copy: the game finds its files beside
    // its own program file); without one (an older build), a folder made here with the
    // program, its files and two categories of sounds.
    const QString readyFolder = QDir(benchDir).absoluteFilePath(QStringLiteral("../game-folder"));
    QTemporaryDir readyCopy;
    for (const QFileInfo& entry : QDir(readyFolder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
        if (entry.fileName() != gameName)
            QFile::link(entry.absoluteFilePath(), readyCopy.filePath(entry.fileName()));
    QFile::copy(game, readyCopy.filePath(gameName));
    testsupport::GameFolder folder;
    QFile::copy(game, folder.file(gameName));
    folder.addInterfaceSounds();
    folder.addSounds(QStringLiteral("FRM"), 21);
    folder.addSounds(QStringLiteral("BEL"), 21);
    folder.writeIni(QStringLiteral("[Categories]\r\n\"category=Farm Animals.FRM\"\r\n\"category=Bells.BEL\"\r\n"));
    folder.writeCfg(QStringLiteral(
        "\"catgy=0\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n\"timed=off\"\r\n\"gtime=1:00\"\r\n"
        "\"plyrs=1\"\r\n\"plyr1=Player 1\"\r\n\"plyr2=Player 2\"\r\n\"plyr3=Player 3\"\r\n"
        "\"plyr4=Player 4\"\r\n"));
    const bool ready = QFile::exists(QDir(readyFolder).filePath(QStringLiteral("chimlet.cfg")));
    const QString gameCopy = ready ? readyCopy.filePath(gameName) : folder.file(gameName);
    const QString gameFolder = ready ? readyCopy.path() : folder.path();

    std::vector<double> gameTimes, minimalTimes, ratios, gamePainted, minimalPainted, paintedRatios;
    QString gameTitle;
    measure(minimal, folder.path(), nullptr); // warm the caches for both alike
    measure(gameCopy, gameFolder, nullptr);
    for (int run = 0; run < runs; ++run) {
        const Start m = measure(minimal, folder.path(), nullptr);
        const Start g = measure(gameCopy, gameFolder, &gameTitle);
        if (m.shown < 0 || g.shown < 0) {
            std::printf("a program showed no window (round %d)\n", run);
            return 1;
        }
        minimalTimes.push_back(m.shown);
        gameTimes.push_back(g.shown);
        ratios.push_back(g.shown / m.shown);
        minimalPainted.push_back(m.painted);
        gamePainted.push_back(g.painted);
        paintedRatios.push_back(g.painted / m.painted);
    }
    std::printf("platform %s%s, %d rounds, game folder %s, first window of the game \"%s\"\n",
                QGuiApplication::platformName().toLocal8Bit().constData(),
                QGuiApplication::platformName() == QLatin1String("xcb")
                    ? " (X server held open by this benchmark's own connection)"
                    : "",
                runs, ready ? "of the build" : "made by the benchmark",
                gameTitle.toLocal8Bit().constData());
    const auto print = [](const char* what, const std::vector<double>& values, const char* format) {
        const Spread s = spread(values);
        std::printf("%-34s", what);
        std::printf(format, s.min);
        std::printf(format, s.median);
        std::printf(format, s.max);
        std::printf("\n");
    };
    std::printf("%-34s%9s%9s%9s\n", "", "min", "median", "max");
    print("window shown: bare window (ms)", minimalTimes, "%9.1f");
    print("              game (ms)", gameTimes, "%9.1f");
    print("              ratio of each round", ratios, "%9.2f");
    print("first frame:  bare window (ms)", minimalPainted, "%9.1f");
    print("              game (ms)", gamePainted, "%9.1f");
    print("              ratio of each round", paintedRatios, "%9.2f");
    std::printf("ratio of the medians: shown %.2f, first frame %.2f\n",
                spread(gameTimes).median / spread(minimalTimes).median,
                spread(gamePainted).median / spread(minimalPainted).median);
    return 0;
}
