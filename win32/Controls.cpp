#include "win32/Controls.h"

#include "win32/Dpi.h"
#include "win32/Images.h"
#include "win32/Wide.h"

#include <algorithm>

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
    return CreateWindowExW(extendedStyle, windowClass, caption.c_str(), WS_CHILD | style, 0, 0, 0,
                           0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

OwnedFont DesignFont(const FontSpec& spec, UINT dpi)
{
    return OwnedFont(CreateFontW(-Scaled(spec.height, dpi), 0, 0, 0,
                                 spec.bold ? FW_BOLD : FW_NORMAL, FALSE, spec.underline, FALSE,
                                 spec.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, spec.face));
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

void Placement::place(HWND control, const RECT& rect)
{
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (positions_)
        positions_ = DeferWindowPos(positions_, control, nullptr, rect.left, rect.top,
                                    rect.right - rect.left, rect.bottom - rect.top, flags);
    if (!positions_)
        SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, flags);
}

void RadioGroup::create(HWND parent, std::string_view caption,
                        std::span<const std::string_view> items, int firstId)
{
    box_ = CreateChild(parent, L"BUTTON", Wide(caption), WS_VISIBLE | WS_GROUP | BS_GROUPBOX, 0,
                       firstId);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first button starts the group of buttons that check one another out; the next
        // control with WS_GROUP ends it.
        const DWORD style = WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
        items_.push_back(CreateChild(parent, L"BUTTON", Wide(items[i]), style, 0,
                                     firstId + 1 + static_cast<int>(i)));
    }
    choiceChanged();
}

int RadioGroup::itemIndex() const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (SendMessageW(items_[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
            return static_cast<int>(i);
    }
    return -1;
}

void RadioGroup::setItemIndex(int index)
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        SendMessageW(items_[i], BM_SETCHECK,
                     static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
    choiceChanged();
}

void RadioGroup::place(Placement& placement, const DesignRect& box, UINT dpi) const
{
    placement.place(box_, ScaledRect(box, dpi));
    if (items_.empty())
        return;
    const int slot = (box.height - kCaptionBand - kBottomMargin) / static_cast<int>(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const DesignRect button{box.left + kButtonIndent,
                                box.top + kCaptionBand + static_cast<int>(i) * slot +
                                    (slot - kButtonHeight) / 2,
                                box.width - 2 * kButtonIndent, kButtonHeight};
        placement.place(items_[i], ScaledRect(button, dpi));
    }
}

void RadioGroup::setFont(HFONT font) const
{
    SetFont(box_, font);
    for (const HWND item : items_)
        SetFont(item, font);
}

bool RadioGroup::owns(HWND control) const
{
    return std::find(items_.begin(), items_.end(), control) != items_.end();
}

void RadioGroup::choiceChanged() const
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
