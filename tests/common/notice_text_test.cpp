// The pieces the add-on notices are written with.
#include <gtest/gtest.h>

#include <cmath>

#include "common/notice_text.h"

namespace {

// One notice's seconds frame after frame: the kept text must follow every
// change of the whole number or its sign, and nothing else.
TEST(NoticeSeconds, FollowsTheRoundedNumberFrameByFrame) {
    struct Case { double seconds; const char* text; };
    const Case frames[] = {
        {29.983, "30"}, {29.6, "30"}, {29.4, "29"}, {2.5, "2"},  // ties go to the even number
        {1.5, "2"},     {0.5, "0"},   {0.2, "0"},   {-0.3, "-0"},
        {0.1, "0"},     {-2.5, "-2"}, {NAN, "nan"}, {NAN, "nan"},
        {3.0, "3"},     {INFINITY, "inf"}, {-INFINITY, "-inf"},
        {3.4028234663852886e38, "340282346638528859811704183484516925440"},  // the largest float
    };
    NoticeSeconds s;
    for (const Case& c : frames) EXPECT_STREQ(s.Text(c.seconds), c.text) << c.seconds;
}

TEST(BoundedText, CutsWhereTheBufferEndsAndAlwaysTerminates) {
    char buffer[8];
    BoundedText(buffer, sizeof buffer) << "abc" << "defgh" << "ij";
    EXPECT_STREQ(buffer, "abcdefg");
    BoundedText(buffer, sizeof buffer) << "" << "xy";
    EXPECT_STREQ(buffer, "xy");
    char one[1] = {'z'};
    BoundedText(one, sizeof one) << "abc";
    EXPECT_EQ(one[0], '\0');
}

}  // namespace
