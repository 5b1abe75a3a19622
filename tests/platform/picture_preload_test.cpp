#include "platform/picture_preload.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::PicturePreload;
using platform::takePicture;

// Pictures of the given colours and sizes, saved in a temporary folder.
class PicturePreloadTest : public ::testing::Test {
protected:
    QString save(const char* name, QSize size, Qt::GlobalColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(PicturePreloadTest, HandsOutEachPictureReadAheadOnceAndReadsEveryOtherOnTheSpot)
{
    const QString jpeg = save("a.jpg", {40, 30}, Qt::red);
    const QString png = save("b.png", {8, 6}, Qt::blue);
    const QString other = save("c.png", {5, 4}, Qt::green);
    const QString missing = m_dir.filePath(QStringLiteral("missing.png"));
    {
        const PicturePreload preload({jpeg, png, missing});
        // Asked for out of the reading order: the later picture is waited for alone.
        const QPixmap second = takePicture(png);
        EXPECT_EQ(second.size(), QSize(8, 6));
        EXPECT_EQ(second.toImage().pixel(3, 3), QColor(Qt::blue).rgb());
        EXPECT_EQ(takePicture(jpeg).size(), QSize(40, 30));
        // Taken once already: read again, whole, not an emptied image.
        const QPixmap again = takePicture(png);
        EXPECT_EQ(again.size(), QSize(8, 6));
        EXPECT_EQ(again.toImage().pixel(3, 3), QColor(Qt::blue).rgb());
        EXPECT_EQ(takePicture(other).size(), QSize(5, 4));
        EXPECT_TRUE(takePicture(missing).isNull());
    }
    // With none living, pictures are read as ever.
    EXPECT_EQ(takePicture(png).size(), QSize(8, 6));
}

TEST_F(PicturePreloadTest, EndsCleanlyWhenNoPictureIsTaken)
{
    const QString jpeg = save("a.jpg", {400, 300}, Qt::red);
    { const PicturePreload preload({jpeg, jpeg}); }
    EXPECT_EQ(takePicture(jpeg).size(), QSize(400, 300));
}

} // namespace
