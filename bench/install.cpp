// Installing a soundset of 2 000 WAV files of 100 kB each through the installer window,
// against `cp` of the same files in the same run, rounds interleaved.
// Run: build/bench/bench_install [files] [rounds]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "installer/frm_card_install.h"
#include "installer/sound_install.h"
#include "platform/folder_widgets.h"
#include "platform/real_platform.h"
#include "platform/testing/fakes.h"
#include "platform/widgets.h"

namespace {

constexpr int kFileBytes = 100 * 1024;

void makeSource(const QString& dir, int files)
{
    QDir().mkpath(dir);
    QFile kxq(QDir(dir).filePath("bench.kxq"));
    kxq.open(QIODevice::WriteOnly);
    kxq.write("name: Bench Sounds\r\nprefix: BEN\r\n");
    QByteArray body(kFileBytes, '\0');
    for (int i = 0; i < kFileBytes; ++i)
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

double installOnce(const platform::Services& real, const QString& source, const QString& game)
{
    platform::testing::FakePlatform fake(game);
    // The real clock paces the status redraws as in the program; message boxes are fakes.
    platform::Services services{real.clock,  fake.sound,  fake.messages, fake.launcher,
                                fake.screen, fake.random, fake.drives,   game};
    installer::SoundInstall program(services);
    installer::Main(program);
    auto& form = program.cardInstall();
    form.Dir1->setPath(source);
    form.Check1[1]->click();
    QElapsedTimer timer;
    timer.start();
    form.cmdInstall->click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!fake.messages.shown.empty() ||
        form.StatusBar1->text() != "Files copied and CHIMLET.INI updated with categories.") {
        std::fprintf(stderr, "install failed: %s\n", qPrintable(form.StatusBar1->text()));
        std::exit(1);
    }
    return seconds;
}

double cpOnce(const QStringList& files, const QString& game)
{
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
    QTemporaryDir work;
    const QString source = work.filePath("cd/Belltrove Install/Soundset");
    makeSource(source, files);
    QStringList sourceFiles;
    for (const QString& name : QDir(source).entryList({"*.wav"}, QDir::Files))
        sourceFiles << QDir(source).filePath(name);
    platform::RealPlatform real;

    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    std::vector<double> installFresh, cpFresh, installOver, cpOver;
    const QString game = work.filePath("game");
    const QString cpGame = work.filePath("cp-game");
    for (int round = 0; round < rounds; ++round) {
        // Each round both ways, the one that goes first alternating.
        const bool installFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == installFirst) {
                resetGameFolder(game, false);
                installFresh.push_back(installOnce(real.services(), source, game));
                installOver.push_back(installOnce(real.services(), source, game));
            } else {
                resetGameFolder(cpGame, false);
                cpFresh.push_back(cpOnce(sourceFiles, cpGame));
                cpOver.push_back(cpOnce(sourceFiles, cpGame));
            }
        }
    }
    std::printf("%d files of %d bytes (%.0f MB), %d rounds\n", files, kFileBytes,
                double(files) * kFileBytes / 1e6, rounds);
    report("into an empty game folder", installFresh, cpFresh);
    report("over the same files", installOver, cpOver);
    return 0;
}
