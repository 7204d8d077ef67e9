/*
 * Finds the dots per inch of a window or of the system, and converts between screen pixels and the
 * scale the settings file stores. Each lookup first tries a per-monitor user32 function found by
 * name, then falls back to the system's setting, then to the screen's device context, and finally
 * to 96. Each looked-up pointer is a function-local static, so each name is looked up once per
 * process.
 */
#include "win32/Dpi.h"

#include <algorithm>

namespace torvane::win32 {
namespace {

// Gives null when user32 does not export the name; every caller checks the pointer before calling
// it.
template <typename Function> Function UserFunction(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

UINT ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    // If no screen device context can be had, or it reports no value, the design scale of 96 is
    // used.
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

} // namespace

UINT WindowDpi(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = UserFunction<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0)
            return dpi;
    }
    return SystemDpi();
}

UINT SystemDpi()
{
    using GetDpiForSystemFunction = UINT(WINAPI*)();
    static const auto getDpiForSystem = UserFunction<GetDpiForSystemFunction>("GetDpiForSystem");
    if (getDpiForSystem) {
        if (const UINT dpi = getDpiForSystem(); dpi != 0)
            return dpi;
    }
    return ScreenDpi();
}

namespace {

// Rounded to the nearest, halves away from zero, as MulDiv does.
std::int64_t ScaledBy(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    const std::int64_t product = value * numerator;
    const std::int64_t half = denominator / 2;
    // Worked example with ScaledBy(3, 1, 2): product 3, half 1, (3 + 1) / 2 = 2. With -3, the
    // magnitude is rounded the same way, giving -2.
    return product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
}

// Stored values beyond this are clamped before scaling, so that the product cannot overflow.
constexpr std::int64_t kStoredLimit = std::int64_t(1) << 40;

} // namespace

std::int64_t StoredFromScreen(std::int64_t pixels)
{
    // Worked example at 144 system dots per inch: 150 screen pixels becomes (14400 + 72) / 144 =
    // 100 stored.
    return ScaledBy(std::clamp(pixels, -kStoredLimit, kStoredLimit), kDesignDpi, SystemDpi());
}

std::int64_t ScreenFromStored(std::int64_t stored)
{
    return ScaledBy(std::clamp(stored, -kStoredLimit, kStoredLimit), SystemDpi(), kDesignDpi);
}

RECT ScaledRect(const DesignRect& place, UINT dpi)
{
    const int left = Scaled(place.left, dpi);
    const int top = Scaled(place.top, dpi);
    // Edges are scaled rather than sizes, so that controls that touch at 96 dots per inch still
    // touch at any other.
    return {left, top, Scaled(place.left + place.width, dpi),
            Scaled(place.top + place.height, dpi)};
}

RECT FrameAround(DWORD style, DWORD extendedStyle, UINT dpi)
{
    using AdjustFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = UserFunction<AdjustFunction>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, 0, 0};
    // Falls back to the system-scale frame when the function is missing or reports failure.
    if (!(adjustForDpi && adjustForDpi(&frame, style, FALSE, extendedStyle, dpi)))
        AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    return frame;
}

int SystemMetricForDpi(int index, UINT dpi)
{
    using MetricFunction = int(WINAPI*)(int, UINT);
    static const auto metricForDpi = UserFunction<MetricFunction>("GetSystemMetricsForDpi");
    // Without the function, the metric is the system's own and ignores dpi.
    return metricForDpi ? metricForDpi(index, dpi) : GetSystemMetrics(index);
}

} // namespace torvane::win32
