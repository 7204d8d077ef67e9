#include "win32/Unit2.h"

#include "win32/Controls.h"
#include "win32/Dpi.h"
#include "win32/Images.h"
#include "win32/Wide.h"
#include "window/HelpLayout.h"
#include "window/MainCommands.h"

#include <algorithm>
#include <commctrl.h>
#include <string>
#include <vector>

namespace torvane::win32 {
namespace {

constexpr COLORREF kTeal = ColourRef(kHelpBackgroundColour);
constexpr COLORREF kYellow = ColourRef(kHelpTextColour);
constexpr COLORREF kAqua = ColourRef(kHelpNameColour);
constexpr COLORREF kLime = ColourRef(kHelpLinkColour);

// The header panel's text starts this far inside its border, as in a memo.
constexpr int kPanelMargin = 2;
// The widest a link's two-line hint grows before it wraps.
constexpr int kHintWidth = 400;

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

int TextWidth(HDC context, const std::wstring& text)
{
    SIZE size{};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

} // namespace

TForm2::TForm2(TargetOpener& opener, const Win32BusyIndicator& busy, ProgramWindows& windows)
    : commands_(opener), busy_(busy), windows_(windows)
{}

TForm2::~TForm2()
{
    if (Window())
        DestroyWindow(Window());
}

void TForm2::Create()
{
    teal_.reset(CreateSolidBrush(kTeal));
    // Owned by the main window, which is made first: a top-level window with an owner and without
    // WS_EX_APPWINDOW has no taskbar button or Alt+Tab entry of its own, stays above the main
    // window and hides while the main window is minimised. It is not modal: the main window
    // stays enabled beside it.
    CreateProgramWindow(Wide(kHelpCaption).c_str(), kWindowStyle, 0, windows_.main);
    if (!Window())
        throw std::runtime_error("The help window cannot be created");
    windows_.help = Window();
    createControls();
    applyScale();
    FormCreate();
}

void TForm2::createControls()
{
    const HWND window = Window();
    // Created in the designed order. In Win32 a later child lies below the earlier ones, so the
    // order is turned round afterwards: the name and the links over the header panel, the panel
    // over the help text.
    std::wstring text;
    const auto lines = HelpTextLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += L"\r\n";
        text += Wide(lines[i]);
    }
    Memo1 = CreateChild(window, L"EDIT", text,
                        WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | WS_VSCROLL | ES_MULTILINE |
                            ES_READONLY | ES_AUTOVSCROLL,
                        0, 1);
    // The header is a picture, not text to work with: drawn here, never focused, no caret.
    Memo2 = CreateChild(window, L"STATIC", Wide(HeaderDateLine()),
                        WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | SS_OWNERDRAW | SS_NOTIFY, 0, 2);
    SText_PName = CreateChild(window, L"STATIC", Wide(kApplicationTitle),
                              WS_VISIBLE | WS_CLIPSIBLINGS | SS_LEFT | SS_NOPREFIX, 0, 3);
    SText_Post =
        CreateChild(window, L"STATIC", Wide(AuthorName()),
                    WS_VISIBLE | WS_CLIPSIBLINGS | SS_CENTER | SS_NOPREFIX | SS_NOTIFY, 0, 4);
    SText_Site =
        CreateChild(window, L"STATIC", L"",
                    WS_VISIBLE | WS_CLIPSIBLINGS | SS_CENTER | SS_NOPREFIX | SS_NOTIFY, 0, 5);
    SetWindowPos(Memo2, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(Memo1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    tips_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                GetModuleHandleW(nullptr), nullptr));
}

void TForm2::FormCreate()
{
    SetControlText(SText_Site, AuthorSite());
    siteHint_ = Wide(SiteHint());
    mailHint_ = Wide(MailHint());
    // Each hint shows on two lines: the tooltip breaks at CR LF once it has a width to wrap at.
    SendMessageW(tips_.get(), TTM_SETMAXTIPWIDTH, 0, Scaled(kHintWidth, Dpi()));
    for (const auto& [link, hint] :
         {std::pair{SText_Site, &siteHint_}, std::pair{SText_Post, &mailHint_}}) {
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = Window();
        tool.uId = reinterpret_cast<UINT_PTR>(link);
        tool.lpszText = hint->data();
        SendMessageW(tips_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TForm2::applyScale()
{
    SetWindowIcons(Window(), Dpi(), smallIcon_, bigIcon_);
    // Texts whole at 96 dots per inch stay whole at this scale: the help text keeps its designed
    // lines (a line's spaces at its end may pass the edge, as at 96), the links and the name fit
    // their places.
    std::vector<std::wstring> lines;
    for (const std::string_view line : HelpTextLines()) {
        std::wstring text = Wide(line);
        text.erase(text.find_last_not_of(L' ') + 1);
        lines.push_back(std::move(text));
    }
    const std::wstring links[] = {Wide(AuthorSite()), Wide(AuthorName())};
    const std::wstring title[] = {Wide(kApplicationTitle)};
    textFont_ = FittedDesignFont(kHelpTextFont, Dpi(), lines);
    linkFont_ = FittedDesignFont(kHelpLinkFont, Dpi(), links);
    nameFont_ = FittedDesignFont(kHelpNameFont, Dpi(), title);
    SetFont(Memo1, textFont_.get());
    SetFont(Memo2, textFont_.get());
    SetFont(SText_PName, nameFont_.get());
    SetFont(SText_Post, linkFont_.get());
    SetFont(SText_Site, linkFont_.get());

    RECT frame = frameAround();
    const int width = Scaled(kHelpClientWidth, Dpi()) + frame.right - frame.left;
    const int height = Scaled(kHelpClientHeight, Dpi()) + frame.bottom - frame.top;
    SetWindowPos(Window(), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The program's name sizes itself to its caption.
    RECT name = ScaledRect(kProgramNamePlace, Dpi());
    if (HDC context = GetDC(SText_PName)) {
        const HGDIOBJ old = SelectObject(context, nameFont_.get());
        SIZE size{};
        const std::wstring caption = Wide(kApplicationTitle);
        GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &size);
        SelectObject(context, old);
        ReleaseDC(SText_PName, context);
        name.right = name.left + size.cx;
        name.bottom = name.top + size.cy;
    }
    DeferredMoves moves(5);
    moves.place(Memo1, ScaledRect(kHelpTextPlace, Dpi()));
    moves.place(Memo2, ScaledRect(kHelpHeaderPlace, Dpi()));
    moves.place(SText_PName, name);
    moves.place(SText_Post, ScaledRect(kMailLinkPlace, Dpi()));
    moves.place(SText_Site, ScaledRect(kSiteLinkPlace, Dpi()));
}

RECT TForm2::frameAround() const
{
    return FrameAround(kWindowStyle, 0, Dpi());
}

void TForm2::showHelp()
{
    if (!Window())
        return;
    // The desktop is the area all monitors span.
    RECT window{};
    GetWindowRect(Window(), &window);
    if (const std::optional<ScreenRect> place = commands_.FormShow(
            window.right - window.left, window.bottom - window.top,
            {0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)}))
        SetWindowPos(Window(), nullptr, static_cast<int>(place->left), static_cast<int>(place->top),
                     0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsIconic(Window())) {
        ShowWindow(Window(), SW_SHOWMINNOACTIVE);
        return;
    }
    ShowWindow(Window(), SW_SHOW);
    SetForegroundWindow(Window());
    BringWindowToTop(Window());
}

void TForm2::FormKeyDown(const MSG& message)
{
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) &&
        HelpCommands::FormKeyDownCloses(message.wParam == VK_ESCAPE))
        SendMessageW(Window(), WM_CLOSE, 0, 0);
}

void TForm2::Memo2Enter()
{
    SetFocus(Memo1);
}

void TForm2::drawHeader(const DRAWITEMSTRUCT& item) const
{
    const HDC context = item.hDC;
    FillRect(context, &item.rcItem, teal_.get());
    const HGDIOBJ old = SelectObject(context, textFont_.get());
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, kYellow);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    // Three empty lines, then the date line.
    const int margin = Scaled(kPanelMargin, Dpi());
    const int top = item.rcItem.top + margin / 2 + 3 * metrics.tmHeight;
    const int left = item.rcItem.left + margin;
    const int right = item.rcItem.right - margin;
    const std::wstring line = Wide(HeaderDateLine());
    if (TextWidth(context, line) <= right - left) {
        TextOutW(context, left, top, line.c_str(), static_cast<int>(line.size()));
    } else {
        // The line's spaces were counted for a narrower font; in this one the gap between the
        // town and the month is drawn narrower, so that the month still ends the line inside the
        // panel. The characters stay as they are.
        const std::wstring lead = Wide(DateLineLead());
        const std::wstring month = Wide(DateLineMonth());
        TextOutW(context, left, top, lead.c_str(), static_cast<int>(lead.size()));
        const int monthLeft =
            std::max(right - TextWidth(context, month), left + TextWidth(context, lead));
        TextOutW(context, monthLeft, top, month.c_str(), static_cast<int>(month.size()));
    }
    SelectObject(context, old);
}

bool TForm2::showsBusyCursor() const
{
    return busy_.busy();
}

bool TForm2::showsHandOver(HWND under) const
{
    return under == SText_Post || under == SText_Site;
}

LRESULT TForm2::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result = 0; HandleSharedMessage(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_CTLCOLORSTATIC: {
        // The read-only text and the static texts: yellow, aqua or lime on teal.
        const auto control = reinterpret_cast<HWND>(lParam);
        const auto context = reinterpret_cast<HDC>(wParam);
        COLORREF colour = kYellow;
        if (control == SText_PName)
            colour = kAqua;
        else if (control == SText_Post || control == SText_Site)
            colour = kLime;
        SetTextColor(context, colour);
        SetBkColor(context, kTeal);
        return reinterpret_cast<LRESULT>(teal_.get());
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->hwndItem == Memo2) {
            drawHeader(*item);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND: {
        const auto from = reinterpret_cast<HWND>(lParam);
        if (HIWORD(wParam) != STN_CLICKED || !from)
            return 0;
        // The opener reports nothing, and nothing else here can fail; a failure to build the
        // target (no memory) ends the click without more.
        try {
            if (from == SText_Site)
                commands_.SText_SiteClick();
            else if (from == SText_Post)
                commands_.SText_PostClick();
            else if (from == Memo2)
                Memo2Enter();
        } catch (...) {
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(Memo1);
        return 0;
    case WM_SETFOCUS:
        SetFocus(Memo1);
        return 0;
    case WM_CLOSE:
        // Not the main window: closing only hides it.
        ShowWindow(Window(), SW_HIDE);
        return 0;
    case WM_DESTROY:
        windows_.help = nullptr;
        return 0;
    default:
        break;
    }
    return DefaultHandling(message, wParam, lParam);
}

} // namespace torvane::win32
