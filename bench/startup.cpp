// Start-up: from process start to the setup screen shown, against a minimal Qt Widgets
// program that shows one window. Each program is started many times, alternating; the time
// runs from just before the process is started to the moment its first window is exposed
// (reported by the program itself, see platform/startup_probe.h).
//
//   bench_startup [runs]   (uses $QT_QPA_PLATFORM as it is; run under xvfb-run for X11)
#include "tests/support/fixtures.h"

#include <QCoreApplication>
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

// Milliseconds from start to the first window shown, or -1.
double measure(const QString& program, const QString& folder, QString* title)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BELLTROVE_STARTUP_PROBE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    const long long start = monotonicNs();
    process.start(program, {});
    if (!process.waitForFinished(20000))
        return -1;
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("shown "));
    if (at < 0)
        return -1;
    const QStringList parts = out.mid(at).trimmed().split(QLatin1Char(' '));
    if (title)
        *title = parts.mid(2).join(QLatin1Char(' '));
    return double(parts.value(1).toLongLong() - start) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const QString benchDir = QCoreApplication::applicationDirPath();
    const QString game = QDir(benchDir).absoluteFilePath(QStringLiteral("../game-folder/belltrove game"));
    const QString minimal = QDir(benchDir).absoluteFilePath(QStringLiteral("bench_startup_minimal"));

    // The ready game folder that the build assembles; without one (an older build), a
    // folder made here with the program, its files and two categories of sounds.
    const QString readyFolder = QFileInfo(game).absolutePath();
    testsupport::GameFolder folder;
    QFile::copy(game, folder.file(QStringLiteral("belltrove game")));
    folder.addInterfaceSounds();
    folder.addSounds(QStringLiteral("FRM"), 21);
    folder.addSounds(QStringLiteral("BEL"), 21);
    folder.writeIni(QStringLiteral("[Categories]\r\n\"category=Farm Animals.FRM\"\r\n\"category=Bells.BEL\"\r\n"));
    folder.writeCfg(QStringLiteral(
        "\"catgy=0\"\r\n\"gsize=0\"\r\n\"inter=off\"\r\n\"timed=off\"\r\n\"gtime=1:00\"\r\n"
        "\"plyrs=1\"\r\n\"plyr1=Player 1\"\r\n\"plyr2=Player 2\"\r\n\"plyr3=Player 3\"\r\n"
        "\"plyr4=Player 4\"\r\n"));
    const bool ready = QFile::exists(QDir(readyFolder).filePath(QStringLiteral("chimlet.cfg")));
    const QString gameCopy = ready ? game : folder.file(QStringLiteral("belltrove game"));
    const QString gameFolder = ready ? readyFolder : folder.path();

    std::vector<double> gameTimes, minimalTimes;
    QString gameTitle;
    measure(minimal, folder.path(), nullptr); // warm the caches for both alike
    measure(gameCopy, gameFolder, nullptr);
    for (int run = 0; run < runs; ++run) {
        const double m = measure(minimal, folder.path(), nullptr);
        const double g = measure(gameCopy, gameFolder, &gameTitle);
        if (m < 0 || g < 0) {
            std::printf("a program showed no window (run %d)\n", run);
            return 1;
        }
        minimalTimes.push_back(m);
        gameTimes.push_back(g);
    }
    const double mg = median(gameTimes), mm = median(minimalTimes);
    std::printf("platform %s, %d runs each, game folder %s\n", qgetenv("QT_QPA_PLATFORM").constData(), runs,
                ready ? "of the build" : "made by the benchmark");
    std::printf("minimal Qt Widgets window: median %.1f ms\n", mm);
    std::printf("game, first window \"%s\": median %.1f ms\n", gameTitle.toLocal8Bit().constData(), mg);
    std::printf("ratio %.2f\n", mg / mm);
    return 0;
}
