/*
 * Drives the counter control with real mouse clicks on its minus and plus buttons and checks the
 * text of its count box. Each parameter case sets a start text, clicks in order and expects a
 * final text. A plain test checks that a fresh control starts at 2, that plus comes before minus
 * in the focus chain, and the control's size in twips.
 */
#include "controls/user_control1.h"
#include "platform/widgets.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

struct CountCase {
    const char* start;
    // A '-' clicks CountMinus and any other character clicks CountPlus.
    std::string clicks; // '-' and '+'
    const char* shown;
};

class Counter : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counter, ClicksCountBetweenOneAndFour)
{
    const CountCase& c = GetParam();
    controls::UserControl1 counter;
    counter.show();
    counter.countbox->setText(QString::fromLatin1(c.start));
    for (char click : c.clicks)
        QTest::mouseClick(click == '-' ? counter.CountMinus : counter.CountPlus, Qt::LeftButton);
    EXPECT_EQ(counter.countbox->text(), QString::fromLatin1(c.shown));
}

// The cases pin the count to 1 through 4: "1" minus stays 1, "4" plus stays 4, five pluses from 2
// stop at 4, and "---+" from 2 stops at 1 before the plus gives 2.
INSTANTIATE_TEST_SUITE_P(UserControl1, Counter,
                         ::testing::Values(CountCase{"2", "-", "1"}, CountCase{"2", "+", "3"},
                                           CountCase{"1", "-", "1"}, CountCase{"4", "+", "4"},
                                           CountCase{"2", "+++++", "4"}, CountCase{"2", "---+", "2"}));

TEST(UserControl1, StartsAtTwoEachTimeItIsCreatedWithPlusFirstInTabOrder)
{
    {
        // A first control is clicked and destroyed, so the second one shows that the start value
        // of 2 is not carried from one instance to the next.
        controls::UserControl1 counter;
        QTest::mouseClick(counter.CountPlus, Qt::LeftButton);
    }
    controls::UserControl1 counter;
    EXPECT_EQ(counter.countbox->text(), QStringLiteral("2"));
    EXPECT_EQ(counter.CountPlus->nextInFocusChain(), counter.CountMinus);
    EXPECT_EQ(platform::geometryTwips(&counter).size(), QSize(1260, 645));
}

} // namespace
