#include "win32/Controls.h"

#include "win32/Dpi.h"
#include "win32/Images.h"
#include "win32/Wide.h"

#include <algorithm>
#include <cmath>
#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

namespace torvane::win32 {
namespace {

// Inside a radio group's box, in pixels at 96 dots per inch: the caption's band at the top, a
// margin at the bottom, the buttons' indent and their height.
constexpr int kCaptionBand = 14;
constexpr int kBottomMargin = 4;
constexpr int kButtonIndent = 8;
constexpr int kButtonHeight = 16;

} // namespace

HWND CreateChild(HWND parent, const wchar_t* windowClass, std::wstring_view text, DWORD style,
                 DWORD extendedStyle, int id)
{
    const std::wstring caption(text);
    // Siblings overlap (the designed group boxes overlap one another and hold other controls):
    // each control paints only where no sibling above it lies, so that the picture does not
    // depend on the order the controls happen to paint in.
    return CreateWindowExW(extendedStyle, windowClass, caption.c_str(),
                           WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

namespace {

bool HighContrast()
{
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

// Whether the visual style's group caption, drawn in the style's own colour whatever the
// system's colours, reads on the system's button face (a contrast of 4.5, as the accessibility
// guidelines ask of text).
bool StyleCaptionReads()
{
    const HTHEME theme = OpenThemeData(nullptr, L"BUTTON");
    if (!theme)
        return true;
    COLORREF text = 0;
    const bool known = GetThemeColor(theme, BP_GROUPBOX, GBS_NORMAL, TMT_TEXTCOLOR, &text) == S_OK;
    CloseThemeData(theme);
    return !known || ContrastRatio(text, GetSysColor(COLOR_BTNFACE)) >= 4.5;
}

constexpr const wchar_t* kStyleTakenOff = L"Torvane.StyleTakenOff";

// Under a high-contrast scheme, or any scheme on whose button face the visual style's caption
// would not read, the box is drawn without the style: drawn so, its caption takes the system's
// colours as the labels and buttons beside it do. Asked at each paint, so that it follows the
// scheme as the user switches it.
void FollowContrast(HWND box)
{
    if (HighContrast() || !StyleCaptionReads()) {
        // A list of no class the style knows (a space; an empty one would name the box's own).
        if (GetWindowTheme(box) && SetWindowTheme(box, L" ", L" ") == S_OK)
            SetPropW(box, kStyleTakenOff, reinterpret_cast<HANDLE>(1));
    } else if (RemovePropW(box, kStyleTakenOff)) {
        SetWindowTheme(box, nullptr, nullptr);
    }
}

LRESULT CALLBACK GroupBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR)
{
    switch (message) {
    case WM_PAINT:
        FollowContrast(box);
        break;
    case WM_ERASEBKGND: {
        // The parent clips its children out of its own painting, and a group box draws only its
        // frame and caption: its inside is filled here with the parent's background.
        RECT client{};
        GetClientRect(box, &client);
        const auto background =
            reinterpret_cast<HBRUSH>(GetClassLongPtrW(GetParent(box), GCLP_HBRBACKGROUND));
        FillRect(reinterpret_cast<HDC>(wParam), &client,
                 background ? background : GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    case WM_NCDESTROY:
        RemovePropW(box, kStyleTakenOff);
        RemoveWindowSubclass(box, &GroupBoxProcedure, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

} // namespace

double ContrastRatio(COLORREF first, COLORREF second)
{
    const auto luminance = [](COLORREF colour) {
        const auto channel = [](int value) {
            const double v = value / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(GetRValue(colour)) + 0.7152 * channel(GetGValue(colour)) +
               0.0722 * channel(GetBValue(colour));
    };
    const double a = luminance(first) + 0.05;
    const double b = luminance(second) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

HWND CreateGroupBox(HWND parent, std::wstring_view caption, DWORD style, int id)
{
    const HWND box =
        CreateChild(parent, L"BUTTON", caption, WS_VISIBLE | WS_GROUP | BS_GROUPBOX | style, 0, id);
    if (box)
        SetWindowSubclass(box, &GroupBoxProcedure, 0, 0);
    return box;
}

namespace {

BYTE PitchAndFamily(FontKind kind)
{
    switch (kind) {
    case FontKind::Serif:
        return VARIABLE_PITCH | FF_ROMAN;
    case FontKind::Fixed:
        return FIXED_PITCH | FF_MODERN;
    case FontKind::Sans:
        break;
    }
    return VARIABLE_PITCH | FF_SWISS;
}

OwnedFont FontOfHeight(const DesignFontSpec& spec, int height)
{
    const std::wstring face = Wide(spec.family);
    return OwnedFont(
        CreateFontW(-height, 0, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL, FALSE, spec.underline, FALSE,
                    spec.cyrillic ? RUSSIAN_CHARSET : DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, PitchAndFamily(spec.kind), face.c_str()));
}

// The widths of texts in font, on the screen.
std::vector<long> TextWidths(HFONT font, std::span<const std::wstring> texts)
{
    std::vector<long> widths;
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, font);
    for (const std::wstring& text : texts) {
        SIZE size{};
        GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
        widths.push_back(size.cx);
    }
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return widths;
}

} // namespace

OwnedFont DesignFont(const DesignFontSpec& spec, UINT dpi)
{
    return FontOfHeight(spec, Scaled(spec.pixelHeight, dpi));
}

OwnedFont FittedDesignFont(const DesignFontSpec& spec, UINT dpi,
                           std::span<const std::wstring> texts)
{
    const int height = Scaled(spec.pixelHeight, dpi);
    if (dpi == kDesignDpi || texts.empty())
        return FontOfHeight(spec, height);
    const OwnedFont design = FontOfHeight(spec, spec.pixelHeight);
    const std::vector<long> designWidths = TextWidths(design.get(), texts);
    for (int lower = height; lower >= height * 3 / 4 && lower > 0; --lower) {
        OwnedFont candidate = FontOfHeight(spec, lower);
        const std::vector<long> widths = TextWidths(candidate.get(), texts);
        bool fits = true;
        // Rounded down, as the boxes' scaled widths may be.
        for (std::size_t i = 0; i < widths.size() && fits; ++i)
            fits = std::int64_t(widths[i]) * kDesignDpi <= std::int64_t(designWidths[i]) * dpi;
        if (fits)
            return candidate;
    }
    // No height fits (a character that no height of the face draws narrower): the height
    // DesignFont takes.
    return FontOfHeight(spec, height);
}

void SetFont(HWND control, HFONT font)
{
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

std::string ControlText(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return Narrow(text);
}

void SetControlText(HWND control, std::string_view text)
{
    SetWindowTextW(control, Wide(text).c_str());
}

void SetWindowIcons(HWND window, UINT dpi, OwnedIcon& smallIcon, OwnedIcon& bigIcon)
{
    OwnedIcon newSmall = ApplicationIcon(SystemMetricForDpi(SM_CXSMICON, dpi));
    OwnedIcon newBig = ApplicationIcon(SystemMetricForDpi(SM_CXICON, dpi));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(newSmall.get()));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(newBig.get()));
    smallIcon = std::move(newSmall);
    bigIcon = std::move(newBig);
}

DesignRect Inside(const DesignRect& outer, const DesignRect& place)
{
    return {outer.left + place.left, outer.top + place.top, place.width, place.height};
}

void DeferredMoves::place(HWND control, const RECT& rect)
{
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (positions_)
        positions_ = DeferWindowPos(positions_, control, nullptr, rect.left, rect.top,
                                    rect.right - rect.left, rect.bottom - rect.top, flags);
    if (!positions_)
        SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, flags);
}

void Win32RadioGroup::create(HWND parent, std::string_view caption,
                             std::span<const std::string_view> items, int firstId)
{
    box_ = CreateGroupBox(parent, Wide(caption), 0, firstId);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first button starts the group of buttons that check one another out; the next
        // control with WS_GROUP ends it.
        const DWORD style = WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
        items_.push_back(CreateChild(parent, L"BUTTON", Wide(items[i]), style, 0,
                                     firstId + 1 + static_cast<int>(i)));
    }
    choiceChanged();
}

int Win32RadioGroup::itemIndex() const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (SendMessageW(items_[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
            return static_cast<int>(i);
    }
    return -1;
}

void Win32RadioGroup::setItemIndex(int index)
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        SendMessageW(items_[i], BM_SETCHECK,
                     static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
    choiceChanged();
}

void Win32RadioGroup::place(DeferredMoves& moves, const DesignRect& box, UINT dpi) const
{
    moves.place(box_, ScaledRect(box, dpi));
    if (items_.empty())
        return;
    const int slot = (box.height - kCaptionBand - kBottomMargin) / static_cast<int>(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const DesignRect button{box.left + kButtonIndent,
                                box.top + kCaptionBand + static_cast<int>(i) * slot +
                                    (slot - kButtonHeight) / 2,
                                box.width - 2 * kButtonIndent, kButtonHeight};
        moves.place(items_[i], ScaledRect(button, dpi));
    }
}

void Win32RadioGroup::setFont(HFONT font) const
{
    SetFont(box_, font);
    for (const HWND item : items_)
        SetFont(item, font);
}

bool Win32RadioGroup::owns(HWND control) const
{
    return std::find(items_.begin(), items_.end(), control) != items_.end();
}

void Win32RadioGroup::choiceChanged() const
{
    const int chosen = std::max(itemIndex(), 0);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const LONG_PTR style = GetWindowLongPtrW(items_[i], GWL_STYLE);
        const LONG_PTR wanted =
            static_cast<int>(i) == chosen ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP);
        if (wanted != style)
            SetWindowLongPtrW(items_[i], GWL_STYLE, wanted);
    }
}

} // namespace torvane::win32
