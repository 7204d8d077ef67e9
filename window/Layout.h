#pragma once

// The main window's designed layout, in pixels at 96 dots per inch: where each control sits at the
// designed client size, the designed frame the stored sizes count, and where the controls that
// follow the window's edges go at any other size. Both front ends place their controls from here
// (the Win32 window scales it by the monitor's DPI).

#include <algorithm>
#include <cstdint>

namespace torvane {

// The dots per inch the design's pixels are counted at.
inline constexpr int kDesignDpi = 96;

struct DesignRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const DesignRect&, const DesignRect&) = default;
};

// Stored widths and heights are those of the whole window, frame included, as designed: a
// 4-pixel border on each side and a 19-pixel caption.
inline constexpr int kDesignFrameWidth = 8;
inline constexpr int kDesignFrameHeight = 27;
inline constexpr int kDesignClientWidth = 402;
inline constexpr int kDesignClientHeight = 329;
inline constexpr int kMinimumWidth = 410;
// A restored window keeps at least its title bar and the toolbar in view.
inline constexpr int kMinimumClientHeight = 26;

inline constexpr DesignRect kToolBarPlace{8, 0, 386, 26};
inline constexpr DesignRect kEditorPlace{8, 26, 386, 200};
inline constexpr DesignRect kEmptyLinesPlace{8, 232, 130, 72};
inline constexpr DesignRect kCharactersPlace{136, 232, 130, 72};
inline constexpr DesignRect kAlignmentPlace{264, 232, 130, 72};
inline constexpr DesignRect kStatusPlace{8, 297, 386, 24};
// Inside kCharactersPlace and kStatusPlace.
inline constexpr DesignRect kPrefixLabelPlace{8, 22, 56, 13};
inline constexpr DesignRect kSuffixLabelPlace{8, 46, 58, 13};
inline constexpr DesignRect kPrefixFieldPlace{72, 20, 48, 20};
inline constexpr DesignRect kSuffixFieldPlace{72, 44, 48, 20};
inline constexpr DesignRect kStatusLabelPlace{2, 8, 382, 14};
// Toolbar buttons: 46 pixels wide and 22 high around their 16-pixel pictures; dividers 2 pixels.
inline constexpr int kToolButtonWidth = 46;
inline constexpr int kToolButtonHeight = 22;
inline constexpr int kToolImageEdge = 16;
inline constexpr int kToolDividerWidth = 2;

// Where the controls that follow the window's edges go in a client area of clientWidth by
// clientHeight (designed pixels): the option boxes and the status box keep their distance to the
// bottom edge; the editor keeps its distance to all four edges.
struct AnchoredPlaces
{
    DesignRect editor;
    DesignRect emptyLines;
    DesignRect characters;
    DesignRect alignment;
    DesignRect status;
};

constexpr AnchoredPlaces PlaceAnchoredControls(int clientWidth, int clientHeight)
{
    const int shift = clientHeight - kDesignClientHeight;
    const auto down = [shift](DesignRect place) {
        place.top += shift;
        return place;
    };
    DesignRect editor = kEditorPlace;
    editor.width = std::max(clientWidth - (kDesignClientWidth - kEditorPlace.width), 0);
    editor.height = std::max(kEditorPlace.height + shift, 0);
    return {editor, down(kEmptyLinesPlace), down(kCharactersPlace), down(kAlignmentPlace),
            down(kStatusPlace)};
}

} // namespace torvane
