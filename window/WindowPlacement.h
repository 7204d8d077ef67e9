#pragma once

// How stored bounds become the main window's place, and how its place is stored: the window fits
// the screen it was left on, is never below the minimum size, and what is read is what is written
// back, so that nothing drifts from run to run.

#include "window/FrontEnd.h"

#include <cstdint>
#include <optional>

namespace torvane {

// Where a window of width by height goes when it is centred on the desktop: the desktop's size
// less the window's, halved (rounded toward zero), never negative; width and height as given.
ScreenRect CentredOnDesktop(std::int64_t width, std::int64_t height, const ScreenRect& desktop);

// The window's size, and its position when the stored one is kept.
struct Placement
{
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Nothing when the window is to be centred at its first showing instead.
    std::optional<std::int64_t> left;
    std::optional<std::int64_t> top;
};

// The place of a window whose stored bounds are left, top, width and height (positionStored:
// whether the settings held a position at all). The stored position is kept when its title bar
// lies on a present screen; a first run, or a position left behind by a screen that is gone, is
// centred instead.
Placement PlacementFromStored(std::int64_t left, std::int64_t top, std::int64_t width,
                              std::int64_t height, bool positionStored, const Screens& screens);

// A bound as the settings file stores it: clamped to 32 bits.
std::int32_t StoredBound(std::int64_t value);

} // namespace torvane
