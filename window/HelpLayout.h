#pragma once

// The help window's designed layout, in pixels at 96 dots per inch relative to its client area:
// its fixed size, the designed frame around it, and where each control sits. Both front ends
// place the window's controls from here (the Win32 window scales it by the monitor's DPI); the
// main window's layout is in Layout.h.

#include "window/Layout.h"

namespace torvane {

// The client area; the window cannot be resized.
inline constexpr int kHelpClientWidth = 392;
inline constexpr int kHelpClientHeight = 423;
// The designed frame: a fixed single border of 3 pixels on each side and a 19-pixel caption.
inline constexpr int kHelpFrameWidth = 6;
inline constexpr int kHelpFrameHeight = 25;

// The help text (Memo1) fills the client area.
inline constexpr DesignRect kHelpTextPlace{0, 0, kHelpClientWidth, kHelpClientHeight};
// The header panel (Memo2) lies over the top of the help text and leaves its scroll bar free.
inline constexpr DesignRect kHelpHeaderPlace{1, 1, 373, 74};
// The program's name (SText_PName), which sizes itself to its caption from this corner, and the
// two links, the web link above the e-mail link; all three lie inside the header panel.
inline constexpr DesignRect kProgramNamePlace{67, 8, 256, 27};
inline constexpr DesignRect kSiteLinkPlace{80, 32, 200, 16};
inline constexpr DesignRect kMailLinkPlace{80, 51, 200, 16};

} // namespace torvane
