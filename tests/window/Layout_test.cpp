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

} // namespace
} // namespace torvane
