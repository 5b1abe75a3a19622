/*
 * Tests the platform widgets by driving them as the program would and comparing what they draw
 * pixel by pixel. The drawn helper paints each label on a fixed white and black palette, so two
 * labels that should look alike give equal images. The tests check that choice lists and check
 * boxes raise onClick on every programmatic change, and how labels show markup, overflowing text,
 * tabs and NULs. They also check that the status bar follows its parent, that a disabled picture
 * takes no clicks, that the image list counts from one, and that twips convert at 15 per pixel.
 * The last test checks that picture files load by extension or by content.
 */
#include "platform/widgets.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Choosing index 1 twice counts two clicks, so choose raises onClick even when the index does not
// change; choosing -1 changes neither the count nor the current index.
TEST(ChoiceList, RaisesItsEventWheneverTheProgramChoosesAlsoTheSameEntry)
{
    QWidget parent;
    ChoiceList list(&parent);
    list.addItems({QStringLiteral("a"), QStringLiteral("b")});
    int clicks = 0;
    list.onClick = [&] { ++clicks; };
    list.choose(1);
    list.choose(1);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(list.currentIndex(), 1);
    list.choose(-1); // no entry: no event
    EXPECT_EQ(clicks, 2);
}

TEST(CheckBox, RaisesItsEventWheneverTheProgramSetsItAlsoToTheSameState)
{
    QWidget parent;
    CheckBox box(&parent, QStringLiteral("x"));
    std::vector<bool> seen;
    box.onClick = [&] { seen.push_back(box.isChecked()); };
    box.setTicked(true);
    box.setTicked(true);
    box.setTicked(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

TEST(Label, ShowsOutsideTextAsTyped)
{
    QWidget parent;
    Label label(&parent, QStringLiteral("<b>x</b>"));
    label.setText(QStringLiteral("<i>Ann</i> & Bo"));
    // Text set after construction is kept as plain text, so tags and ampersands appear literally
    // instead of being read as markup.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), QStringLiteral("<i>Ann</i> & Bo"));
}

// A label drawn on a white ground, as the window shows it.
QImage drawn(Label& label)
{
    // A fixed palette makes the grabbed image depend only on the text and its placement, so images
    // from separate labels can be compared exactly.
    QPalette white = label.palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(white);
    return label.grab().toImage();
}

TEST(Label, ATextWiderThanACentredLabelShowsItsBeginning)
{
    QWidget parent;
    const QString text = QStringLiteral("TIMED Category:  Sounds of the Tropical Rainforest");
    Label narrow(&parent, text);
    narrow.setCentred(true);
    narrow.setFont(designFont(12, true));
    narrow.resize(200, 25);
    // The text is over 260 pixels wide against a 200 pixel label; without this guard a text that
    // fits would pass the comparison trivially.
    ASSERT_GT(narrow.fontMetrics().horizontalAdvance(text), 260);
    // The same text where it fits, from the left edge.
    Label wide(&parent, text);
    wide.setFont(designFont(12, true));
    wide.setCentred(false);
    wide.resize(600, 25);
    const QImage shown = drawn(narrow);
    const QImage whole = drawn(wide);
    // Only the pixels up to the end of "TIMED Category" are compared, which is the part that must
    // match the left-aligned wide label when overflow starts at x = 0.
    const int beginning = narrow.fontMetrics().horizontalAdvance(QStringLiteral("TIMED Category"));
    EXPECT_EQ(shown.copy(0, 0, beginning, 25), whole.copy(0, 0, beginning, 25))
        << "the text does not begin at the label's left edge";
    // A text that fits stays centred: nothing is drawn near the left edge.
    narrow.setText(QStringLiteral("Go"));
    const QImage centred = drawn(narrow);
    int inkNearTheLeftEdge = 0;
    // "Go" centred in 200 pixels lands near x = 100, so any non-white pixel in the first 60
    // columns means the text was drawn from the left.
    for (int y = 0; y < centred.height(); ++y)
        for (int x = 0; x < 60; ++x)
            inkNearTheLeftEdge += centred.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_EQ(inkNearTheLeftEdge, 0);
}

// A tab or a NUL byte (from a name read from a file) shows as a blank.
TEST(Label, ATabOrANulInItsTextShowsAsABlank)
{
    QWidget parent;
    // Both odd characters are checked in both alignments, which gives four image comparisons.
    for (QChar odd : {QChar(u'\t'), QChar(u'\0')}) {
        for (bool centred : {false, true}) {
            Label tab(&parent, QStringLiteral("Bells") + odd + QStringLiteral("of Rome"));
            Label blank(&parent, QStringLiteral("Bells of Rome"));
            for (Label* label : {&tab, &blank}) {
                label->setCentred(centred);
                label->resize(200, 25);
            }
            EXPECT_EQ(drawn(tab), drawn(blank)) << "character " << int(odd.unicode()) << ", centred " << centred;
        }
    }
}

TEST(ChoiceList, ATabInAnEntryShowsAsABlank)
{
    QWidget parent;
    ChoiceList tab(&parent);
    ChoiceList blank(&parent);
    tab.addItem(QStringLiteral("Bells\tof Rome"));
    blank.addItem(QStringLiteral("Bells of Rome"));
    for (ChoiceList* list : {&tab, &blank}) {
        list->resize(200, 28);
        list->choose(0);
    }
    // The images match while itemText still holds the tab, so the blank is applied only when
    // drawing.
    EXPECT_EQ(tab.grab().toImage(), blank.grab().toImage());
    EXPECT_EQ(tab.itemText(0), QStringLiteral("Bells\tof Rome")) << "the entry itself is kept";
}

TEST(StatusBar, StaysAlongTheBottomEdgeAcrossTheWholeWidth)
{
    QWidget parent;
    parent.resize(631, 367);
    StatusBar bar(&parent, QStringLiteral("Ready"), 255);
    parent.show();
    // The bar is 17 pixels high, so 367 - 17 gives y = 350; after resizing to 900 by 600 it must
    // sit at y = 583 across all 900 pixels.
    EXPECT_EQ(bar.geometry(), QRect(0, 350, 631, 17));
    for (const QSize size : {QSize(900, 600), QSize(300, 200)}) {
        parent.resize(size);
        EXPECT_EQ(bar.geometry(), QRect(0, size.height() - 17, size.width(), 17));
    }
}

TEST(Picture, TakesClicksOnlyWhileEnabledAndKeepsItsColoursWhenDisabled)
{
    QWidget parent;
    parent.resize(100, 100);
    Picture picture(&parent);
    picture.setGeometry(0, 0, 20, 20);
    QPixmap red(20, 20);
    red.fill(Qt::red);
    picture.setPicture(red);
    int clicks = 0;
    picture.onClick = [&] { ++clicks; };
    parent.show();
    QTest::mouseClick(&picture, Qt::LeftButton);
    picture.setEnabled(false);
    QTest::mouseClick(&picture, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The pixel stays pure red after setEnabled(false), so a disabled picture is not drawn greyed
    // out.
    EXPECT_EQ(picture.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
}

TEST(ImageList, FetchesPicturesFromIndexOne)
{
    QPixmap small(1, 1);
    QPixmap wide(3, 1);
    ImageList list({small, wide});
    // Index 1 gives the first pixmap (1 wide) and index 2 the second (3 wide); 0 and 3 are out of
    // range and give a null pixmap.
    EXPECT_EQ(list.picture(1).width(), 1);
    EXPECT_EQ(list.picture(2).width(), 3);
    EXPECT_TRUE(list.picture(0).isNull());
    EXPECT_TRUE(list.picture(3).isNull());
}

TEST(Twips, PlacesAtFifteenTwipsToThePixel)
{
    QWidget parent;
    QWidget child(&parent);
    // Each twip value is divided by 15: 120 → 8, 1200 → 80, 480 → 32, 495 → 33; all are multiples
    // of 15, so geometryTwips gives the exact values back.
    placeTwips(&child, 120, 1200, 480, 495);
    EXPECT_EQ(child.geometry(), QRect(8, 80, 32, 33));
    EXPECT_EQ(geometryTwips(&child), QRect(120, 1200, 480, 495));
}

} // namespace

namespace {

TEST(LoadPicture, ReadsPicturesByTheFormatTheirNameEndsWith)
{
    QTemporaryDir dir;
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (const char* name : {"a.png", "b.jpg", "C.PNG", "d.bmp"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // The format is named from the uppercased suffix, so "b.jpg" is saved as JPG and "C.PNG"
        // as PNG.
        ASSERT_TRUE(image.save(path, QFileInfo(path).suffix().toUpper().toLatin1().constData())) << name;
        const QPixmap picture = platform::loadPicture(path);
        // Only the size is compared, because the JPEG copy is lossy.
        EXPECT_EQ(picture.size(), QSize(7, 5)) << name;
    }
    // A PNG file under a name that says nothing of its format is still read.
    QFile::copy(dir.filePath("a.png"), dir.filePath("noformat"));
    // The file "noformat" holds the PNG bytes under a name with no suffix, so it can only be read
    // by its content.
    EXPECT_EQ(platform::loadPicture(dir.filePath("noformat")).size(), QSize(7, 5));
    // A missing file gives a null pixmap rather than an error.
    EXPECT_TRUE(platform::loadPicture(dir.filePath("missing.png")).isNull());
}

} // namespace
