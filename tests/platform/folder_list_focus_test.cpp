// The folder list shows where the keyboard is: a dotted mark around its chosen entry while it
// has the focus, to be seen over the entry's selection colour.

#include "platform/folder_widgets.h"
#include "platform/widgets.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(FolderList, ShowsAFocusMarkAroundTheChosenFolderWhileItHasTheFocus)
{
    platform::useDesignLook();
    QTemporaryDir drive;
    QDir(drive.path()).mkpath(QStringLiteral("soundsets/bells"));
    QWidget window;
    window.setPalette(platform::designPalette());
    window.resize(300, 200);
    QLineEdit other(&window);
    other.setGeometry(0, 160, 100, 20);
    platform::FolderList list(&window);
    list.setGeometry(0, 0, 145, 126);
    ASSERT_TRUE(list.setPath(QDir(drive.path()).filePath(QStringLiteral("soundsets"))));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Along the top edge of the chosen entry: pixels that stand out against its selection
    // colour (the mark), none without the focus.
    auto markPixels = [&] {
        const QRect entry = list.visualItemRect(list.currentItem());
        const QImage image = list.viewport()->grab().toImage();
        const QColor selection = list.palette().color(QPalette::Highlight);
        int count = 0;
        for (int x = entry.left() + 2; x < entry.right() - 2; ++x) {
            const QColor seen = image.pixelColor(x, entry.top());
            count += std::abs(seen.lightness() - selection.lightness()) > 80;
        }
        return count;
    };
    list.setFocus();
    ASSERT_TRUE(list.hasFocus());
    const int focused = markPixels();
    other.setFocus();
    const int unfocused = markPixels();
    EXPECT_GT(focused, list.visualItemRect(list.currentItem()).width() / 4);
    EXPECT_EQ(unfocused, 0);
}

} // namespace
