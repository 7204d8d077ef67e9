#pragma once

// The designed layout is in pixels at 96 dots per inch; each window scales it by the dots per
// inch of the monitor it is on. The per-monitor calls exist from Windows 10 on and are looked up
// at run time, so that the program still starts where they are missing (it then scales by the
// system's setting).

#include "window/Layout.h"

#include <cstdint>
#include <windows.h>

namespace torvane::win32 {

inline constexpr UINT kDesignDpi = torvane::kDesignDpi;

// The dots per inch of the monitor the window is on.
UINT WindowDpi(HWND window);
// The dots per inch of the primary monitor when the user signed in: the scale of the
// coordinates the settings file stores.
UINT SystemDpi();

inline int Scaled(int designPixels, UINT dpi)
{
    return MulDiv(designPixels, static_cast<int>(dpi), static_cast<int>(kDesignDpi));
}
inline int Unscaled(int pixels, UINT dpi)
{
    return MulDiv(pixels, static_cast<int>(kDesignDpi), static_cast<int>(dpi));
}
RECT ScaledRect(const DesignRect& place, UINT dpi);

// Screen coordinates as the settings file and the window rules count them: pixels at the system's
// dots per inch taken as 96, the way a program that knows nothing of scaling sees the screen.
// One factor for every monitor, so that a stored place and size read back unchanged.
std::int64_t StoredFromScreen(std::int64_t pixels);
std::int64_t ScreenFromStored(std::int64_t stored);

// The frame a window of these styles adds around its client area at dpi: left and top negative.
RECT FrameAround(DWORD style, DWORD extendedStyle, UINT dpi);

// GetSystemMetricsForDpi where it exists.
int SystemMetricForDpi(int index, UINT dpi);

} // namespace torvane::win32
