#include "win32/Unit1.h"

#include "win32/Accessibility.h"
#include "win32/Dpi.h"
#include "win32/Images.h"
#include "win32/Wide.h"
#include "window/SettingsLocation.h"

#include <algorithm>
#include <climits>
#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>

namespace torvane::win32 {
namespace {

// The handler each command of kCommands runs, found by the command's button name.
struct CommandHandler
{
    std::string_view button;
    void (MainCommands::*click)();
};
constexpr CommandHandler kHandlers[] = {
    {"TBut_New", &MainCommands::TBut_NewClick},     {"TBut_Open", &MainCommands::TBut_OpenClick},
    {"TBut_Save", &MainCommands::TBut_SaveClick},   {"TBut_Copy", &MainCommands::TBut_CopyClick},
    {"TBut_Paste", &MainCommands::TBut_PasteClick}, {"TBut_Num", &MainCommands::TBut_NumClick},
    {"TBut_Help", &MainCommands::TBut_HelpClick},   {"TBut_Close", &MainCommands::TBut_CloseClick},
};

void (MainCommands::*HandlerOf(const CommandEntry& command))()
{
    for (const CommandHandler& handler : kHandlers) {
        if (handler.button == command.button)
            return handler.click;
    }
    return nullptr;
}

constexpr std::size_t kCommandCount = std::size(kCommands);

// Control identifiers; the labels and boxes that send nothing have none.
constexpr int kNoId = -1;
constexpr int kEditorId = 400;
constexpr int kPrefixId = 401;
constexpr int kSuffixId = 402;
constexpr int kAlignmentId = 410; // the box; its buttons follow
constexpr int kEmptyLinesId = 420;

constexpr COLORREF kLightGrey = RGB(224, 224, 224);
constexpr FontSpec kWindowFont{L"MS Sans Serif", 11, VARIABLE_PITCH | FF_SWISS};
constexpr FontSpec kEditorFont{L"Courier New", 13, FIXED_PITCH | FF_MODERN, RUSSIAN_CHARSET};
constexpr int kToolImageEdge = 16;
// A toolbar button's padding around its picture, which makes it 22 pixels high.
constexpr int kToolPaddingX = 7;
constexpr int kToolPaddingY = 6;

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kWindowExtendedStyle = WS_EX_ACCEPTFILES;
// The designed frame's left border and its top (border and caption).
constexpr int kDesignBorder = kDesignFrameWidth / 2;
constexpr int kDesignTop = kDesignFrameHeight - kDesignBorder;

int ToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN / 2, INT_MAX / 2));
}

// Counts a command as running for as long as it lives.
class Running
{
public:
    explicit Running(int& level) : level_(level) { ++level_; }
    ~Running() { --level_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    int& level_;
};

} // namespace

TForm1::TForm1(const MainWindowServices& services, HelpWindowFront& help, std::string settingsFile)
    : services_(services), help_(help), settingsFile_(std::move(settingsFile)), editor_(*this)
{
    // The rich-edit class lives in Msftedit.dll, loaded once for the process.
    static const HMODULE richEdit = LoadLibraryW(L"Msftedit.dll");
    (void)richEdit;
    for (std::size_t i = 0; i < kCommandCount; ++i)
        hints_[i] = Wide(kCommands[i].hint);
    lightGrey_.reset(CreateSolidBrush(kLightGrey));

    // The class, and its icons, live as long as the process.
    static const bool registered = [] {
        RegisterWindowClass(ApplicationIcon(GetSystemMetrics(SM_CXICON)).release(),
                            ApplicationIcon(GetSystemMetrics(SM_CXSMICON)).release(),
                            reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        return true;
    }();
    (void)registered;
    CreateTopLevel(Wide(kApplicationTitle).c_str(), kWindowStyle, kWindowExtendedStyle, nullptr);
    if (!Window())
        throw std::runtime_error("The main window cannot be created");
    services_.windows.main = Window();
    dpi_ = WindowDpi(Window());
    createControls();
    createToolBar();
    createAccelerators();
    applyScale();
    nameControlsForScreenReaders();

    commands_ = std::make_unique<MainCommands>(
        FrontEnd{editor_, *this, *this, services_.dialogs, services_.clipboard, services_.errors,
                 services_.busy, services_.screens, *this, help_},
        settingsFile_);
    commands_->run([this] { commands_->FormCreate(); });
}

TForm1::~TForm1()
{
    // Destroyed while the members its messages reach still live.
    if (Window())
        DestroyWindow(Window());
}

void TForm1::createControls()
{
    const HWND window = Window();
    // Created in the designed tab order, which in Win32 is also the controls' order from top to
    // bottom: the editor, the prefix and suffix fields, the alignment group, the empty-lines group.
    // A label comes right before the field it names, which is how screen readers find its name.
    if (!editor_.create())
        throw std::runtime_error("The editor cannot be created");
    REdit = editor_.control();

    GBox_Simv =
        CreateChild(window, L"BUTTON", L" Символы ", WS_VISIBLE | WS_GROUP | BS_GROUPBOX, 0, kNoId);
    Lab_Befor =
        CreateChild(window, L"STATIC", L"До номера", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, kNoId);
    Edit_Befor = CreateChild(window, L"EDIT", L"", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                             WS_EX_CLIENTEDGE, kPrefixId);
    Lab_After =
        CreateChild(window, L"STATIC", L"После ном.", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, kNoId);
    Edit_After = CreateChild(window, L"EDIT", L". ", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                             WS_EX_CLIENTEDGE, kSuffixId);
    for (const HWND field : {Edit_Befor, Edit_After})
        SendMessageW(field, EM_SETLIMITTEXT, 0, 0); // as long a text as the control can hold

    RGr_Align.create(window, kAlignmentCaption, kAlignmentItems, kAlignmentId);
    RGr_Align.setItemIndex(1);
    RGr_Empty.create(window, kEmptyLinesCaption, kEmptyLineItems, kEmptyLinesId);
    RGr_Empty.setItemIndex(0);

    GroupBox1 = CreateChild(window, L"BUTTON", L"", WS_VISIBLE | WS_GROUP | BS_GROUPBOX, 0, kNoId);
    Lab_Count = CreateChild(window, L"STATIC", L"Всего строк: 5000, из них пронумеровано: 4500",
                            WS_VISIBLE | SS_CENTER | SS_NOPREFIX | SS_NOTIFY, 0, kNoId);

    statusTip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                     GetModuleHandleW(nullptr), nullptr));
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(Lab_Count);
    wchar_t statistics[] = L"Статистика";
    tool.lpszText = statistics;
    SendMessageW(statusTip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

HWND TForm1::makeEditorControl()
{
    const HWND control =
        CreateChild(Window(), MSFTEDIT_CLASS, L"",
                    WS_TABSTOP | WS_GROUP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                        ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOOLEDRAGDROP,
                    WS_EX_CLIENTEDGE, kEditorId);
    if (!control)
        return nullptr;
    SendMessageW(control, EM_SETBKGNDCOLOR, 0, kLightGrey);
    if (editorFont_)
        SetFont(control, editorFont_.get());
    SetWindowSubclass(control, &TForm1::EditorProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    NameForScreenReaders(control, CHILDID_SELF, kEditorAccessibleName);
    return control;
}

void TForm1::editorControlReplaced(HWND fresh)
{
    if (lastFocus_ == REdit)
        lastFocus_ = fresh;
    REdit = fresh;
}

void TForm1::editorTextChanged()
{
    if (commands_)
        commands_->run([this] { commands_->REditChange(); });
}

void TForm1::createToolBar()
{
    // Picture buttons only: the toolbar takes no focus and shows each command's hint as its
    // tooltip.
    ToolBar1 = CreateChild(Window(), TOOLBARCLASSNAMEW, L"",
                           WS_VISIBLE | WS_GROUP | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE |
                               CCS_NOPARENTALIGN | CCS_NODIVIDER,
                           WS_EX_STATICEDGE, kNoId);
    SendMessageW(ToolBar1, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    std::vector<TBBUTTON> buttons;
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        if (i > 0) {
            TBBUTTON divider{};
            divider.iBitmap = kToolDividerWidth;
            divider.fsStyle = BTNS_SEP;
            buttons.push_back(divider);
        }
        TBBUTTON button{};
        button.iBitmap = static_cast<int>(i);
        button.idCommand = kFirstCommandId + static_cast<int>(i);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = BTNS_BUTTON;
        buttons.push_back(button);
    }
    SendMessageW(ToolBar1, TB_ADDBUTTONSW, buttons.size(),
                 reinterpret_cast<LPARAM>(buttons.data()));
}

void TForm1::createAccelerators()
{
    // Bare function keys: an entry without FSHIFT, FCONTROL or FALT matches only while none of
    // them is held, and Alt+F4 stays the system's close.
    std::vector<ACCEL> keys;
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        if (kCommands[i].functionKey == 0)
            continue;
        keys.push_back(ACCEL{FVIRTKEY, static_cast<WORD>(VK_F1 + kCommands[i].functionKey - 1),
                             static_cast<WORD>(kFirstCommandId + i)});
    }
    MainMenu1.reset(CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size())));
}

void TForm1::nameControlsForScreenReaders()
{
    // The standard controls are named by their captions, the fields by the labels right before
    // them. The picture buttons have no caption to give, nor has the editor, which is named as
    // it is made.
    for (std::size_t i = 0; i < kCommandCount; ++i)
        NameForScreenReaders(ToolBar1, static_cast<long>(2 * i + 1), AccessibleName(kCommands[i]),
                             AccessibleDescription(kCommands[i]));
}

void TForm1::applyScale()
{
    SetWindowIcons(Window(), dpi_, smallIcon_, bigIcon_);
    windowFont_ = DesignFont(kWindowFont, dpi_);
    editorFont_ = DesignFont(kEditorFont, dpi_);
    for (const HWND control : {GBox_Simv, Lab_Befor, Lab_After, GroupBox1, Lab_Count})
        SetFont(control, windowFont_.get());
    RGr_Align.setFont(windowFont_.get());
    RGr_Empty.setFont(windowFont_.get());
    for (const HWND control : {REdit, Edit_Befor, Edit_After})
        SetFont(control, editorFont_.get());

    const int edge = Scaled(kToolImageEdge, dpi_);
    std::string_view names[kCommandCount];
    for (std::size_t i = 0; i < kCommandCount; ++i)
        names[i] = kCommands[i].image;
    OwnedImageList images = ToolbarImages(names, kCommandCount, edge);
    SendMessageW(ToolBar1, TB_SETBITMAPSIZE, 0, MAKELPARAM(edge, edge));
    SendMessageW(ToolBar1, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.get()));
    images_ = std::move(images);
    SendMessageW(ToolBar1, TB_SETPADDING, 0,
                 MAKELPARAM(Scaled(kToolPaddingX, dpi_), Scaled(kToolPaddingY, dpi_)));
    const int count = static_cast<int>(SendMessageW(ToolBar1, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_BYINDEX | TBIF_SIZE;
        info.cx =
            static_cast<WORD>(Scaled(i % 2 == 0 ? kToolButtonWidth : kToolDividerWidth, dpi_));
        SendMessageW(ToolBar1, TB_SETBUTTONINFOW, i, reinterpret_cast<LPARAM>(&info));
    }
    SendMessageW(ToolBar1, TB_AUTOSIZE, 0, 0);
    placeControls();
}

void TForm1::placeControls()
{
    RECT client{};
    GetClientRect(Window(), &client);
    const AnchoredPlaces places =
        PlaceAnchoredControls(Unscaled(client.right, dpi_), Unscaled(client.bottom, dpi_));
    Placement placement(20);
    placement.place(ToolBar1, ScaledRect(kToolBarPlace, dpi_));
    placement.place(REdit, ScaledRect(places.editor, dpi_));
    placement.place(GBox_Simv, ScaledRect(places.characters, dpi_));
    placement.place(Lab_Befor, ScaledRect(Inside(places.characters, kPrefixLabelPlace), dpi_));
    placement.place(Edit_Befor, ScaledRect(Inside(places.characters, kPrefixFieldPlace), dpi_));
    placement.place(Lab_After, ScaledRect(Inside(places.characters, kSuffixLabelPlace), dpi_));
    placement.place(Edit_After, ScaledRect(Inside(places.characters, kSuffixFieldPlace), dpi_));
    RGr_Align.place(placement, places.alignment, dpi_);
    RGr_Empty.place(placement, places.emptyLines, dpi_);
    placement.place(GroupBox1, ScaledRect(places.status, dpi_));
    placement.place(Lab_Count, ScaledRect(Inside(places.status, kStatusLabelPlace), dpi_));
}

void TForm1::Show(int showCommand)
{
    commands_->run([this] { commands_->FormFirstShow(); });
    ShowWindow(Window(), showCommand);
    UpdateWindow(Window());
    if (!IsIconic(Window()))
        SetFocus(REdit);
}

RECT TForm1::frameAround() const
{
    return FrameAround(static_cast<DWORD>(GetWindowLongPtrW(Window(), GWL_STYLE)),
                       static_cast<DWORD>(GetWindowLongPtrW(Window(), GWL_EXSTYLE)), dpi_);
}

int TForm1::emptyLineItem() const
{
    return RGr_Empty.itemIndex();
}

void TForm1::setEmptyLineItem(int index)
{
    RGr_Empty.setItemIndex(index);
}

int TForm1::alignmentItem() const
{
    return RGr_Align.itemIndex();
}

void TForm1::setAlignmentItem(int index)
{
    RGr_Align.setItemIndex(index);
}

std::string TForm1::prefix() const
{
    return ControlText(Edit_Befor);
}

void TForm1::setPrefix(std::string_view text)
{
    SetControlText(Edit_Befor, text);
}

std::string TForm1::suffix() const
{
    return ControlText(Edit_After);
}

void TForm1::setSuffix(std::string_view text)
{
    SetControlText(Edit_After, text);
}

void TForm1::setText(std::string_view text)
{
    SetControlText(Lab_Count, text);
}

ScreenRect TForm1::bounds() const
{
    RECT client{};
    if (IsIconic(Window())) {
        // A minimised window's client area is not its own: its restored place is, which the
        // system keeps in work-area coordinates.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(Window(), &placement);
        RECT window = placement.rcNormalPosition;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST), &monitor))
            OffsetRect(&window, monitor.rcWork.left - monitor.rcMonitor.left,
                       monitor.rcWork.top - monitor.rcMonitor.top);
        const RECT frame = frameAround();
        client = {window.left - frame.left, window.top - frame.top, window.right - frame.right,
                  window.bottom - frame.bottom};
    } else {
        GetClientRect(Window(), &client);
        MapWindowPoints(Window(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    }
    const std::int64_t left = StoredFromScreen(client.left);
    const std::int64_t top = StoredFromScreen(client.top);
    return {left - kDesignBorder, top - kDesignTop,
            StoredFromScreen(client.right) - left + kDesignFrameWidth,
            StoredFromScreen(client.bottom) - top + kDesignFrameHeight};
}

void TForm1::resize(std::int64_t width, std::int64_t height)
{
    const RECT frame = frameAround();
    const std::int64_t clientWidth = ScreenFromStored(width - kDesignFrameWidth);
    const std::int64_t clientHeight = ScreenFromStored(height - kDesignFrameHeight);
    SetWindowPos(Window(), nullptr, 0, 0, ToInt(clientWidth + frame.right - frame.left),
                 ToInt(clientHeight + frame.bottom - frame.top),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::moveTo(std::int64_t left, std::int64_t top)
{
    const RECT frame = frameAround();
    const std::int64_t clientLeft = ScreenFromStored(left + kDesignBorder);
    const std::int64_t clientTop = ScreenFromStored(top + kDesignTop);
    SetWindowPos(Window(), nullptr, ToInt(clientLeft + frame.left), ToInt(clientTop + frame.top), 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::close()
{
    // Posted: the command that asks for it ends first, then the window closes.
    PostMessageW(Window(), WM_CLOSE, 0, 0);
}

void TForm1::runCommand(std::size_t index)
{
    if (running_ > 0 || index >= kCommandCount)
        return;
    const auto click = HandlerOf(kCommands[index]);
    if (!click)
        return;
    const Running running(running_);
    commands_->run([this, click] { ((*commands_).*click)(); });
}

bool TForm1::editorKeyDown(WPARAM key)
{
    EditorKey which = EditorKey::Other;
    if (key == 'C')
        which = EditorKey::C;
    else if (key == 'V')
        which = EditorKey::V;
    else if (key == VK_INSERT)
        which = EditorKey::Insert;
    if (which == EditorKey::Other)
        return false;
    if (running_ > 0)
        return true;
    const KeyModifiers modifiers{GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                                 GetKeyState(VK_MENU) < 0};
    const Running running(running_);
    bool handled = false;
    // A failed handler swallows the key too.
    const bool ran = commands_->run([&] { handled = commands_->REditKeyDown(which, modifiers); });
    return !ran || handled;
}

LRESULT CALLBACK TForm1::EditorProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self)
{
    auto* form = reinterpret_cast<TForm1*>(self);
    switch (message) {
    case WM_GETDLGCODE: {
        // The editor keeps Tab (it inserts a tab), Enter and Esc; Ctrl+Tab moves the focus on.
        // The control's own answer is not asked for: it would put the control in its dialog mode,
        // in which Esc closes the window.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const bool controlTab = key && key->message == WM_KEYDOWN && key->wParam == VK_TAB &&
                                GetKeyState(VK_CONTROL) < 0;
        LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        if (!controlTab)
            code |= DLGC_WANTALLKEYS | DLGC_WANTTAB;
        return code;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (form->editorKeyDown(wParam))
            return 0;
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(control, &TForm1::EditorProcedure, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

void TForm1::onDropFiles(HDROP drop)
{
    std::vector<DroppedItem> items;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
        const std::string path = Narrow(name);
        // Everything a drop of files carries is a name in the file system.
        items.push_back(DroppedItem{true, ChosenFile{path, path}});
    }
    DragFinish(drop);
    if (running_ > 0)
        return;
    const Running running(running_);
    // DropFiles takes only what AcceptsDrop takes.
    commands_->run([this, &items] { commands_->DropFiles(items); });
}

void TForm1::onClose()
{
    if (running_ > 0)
        return;
    // The user's own settings folder is made when the settings are first written, not before.
    MakeSettingsFolder(settingsFile_);
    bool mayClose = false;
    commands_->run([this, &mayClose] { mayClose = commands_->CloseRequested(); });
    if (mayClose)
        DestroyWindow(Window());
}

bool TForm1::onSetCursor(HWND under)
{
    if (services_.busy.busy()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return true;
    }
    if (under == ToolBar1) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return true;
    }
    return false;
}

void TForm1::moveFocus(HWND next)
{
    if (!next)
        return;
    SetFocus(next);
    // A field entered from the keyboard has its text selected, as in a dialog.
    if (next == Edit_Befor || next == Edit_After)
        SendMessageW(next, EM_SETSEL, 0, -1);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        const auto from = reinterpret_cast<HWND>(lParam);
        if (from && from == REdit) {
            if (code == EN_CHANGE)
                editor_.notify();
            return 0;
        }
        if (from && code == BN_CLICKED && (RGr_Align.owns(from) || RGr_Empty.owns(from))) {
            (RGr_Align.owns(from) ? RGr_Align : RGr_Empty).choiceChanged();
            return 0;
        }
        // From the toolbar, or from the hidden menu's keys (no control, code 1).
        if (id >= kFirstCommandId && id < kFirstCommandId + static_cast<int>(kCommandCount) &&
            (from == ToolBar1 || (!from && code == 1)))
            runCommand(static_cast<std::size_t>(id - kFirstCommandId));
        return 0;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == TTN_GETDISPINFOW) {
            const auto index = static_cast<std::size_t>(header->idFrom - kFirstCommandId);
            if (header->idFrom >= static_cast<UINT_PTR>(kFirstCommandId) && index < kCommandCount)
                reinterpret_cast<NMTTDISPINFOW*>(lParam)->lpszText = hints_[index].data();
        }
        return 0;
    }
    case WM_CTLCOLOREDIT: {
        const auto control = reinterpret_cast<HWND>(lParam);
        if (control == Edit_Befor || control == Edit_After) {
            SetBkColor(reinterpret_cast<HDC>(wParam), kLightGrey);
            return reinterpret_cast<LRESULT>(lightGrey_.get());
        }
        break;
    }
    case WM_SIZE:
        placeControls();
        return 0;
    case WM_GETMINMAXINFO: {
        // The minimum width holds the designed layout at the window's scale.
        const RECT frame = frameAround();
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x =
            Scaled(kMinimumWidth - kDesignFrameWidth, dpi_) + frame.right - frame.left;
        return 0;
    }
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        applyScale();
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(Window(), nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SETCURSOR:
        if (onSetCursor(reinterpret_cast<HWND>(wParam)))
            return TRUE;
        break;
    case WM_NEXTDLGCTL:
        // The dialog manager moves the focus through this message (Tab, Shift+Tab).
        moveFocus(LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(Window(), GetFocus(), wParam != 0));
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(Window(), focus))
                lastFocus_ = focus;
        } else if (!HIWORD(wParam)) {
            SetFocus(lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : REdit);
        }
        return 0;
    case WM_SETFOCUS:
        SetFocus(lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : REdit);
        return 0;
    case WM_DROPFILES:
        onDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_CLOSE:
        onClose();
        return 0;
    case WM_DESTROY:
        services_.windows.main = nullptr;
        if (services_.endsProgram)
            PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefaultHandling(message, wParam, lParam);
}

} // namespace torvane::win32
