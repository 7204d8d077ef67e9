#include "window/WindowPlacement.h"

#include "window/Layout.h"

#include <algorithm>
#include <limits>

namespace torvane {
namespace {

// A point of the title bar, relative to the frame's top-left corner: past the window's icon and
// within the caption's height on every system's frame. A stored position is kept only when this
// point lies on a screen, so that the user can always grab the title bar and move the window.
constexpr std::int64_t kTitleBarX = 60;
constexpr std::int64_t kTitleBarY = 10;

} // namespace

ScreenRect CentredOnDesktop(std::int64_t width, std::int64_t height, const ScreenRect& desktop)
{
    return {std::max<std::int64_t>((desktop.width - width) / 2, 0),
            std::max<std::int64_t>((desktop.height - height) / 2, 0), width, height};
}

Placement PlacementFromStored(std::int64_t left, std::int64_t top, std::int64_t width,
                              std::int64_t height, bool positionStored, const Screens& screens)
{
    const std::optional<ScreenRect> screen =
        positionStored ? screens.availableAreaAt(left + kTitleBarX, top + kTitleBarY)
                       : std::nullopt;

    // All in 64 bits, so that no stored value, however far out, overflows. The window fits the
    // available area of its screen, but is never below the minimum width nor so low that the
    // title bar and the toolbar are out of view.
    constexpr std::int64_t kLowest = kDesignFrameHeight + kMinimumClientHeight;
    const ScreenRect area = screen ? *screen : screens.primaryAvailableArea();
    Placement placement;
    placement.width = std::min(std::max<std::int64_t>(width, kMinimumWidth),
                               std::max<std::int64_t>(area.width, kMinimumWidth));
    placement.height = std::min(std::max<std::int64_t>(height, kLowest),
                                std::max<std::int64_t>(area.height, kLowest));
    if (screen) {
        // A window that fits its screen lies wholly inside it (a position stored at another
        // scale would leave most of it outside); a larger one keeps its title bar where it was.
        if (placement.width <= area.width && placement.height <= area.height) {
            left = std::clamp(left, area.left, area.left + area.width - placement.width);
            top = std::clamp(top, area.top, area.top + area.height - placement.height);
        }
        placement.left = left;
        placement.top = top;
    }
    return placement;
}

std::int32_t StoredBound(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace torvane
