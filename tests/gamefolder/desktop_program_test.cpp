// Both programs as a player finds them on a desktop: on a virtual display (Xvfb), with and
// without a window manager (openbox), and under a dark desktop theme.

#include "ready_folder.h"
#include "tests/support/fixtures.h"

#include <QColor>
#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/virtual_desktop.h"

#ifdef BELLTROVE_HAVE_XLIB
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

namespace {

#ifdef BELLTROVE_HAVE_XLIB

using testsupport::waitFor;
using testsupport::Xlib;

// A shown top-level window: its inside (menu bar and client area) on the screen, and the
// frame that the window manager put around it.
struct ShownWindow {
    Window id = 0;
    QRect inside;
    QMargins frame;
    QRect outside() const { return inside.marginsAdded(frame); }
};

// A virtual display of its own for one test, with a window manager when asked.
class Desktop {
public:
    Desktop(const Xlib& x, bool windowManager)
        : m_x(x), m_screen(x), m_display(m_screen.display())
    {
        if (!m_display || !windowManager)
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_screen.name());
        m_manager.setProcessEnvironment(environment);
        m_manager.start(QStringLiteral("openbox"), {});
        // Ready once it announces itself on the root window.
        m_managed = m_manager.waitForStarted(5000) &&
                    waitFor([&] { return !property(m_x.root(m_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty(); }, 10000);
    }
    ~Desktop()
    {
        // The window manager goes before its display.
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.terminate();
            if (!m_manager.waitForFinished(3000))
                m_manager.kill();
            m_manager.waitForFinished(3000);
        }
    }
    bool ok() const { return m_display != nullptr; }
    bool managed() const { return m_managed; }
    QString name() const { return m_screen.name(); }

    QSize screen()
    {
        XWindowAttributes a{};
        m_x.attributes(m_display, m_x.root(m_display), &a);
        return {a.width, a.height};
    }

    // The shown windows titled `title`, as the desktop lists them.
    QList<ShownWindow> windows(const QString& title)
    {
        QList<ShownWindow> found;
        m_x.sync(m_display, False);
        collect(m_x.root(m_display), title, found);
        return found;
    }

    // The one shown window titled `title` whose inside is `height` high (0: any).
    std::optional<ShownWindow> window(const QString& title, int height = 0)
    {
        for (const ShownWindow& w : windows(title))
            if (height == 0 || w.inside.height() == height)
                return w;
        return std::nullopt;
    }

    // Presses a key (an X key symbol) with the given modifiers on a window.
    void press(Window window, unsigned long keysym, unsigned int state = 0)
    {
        testsupport::pressKey(m_x, m_display, window, keysym, state);
    }

    void resize(Window window, int width, int height)
    {
        m_x.resize(m_display, window, unsigned(width), unsigned(height));
        m_x.sync(m_display, False);
    }

    // The colours of a part of a window's inside, row by row.
    QList<QColor> pixels(Window window, const QRect& part)
    {
        QList<QColor> colours;
        XImage* image = m_x.getImage(m_display, window, part.x(), part.y(), unsigned(part.width()),
                                     unsigned(part.height()), AllPlanes, ZPixmap);
        if (!image)
            return colours;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                const unsigned long p = image->f.get_pixel(image, x, y);
                colours << QColor(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff));
            }
        image->f.destroy_image(image);
        return colours;
    }

private:
    QList<long> property(Window window, const char* name, Atom type)
    {
        QList<long> values;
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (m_x.property(m_display, window, m_x.atom(m_display, name, False), 0, 16, False, type,
                         &actual, &format, &items, &after, &data) == Success && data) {
            if (format == 32)
                for (unsigned long i = 0; i < items; ++i)
                    values << reinterpret_cast<long*>(data)[i];
            m_x.free(data);
        }
        return values;
    }

    QString title(Window window)
    {
        return testsupport::desktopTitle(m_x, m_display, window).value_or(QString());
    }

    // Top-level windows lie below the root, or inside a window manager's frame.
    void collect(Window parent, const QString& wanted, QList<ShownWindow>& found, int depth = 0)
    {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!m_x.queryTree(m_display, parent, &root, &up, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (!m_x.attributes(m_display, children[i], &a) || a.map_state != IsViewable)
                continue;
            if (title(children[i]) == wanted) {
                int x = 0, y = 0;
                Window child = 0;
                m_x.translate(m_display, children[i], m_x.root(m_display), 0, 0, &x, &y, &child);
                const QList<long> e = property(children[i], "_NET_FRAME_EXTENTS", XA_CARDINAL);
                ShownWindow w{children[i], QRect(x, y, a.width, a.height), QMargins()};
                if (e.size() == 4)
                    w.frame = QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
                found << w;
            } else if (depth < 3) {
                collect(children[i], wanted, found, depth + 1);
            }
        }
        if (children)
            m_x.free(children);
    }

    const Xlib& m_x;
    testsupport::VirtualDisplay m_screen;
    Display* m_display = nullptr;
    QProcess m_manager;
    bool m_managed = false;
};

// One of the programs of a copy of the ready folder, started on a desktop.
class Program {
public:
    Program(const Desktop& desktop, const QString& path, const QStringList& environmentExtra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), desktop.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const QString& setting : environmentExtra)
            environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setWorkingDirectory(QDir::tempPath());
        m_process.start(path, {});
        m_process.waitForStarted(5000);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    QString said() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    QProcess m_process;
};

const QString kGameTitle = QStringLiteral("Belltrove!");
const QString kAboutTitle = QStringLiteral("Belltrove!  Version 2.0");
const QString kInstallerTitle = QStringLiteral("Belltrove! Card Install - Version 1.00");
// The client areas' heights of the setup screen and the About window.
constexpr int kSetupClientHeight = 391;
constexpr int kAboutClientHeight = 161;
constexpr int kSmallBoardWidth = 389;
const QStringList kDarkTheme{QStringLiteral("QT_QPA_PLATFORMTHEME=gtk3"),
                             QStringLiteral("GTK_THEME=Adwaita:dark")};

// A window whose whole frame, title bar included, lies centred on the screen (to a pixel
// for the halves that do not divide).
bool centred(const ShownWindow& w, const QSize& screen)
{
    const QRect frame = w.outside();
    return std::abs(2 * frame.left() + frame.width() - screen.width()) <= 1 &&
           std::abs(2 * frame.top() + frame.height() - screen.height()) <= 1;
}

std::string describe(const std::optional<ShownWindow>& w)
{
    if (!w)
        return "no window";
    const QRect r = w->outside();
    return QStringLiteral("frame at %1,%2 size %3x%4 (inside at %5,%6; frame %7 %8 %9 %10)")
        .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(w->inside.x()).arg(w->inside.y())
        .arg(w->frame.left()).arg(w->frame.top()).arg(w->frame.right()).arg(w->frame.bottom())
        .toStdString();
}

int count(const QList<QColor>& colours, const std::function<bool(const QColor&)>& test)
{
    return int(std::count_if(colours.begin(), colours.end(), test));
}

bool nearBlack(const QColor& c)
{
    return c.lightness() < 60;
}

class DesktopProgram : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!x.load())
            GTEST_SKIP() << "libX11 is not available";
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        if (GetParam() && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            GTEST_SKIP() << "openbox is not installed";
        desktop = std::make_unique<Desktop>(x, GetParam());
        ASSERT_TRUE(desktop->ok()) << "the virtual display did not start";
        if (GetParam()) {
            ASSERT_TRUE(desktop->managed()) << "openbox did not take over the display";
        }
        ASSERT_TRUE(folder.ok());
    }

    Xlib x;
    std::unique_ptr<Desktop> desktop;
    gamefolder::ReadyFolderCopy folder{true};
};

// The setup screen opens with its whole frame centred; the About window with its client
// area at its stored place (885, 1665 twips), whether a window manager frames them or not.
// Enter presses the focused button.
TEST_P(DesktopProgram, TheGamesWindowsOpenCentredOrAtTheirStoredPlaceAndTakeEnter)
{
    Program game(*desktop, folder.file(QStringLiteral("belltrove game")));
    std::optional<ShownWindow> setup;
    // The window manager reports the frame after the window shows: the window moves then.
    const bool placed = waitFor([&] {
        setup = desktop->window(kGameTitle);
        return setup && (!desktop->managed() || !setup->frame.isNull()) &&
               centred(*setup, desktop->screen());
    }, 15000);
    ASSERT_TRUE(setup) << "the setup screen did not show: " << game.said().toStdString();
    EXPECT_TRUE(placed) << describe(setup);
    if (desktop->managed()) {
        EXPECT_GT(setup->frame.top(), 0) << "no frame from the window manager";
    }

    // Help > About from the keyboard.
    desktop->press(setup->id, XK_h, Mod1Mask);
    QThread::msleep(300);
    desktop->press(setup->id, XK_a);
    std::optional<ShownWindow> about;
    const QPoint stored(885 / 15, 1665 / 15);
    auto clientArea = [&] {
        return QPoint(about->inside.left(), about->inside.bottom() + 1 - kAboutClientHeight);
    };
    const bool atPlace = waitFor([&] {
        about = desktop->window(kAboutTitle);
        return about && (!desktop->managed() || !about->frame.isNull()) && clientArea() == stored;
    }, 10000);
    ASSERT_TRUE(about) << "the About window did not open";
    EXPECT_TRUE(atPlace) << describe(about);
    // Still there a while later: nothing moves it again.
    QThread::msleep(500);
    about = desktop->window(kAboutTitle);
    ASSERT_TRUE(about);
    EXPECT_EQ(clientArea(), stored) << describe(about);

    // Enter on the setup screen presses Begin Game, which holds the focus: the board opens.
    desktop->press(setup->id, XK_Return);
    EXPECT_TRUE(waitFor([&] {
        for (const ShownWindow& w : desktop->windows(kGameTitle))
            if (w.inside.width() == kSmallBoardWidth)
                return true;
        return false;
    }, 15000)) << "Enter did not press Begin Game";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, DesktopProgram, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Openbox") : std::string("NoWindowManager");
                         });

bool darkThemeAvailable()
{
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                             QStringLiteral("/platformthemes/libqgtk3.so"));
}

class DarkDesktopProgram : public DesktopProgram {
protected:
    void SetUp() override
    {
        if (!darkThemeAvailable())
            GTEST_SKIP() << "Qt's GTK 3 platform theme (qt6-gtk-platformtheme) is not installed";
        DesktopProgram::SetUp();
    }
};

// Under a dark desktop theme the setup screen's labels stay black on the cream picture,
// its lists light; the board's lines are light grey on the dark cloth.
TEST_P(DarkDesktopProgram, TheSetupScreenAndTheBoardKeepTheirColours)
{
    Program game(*desktop, folder.file(QStringLiteral("belltrove game")), kDarkTheme);
    std::optional<ShownWindow> setup;
    waitFor([&] { return (setup = desktop->window(kGameTitle, 0)).has_value(); }, 15000);
    ASSERT_TRUE(setup) << "the setup screen did not show: " << game.said().toStdString();
    const int menu = setup->inside.height() - kSetupClientHeight;
    // "Sound Category:" at 240, 720 twips, and the category list at 2640, 720, once the screen
    // has drawn them (a loaded machine may take seconds).
    QList<QColor> label;
    QList<QColor> list;
    const auto light = [](const QColor& c) { return c.lightness() > 180; };
    waitFor([&] {
        label = desktop->pixels(setup->id, QRect(16, menu + 48, 169, 25));
        list = desktop->pixels(setup->id, QRect(190, menu + 50, 20, 20));
        return count(label, nearBlack) > 40 && count(list, light) > list.size() / 2;
    }, 15000);
    EXPECT_GT(count(label, nearBlack), 40) << "the label's letters are not black";
    EXPECT_GT(count(list, light), list.size() / 2) << "the category list is not light";

    desktop->press(setup->id, XK_Return);
    std::optional<ShownWindow> board;
    waitFor([&] {
        // The small board, 389 pixels wide, the game size the setup screen opens with.
        for (const ShownWindow& w : desktop->windows(kGameTitle))
            if (w.inside.width() == kSmallBoardWidth)
                board = w;
        return board.has_value();
    }, 15000);
    ASSERT_TRUE(board) << "the board did not open";
    // The category line (Label1 at 120, 120 twips) below the same menu bar, once the board
    // has drawn it (a loaded machine may take seconds).
    const QColor grey(212, 208, 200);
    int greyPixels = 0;
    waitFor([&] {
        const QList<QColor> line = desktop->pixels(board->id, QRect(8, menu + 8, 250, 25));
        greyPixels = count(line, [&](const QColor& c) {
            return std::abs(c.red() - grey.red()) < 30 && std::abs(c.green() - grey.green()) < 30 &&
                   std::abs(c.blue() - grey.blue()) < 30;
        });
        return greyPixels > 40;
    }, 15000);
    EXPECT_GT(greyPixels, 40) << "the board's category line is not in the light menu bar colour";
}

// The installer under a dark theme and a window manager: its frame centred, its texts
// black, and its status bar along the bottom edge of the window as the player sizes it.
TEST_P(DarkDesktopProgram, TheInstallersTextsStayBlackAndItsStatusBarFollowsTheBottomEdge)
{
    Program installer(*desktop, folder.file(QStringLiteral("belltrove sound install")), kDarkTheme);
    std::optional<ShownWindow> window;
    const bool placed = waitFor([&] {
        window = desktop->window(kInstallerTitle);
        return window && !window->frame.isNull() && centred(*window, desktop->screen());
    }, 15000);
    ASSERT_TRUE(window) << "the installer did not show: " << installer.said().toStdString();
    EXPECT_TRUE(placed) << describe(window);
    const int menu = window->inside.height() - 367;
    // The first line of Label1 at 120, 240 twips.
    int blackPixels = 0;
    waitFor([&] {
        blackPixels = count(desktop->pixels(window->id, QRect(8, menu + 16, 300, 16)), nearBlack);
        return blackPixels > 40;
    }, 15000);
    EXPECT_GT(blackPixels, 40) << "the installer's texts are not black";

    for (const QSize inside : {QSize(800, window->inside.height() + 150), QSize(640, window->inside.height() + 40)}) {
        desktop->resize(window->id, inside.width(), inside.height());
        std::optional<ShownWindow> sized;
        waitFor([&] {
            sized = desktop->window(kInstallerTitle);
            return sized && sized->inside.size() == inside;
        }, 5000);
        ASSERT_TRUE(sized && sized->inside.size() == inside) << describe(sized);
        // The status text at the left end of the bottom edge, whatever the height.
        int statusPixels = 0;
        waitFor([&] {
            statusPixels = count(
                desktop->pixels(window->id, QRect(2, inside.height() - 15, 250, 13)), nearBlack);
            return statusPixels > 30;
        }, 5000);
        EXPECT_GT(statusPixels, 30)
            << "no status text along the bottom edge at " << inside.width() << "x" << inside.height();
    }
}

INSTANTIATE_TEST_SUITE_P(UnderOpenbox, DarkDesktopProgram, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("Openbox"); });

#else

TEST(DesktopProgram, NeedsTheX11Headers)
{
    GTEST_SKIP() << "built without the X11 headers";
}

#endif

} // namespace
