// Installing a soundset (by default 2 000 WAV files of 100 kB each) through the installer
// window, against `cp` of the same files in the same run, rounds interleaved.
// Run: build/bench/bench_install [files] [rounds] [bytes per file] [copying threads]
// (the threads default to what the machine's processor service gives this process).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "installer/frm_card_install.h"
#include "installer/sound_install.h"
#include "platform/folder_widgets.h"
#include "platform/real_platform.h"
#include "platform/testing/fakes.h"
#include "platform/whole_file.h"
#include "platform/widgets.h"

namespace {

constexpr qint64 kDefaultFileBytes = 100 * 1024;

// The processor service of the machine, or a fixed number of threads to compare with.
class BenchProcessors : public platform::ProcessorService {
public:
    BenchProcessors(const platform::ProcessorService& real, int threads)
        : m_threads(threads >= 0 ? unsigned(threads) : real.copyingThreads())
    {
    }
    unsigned copyingThreads() const override { return m_threads; }

private:
    unsigned m_threads;
};

void makeSource(const QString& dir, int files, qint64 fileBytes)
{
    QDir().mkpath(dir);
    QFile kxq(QDir(dir).filePath("bench.kxq"));
    kxq.open(QIODevice::WriteOnly);
    kxq.write("name: Bench Sounds\r\nprefix: BEN\r\n");
    QByteArray body(fileBytes, '\0');
    for (qint64 i = 0; i < fileBytes; ++i)
        body[i] = static_cast<char>((i * 7919) & 0xff);
    for (int i = 0; i < files; ++i) {
        QFile f(QDir(dir).filePath(QStringLiteral("BEN%1.wav").arg(i, 4, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
        body[0] = static_cast<char>(i); // every file its own content
        f.write(body);
    }
}

void resetGameFolder(const QString& game, bool keepSounds)
{
    if (!keepSounds) {
        QDir(game).removeRecursively();
        QDir().mkpath(game);
    }
    QFile ini(QDir(game).filePath("chimlet.ini"));
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ini.write("[Belltrove]\r\ncategory=Farm Animals.FRM\r\n");
}

// Each timed step starts with nothing waiting to be written: a step that followed one that
// left a gigabyte to be written would otherwise pay for that writing.
void settleDisk()
{
    ::sync();
}

double installOnce(const platform::Services& real, platform::ProcessorService& processors,
                   const QString& source, const QString& game, double* removalSeconds)
{
    platform::testing::FakePlatform fake(game);
    // The real clock paces the status redraws as in the program; message boxes are fakes.
    platform::Services services{real.clock,  fake.sound,  fake.messages, fake.launcher,
                                fake.screen, fake.random, fake.drives,   processors, game};
    installer::SoundInstall program(services);
    installer::Main(program);
    auto& form = program.cardInstall();
    form.Dir1->setPath(source);
    form.Check1[1]->click();
    settleDisk();
    QElapsedTimer timer;
    timer.start();
    form.cmdInstall->click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The old files that the install replaced are removed on a thread of their own after the
    // final status may show; that removal is timed apart and done before the next step.
    QElapsedTimer removal;
    removal.start();
    platform::finishBackgroundRemovals();
    *removalSeconds = removal.nsecsElapsed() / 1e9;
    if (!fake.messages.shown.empty() ||
        form.StatusBar1->text() != "Files copied and CHIMLET.INI updated with categories.") {
        std::fprintf(stderr, "install failed: %s\n", qPrintable(form.StatusBar1->text()));
        std::exit(1);
    }
    return seconds;
}

double cpOnce(const QStringList& files, const QString& game)
{
    settleDisk();
    QElapsedTimer timer;
    timer.start();
    const int rc = QProcess::execute("cp", QStringList{"--"} + files + QStringList{game});
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (rc != 0) {
        std::fprintf(stderr, "cp failed\n");
        std::exit(1);
    }
    return seconds;
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

void report(const char* what, const std::vector<double>& install, const std::vector<double>& cp)
{
    std::vector<double> speed;
    for (size_t i = 0; i < install.size(); ++i)
        speed.push_back(cp[i] / install[i]);
    const Spread in = spread(install), c = spread(cp), s = spread(speed);
    std::printf("%s\n  install s  min %.3f  median %.3f  max %.3f\n"
                "  cp s       min %.3f  median %.3f  max %.3f\n"
                "  install/cp speed, per round: min %.2f  median %.2f  max %.2f;"
                " of the medians: %.2f\n",
                what, in.min, in.median, in.max, c.min, c.median, c.max, s.min, s.median, s.max,
                c.median / in.median);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    const qint64 fileBytes = argc > 3 ? std::atoll(argv[3]) : kDefaultFileBytes;
    QTemporaryDir work;
    const QString source = work.filePath("cd/Belltrove Install/Soundset");
    makeSource(source, files, fileBytes);
    QStringList sourceFiles;
    for (const QString& name : QDir(source).entryList({"*.wav"}, QDir::Files))
        sourceFiles << QDir(source).filePath(name);
    platform::RealPlatform real;
    BenchProcessors processors(real.services().processors, argc > 4 ? std::atoi(argv[4]) : -1);
    std::vector<double> installFresh, cpFresh, installOver, cpOver, removalOver;
    const QString game = work.filePath("game");
    const QString cpGame = work.filePath("cp-game");
    for (int round = 0; round < rounds; ++round) {
        // Each round both ways, the one that goes first alternating.
        const bool installFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == installFirst) {
                resetGameFolder(game, false);
                double removal = 0;
                installFresh.push_back(
                    installOnce(real.services(), processors, source, game, &removal));
                installOver.push_back(
                    installOnce(real.services(), processors, source, game, &removal));
                removalOver.push_back(removal);
            } else {
                resetGameFolder(cpGame, false);
                cpFresh.push_back(cpOnce(sourceFiles, cpGame));
                cpOver.push_back(cpOnce(sourceFiles, cpGame));
            }
        }
    }
    std::printf("%d files of %lld bytes (%.0f MB), %d rounds, %u copying threads\n", files,
                static_cast<long long>(fileBytes), double(files) * double(fileBytes) / 1e6, rounds,
                processors.copyingThreads());
    report("into an empty game folder", installFresh, cpFresh);
    report("over the same files", installOver, cpOver);
    const Spread removal = spread(removalOver);
    std::printf("  removal of the replaced files after the install s  min %.3f  median %.3f  max %.3f\n",
                removal.min, removal.median, removal.max);
    return 0;
}
