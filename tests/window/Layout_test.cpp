#include "window/HelpLayout.h"
#include "window/Layout.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

// The places are worked out by hand from the design: a client area of 402 by 329 pixels, the
// editor 8 pixels in from the sides below the 26-pixel toolbar and 200 high, the three option
// boxes 130 by 72 at 232 (each overlapping the next by 2 pixels), the status box 24 high at 297.
TEST(LayoutTest, TheDesignedSizeGivesTheDesignedPlaces)
{
    const AnchoredPlaces places = PlaceAnchoredControls(402, 329);
    EXPECT_EQ(places.editor, (DesignRect{8, 26, 386, 200}));
    EXPECT_EQ(places.emptyLines, (DesignRect{8, 232, 130, 72}));
    EXPECT_EQ(places.characters, (DesignRect{136, 232, 130, 72}));
    EXPECT_EQ(places.alignment, (DesignRect{264, 232, 130, 72}));
    EXPECT_EQ(places.status, (DesignRect{8, 297, 386, 24}));
}

TEST(LayoutTest, BoxesFollowTheBottomEdgeAndTheEditorGrowsBothWays)
{
    // 100 pixels wider and 50 higher than designed.
    const AnchoredPlaces places = PlaceAnchoredControls(502, 379);
    EXPECT_EQ(places.editor, (DesignRect{8, 26, 486, 250}));
    EXPECT_EQ(places.emptyLines, (DesignRect{8, 282, 130, 72}));
    EXPECT_EQ(places.characters, (DesignRect{136, 282, 130, 72}));
    EXPECT_EQ(places.alignment, (DesignRect{264, 282, 130, 72}));
    EXPECT_EQ(places.status, (DesignRect{8, 347, 386, 24}));

    // Below the toolbar's height the editor has no room left, never a negative size: at the
    // least client height, 26 pixels, the toolbar alone.
    const AnchoredPlaces tiny = PlaceAnchoredControls(0, 26);
    EXPECT_EQ(tiny.editor, (DesignRect{8, 26, 0, 0}));
}

bool Holds(const DesignRect& outer, const DesignRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

TEST(LayoutTest, TheHelpWindowsHeaderHoldsTheNameAndTheLinksOverTheHelpText)
{
    // The help text fills the designed client area of 392 by 423 pixels.
    EXPECT_EQ(kHelpTextPlace, (DesignRect{0, 0, 392, 423}));
    EXPECT_TRUE(Holds(kHelpTextPlace, kHelpHeaderPlace));
    // The header leaves the help text's scroll bar, 16 pixels at the right edge, free: it ends
    // left of 392 - 16 = 376.
    EXPECT_LT(kHelpHeaderPlace.left + kHelpHeaderPlace.width, 376);
    for (const DesignRect& place : {kProgramNamePlace, kSiteLinkPlace, kMailLinkPlace})
        EXPECT_TRUE(Holds(kHelpHeaderPlace, place))
            << place.left << "," << place.top << " " << place.width << "x" << place.height;
    // The web link above the e-mail link, neither over the other.
    EXPECT_LE(kSiteLinkPlace.top + kSiteLinkPlace.height, kMailLinkPlace.top);
}

} // namespace
} // namespace torvane
