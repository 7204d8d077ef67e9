#pragma once

// The small pieces the two windows build their controls from: child windows, the designed
// fonts at a given scale, texts in UTF-8, and the radio group.

#include "win32/Handles.h"
#include "window/Design.h"
#include "window/Layout.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace torvane::win32 {

// A visible child window of parent; it never paints over a sibling that lies above it
// (WS_CLIPSIBLINGS).
HWND CreateChild(HWND parent, const wchar_t* windowClass, std::wstring_view text, DWORD style,
                 DWORD extendedStyle, int id);
// The contrast of two colours as the accessibility guidelines count it: 1 (none) to 21.
double ContrastRatio(COLORREF first, COLORREF second);

// A group box (visible, starting a group of controls) that fills its inside with its parent's
// background, so that it stays whole under a parent that clips its children (WS_CLIPCHILDREN).
// The controls shown inside it must lie above it in the sibling order. Where the visual style's
// caption would not read on the system's colours (a high-contrast scheme), it is drawn without
// the style, in the system's colours.
HWND CreateGroupBox(HWND parent, std::wstring_view caption, DWORD style, int id);

// A font of the design at dpi. Its kind becomes the pitch and family that let the system pick a
// font of the same kind where the face is not installed.
OwnedFont DesignFont(const DesignFontSpec& spec, UINT dpi);
// The design font at dpi, no taller than DesignFont's, in which no text of texts is wider than
// its width at 96 dots per inch scaled to dpi: the texts grow no faster than the boxes around
// them, so that a caption whole at 96 is whole at any scale. A face drawn from a few bitmap sizes
// (MS Sans Serif) or a wider substitute can outgrow the scale at the height DesignFont takes; the
// height is then lowered a pixel at a time, to no less than three quarters of it.
OwnedFont FittedDesignFont(const DesignFontSpec& spec, UINT dpi,
                           std::span<const std::wstring> texts);

// A designed colour as GDI takes it.
constexpr COLORREF ColourRef(const RgbColour& colour)
{
    return RGB(colour.red, colour.green, colour.blue);
}

void SetFont(HWND control, HFONT font);

std::string ControlText(HWND control);
void SetControlText(HWND control, std::string_view text);

// The application icon at the sizes the system asks for at dpi, given to window; the icons are
// kept in smallIcon and bigIcon for as long as the window shows them.
void SetWindowIcons(HWND window, UINT dpi, OwnedIcon& smallIcon, OwnedIcon& bigIcon);

// A DesignRect inside another one: place relative to outer's top-left corner.
DesignRect Inside(const DesignRect& outer, const DesignRect& place);

// A batch of moves and sizes of several controls, deferred until the batch ends so that the window
// redraws once (BeginDeferWindowPos ... EndDeferWindowPos); count is how many moves to make room
// for, a hint the system grows past when needed.
class DeferredMoves
{
public:
    explicit DeferredMoves(int count) : positions_(BeginDeferWindowPos(count)) {}
    ~DeferredMoves()
    {
        if (positions_)
            EndDeferWindowPos(positions_);
    }
    DeferredMoves(const DeferredMoves&) = delete;
    DeferredMoves& operator=(const DeferredMoves&) = delete;
    void place(HWND control, const RECT& rect);

private:
    HDWP positions_;
};

// A radio group (TRadioGroup) over Win32's buttons: a group box with a caption and one automatic
// radio button per item, the item index -1 when no button is checked. Only the checked button (the
// first when none is) is a tab stop, so that Tab enters the group at its choice and the arrows move
// within.
class Win32RadioGroup
{
public:
    void create(HWND parent, std::string_view caption, std::span<const std::string_view> items,
                int firstId);
    int itemIndex() const;
    // index is -1 ... last item.
    void setItemIndex(int index);
    // The group's box at place; the buttons share its height below the caption.
    void place(DeferredMoves& moves, const DesignRect& box, UINT dpi) const;
    void setFont(HFONT font) const;
    // A button of the group was clicked: the tab stop follows the choice.
    bool owns(HWND control) const;
    void choiceChanged() const;

    HWND box() const { return box_; }
    const std::vector<HWND>& items() const { return items_; }

private:
    HWND box_ = nullptr;
    std::vector<HWND> items_;
};

} // namespace torvane::win32
