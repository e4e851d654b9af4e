/*
 * Runs keptInside over windows that fit, stick out past an edge or are too big for the area, and
 * checks where each lands; no row changes the window's size.
 */
#include "WindowPlacement.h"

#include <gtest/gtest.h>

// A 1920 x 1200 screen whose top 32 rows are a panel: the usable area below it.
TEST (WindowPlacement, AGrownWindowMovesBackInsideTheUsableArea)
{
    using R = juce::Rectangle<int>;
    // The bottom edge is at 32 + 1168 = 1200, so a window 934 high that starts at 286 would end at
    // 1220 and has to move up to 266.
    const R area { 0, 32, 1920, 1168 };
    const struct
    {
        const char* name;
        R window, placed;
    } cases[] = {
        { "inside stays where it is", { 510, 285, 900, 630 }, { 510, 285, 900, 630 } },
        { "150 % off the bottom moves up", { 509, 286, 1358, 934 }, { 509, 266, 1358, 934 } },
        { "off the right moves left", { 1000, 100, 1358, 934 }, { 562, 100, 1358, 934 } },
        { "above the panel moves down", { 100, 0, 900, 630 }, { 100, 32, 900, 630 } },
        { "left of the screen moves right", { -40, 100, 900, 630 }, { 0, 100, 900, 630 } },
        { "taller than the area keeps the area's top", { 300, 300, 1808, 1234 }, { 112, 32, 1808, 1234 } },
        { "larger than the area keeps the area's top-left corner", { 300, 300, 2000, 1300 }, { 0, 32, 2000, 1300 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keptInside (c.window, area), c.placed) << c.name;
}
