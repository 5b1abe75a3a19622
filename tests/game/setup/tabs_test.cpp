#include "setup_fixture.h"

#include <gtest/gtest.h>

namespace setuptest {
namespace {

// Names read from the files show a tab as a blank: the category in its list and on the
// board's category line, the player in the name box.
TEST(NamesFromFiles, ShowATabAsABlank)
{
    SetupScreen screen(QString(kFullCfg).replace(QStringLiteral("plyr1=Player 1"), QStringLiteral("plyr1=Ann\tLee")),
                       QStringLiteral("\"category=Farm\tAnimals.FRM\"\r\n"));
    screen.open();
    ASSERT_FALSE(screen.ended());
    EXPECT_EQ(screen.intro().Player[1]->text(), QStringLiteral("Ann Lee"));

    platform::ChoiceList tab(nullptr);
    platform::ChoiceList blank(nullptr);
    tab.addItem(screen.intro().Choose_Category->itemText(1));
    blank.addItem(QStringLiteral("Farm Animals"));
    for (platform::ChoiceList* list : {&tab, &blank}) {
        list->setFont(screen.intro().Choose_Category->font());
        list->resize(screen.intro().Choose_Category->size());
        list->choose(0);
    }
    ASSERT_TRUE(tab.itemText(0).contains(QLatin1Char('\t')));
    EXPECT_EQ(tab.grab().toImage(), blank.grab().toImage());
}

// A NUL byte in a name shows as a blank in the name box, as on the board, which gets the name
// from there (it showed as nothing in the box and as a box on the board).
TEST(NamesFromFiles, ShowANulByteAsABlank)
{
    SetupScreen screen(QString(kFullCfg).replace(QStringLiteral("plyr1=Player 1"),
                                                 QStringLiteral("plyr1=Ann") + QChar(u'\0') + QStringLiteral("Lee")));
    screen.open();
    ASSERT_FALSE(screen.ended());
    EXPECT_EQ(screen.intro().Player[1]->text(), QStringLiteral("Ann Lee"));
}

} // namespace
} // namespace setuptest
