#include "window/HelpLayout.h"
#include "window/Layout.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(LayoutTest, TheDesignedSizeGivesTheDesignedPlaces)
{
    const AnchoredPlaces places = PlaceAnchoredControls(kDesignClientWidth, kDesignClientHeight);
    EXPECT_EQ(places.editor, kEditorPlace);
    EXPECT_EQ(places.emptyLines, kEmptyLinesPlace);
    EXPECT_EQ(places.characters, kCharactersPlace);
    EXPECT_EQ(places.alignment, kAlignmentPlace);
    EXPECT_EQ(places.status, kStatusPlace);
}

TEST(LayoutTest, BoxesFollowTheBottomEdgeAndTheEditorGrowsBothWays)
{
    const AnchoredPlaces places =
        PlaceAnchoredControls(kDesignClientWidth + 100, kDesignClientHeight + 50);
    EXPECT_EQ(places.editor, (DesignRect{8, 26, 486, 250}));
    EXPECT_EQ(places.emptyLines, (DesignRect{8, 282, 130, 72}));
    EXPECT_EQ(places.characters, (DesignRect{136, 282, 130, 72}));
    EXPECT_EQ(places.alignment, (DesignRect{264, 282, 130, 72}));
    EXPECT_EQ(places.status, (DesignRect{8, 347, 386, 24}));

    // Below the toolbar's height the editor has no room left, never a negative size.
    const AnchoredPlaces tiny = PlaceAnchoredControls(0, kMinimumClientHeight);
    EXPECT_EQ(tiny.editor.width, 0);
    EXPECT_EQ(tiny.editor.height, 0);
}

bool Holds(const DesignRect& outer, const DesignRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

TEST(LayoutTest, TheHelpWindowsHeaderHoldsTheNameAndTheLinksOverTheHelpText)
{
    EXPECT_EQ(kHelpTextPlace, (DesignRect{0, 0, kHelpClientWidth, kHelpClientHeight}));
    EXPECT_TRUE(Holds(kHelpTextPlace, kHelpHeaderPlace));
    // The header leaves the help text's scroll bar, at the right edge, free.
    EXPECT_LT(kHelpHeaderPlace.left + kHelpHeaderPlace.width, kHelpClientWidth - 16);
    for (const DesignRect& place : {kProgramNamePlace, kSiteLinkPlace, kMailLinkPlace})
        EXPECT_TRUE(Holds(kHelpHeaderPlace, place))
            << place.left << "," << place.top << " " << place.width << "x" << place.height;
    // The web link above the e-mail link, neither over the other.
    EXPECT_LE(kSiteLinkPlace.top + kSiteLinkPlace.height, kMailLinkPlace.top);
}

} // namespace
} // namespace torvane
