#include "win32/Unit1.h"

#include "win32/Accessibility.h"
#include "win32/Dpi.h"
#include "win32/Images.h"
#include "win32/Wide.h"

#include <algorithm>
#include <climits>
#include <commctrl.h>
#include <shellapi.h>

namespace torvane::win32 {
namespace {

constexpr std::size_t kCommandCount = std::size(kCommands);

// Control identifiers; the labels and boxes that send nothing have none.
constexpr int kNoId = -1;
constexpr int kEditorId = 400;
constexpr int kPrefixId = 401;
constexpr int kSuffixId = 402;
constexpr int kAlignmentId = 410; // the box; its buttons follow
constexpr int kEmptyLinesId = 420;

constexpr COLORREF kLightGrey = ColourRef(kFieldBackground);
// A toolbar button's padding around its picture, which makes it kToolButtonHeight high.
constexpr int kToolPaddingX = 7;
constexpr int kToolPaddingY = kToolButtonHeight - kToolImageEdge;

// The window never paints over its controls, so that a resize does not flicker and leaves no
// control half drawn.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExtendedStyle = WS_EX_ACCEPTFILES;
// The toolbar's items in order: each command's button, with a divider between two buttons. Every
// count of the items (making them, scaling them, naming them for screen readers) goes through
// these two.
constexpr int ToolBarItemOf(std::size_t command)
{
    return static_cast<int>(2 * command);
}
constexpr bool IsToolBarButton(int item)
{
    return item % 2 == 0;
}
// How many moves placeControls makes room for at once: its sixteen controls and a few to spare
// (the system grows the batch when a control is added and this is not).
constexpr int kPlacedControls = 20;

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
    : services_(services), help_(help), settingsFile_(std::move(settingsFile))
{
    for (std::size_t i = 0; i < kCommandCount; ++i)
        hints_[i] = Wide(kCommands[i].hint);
    lightGrey_.reset(CreateSolidBrush(kLightGrey));

    CreateProgramWindow(Wide(kApplicationTitle).c_str(), kWindowStyle, kWindowExtendedStyle,
                        nullptr);
    if (!Window())
        throw std::runtime_error("The main window cannot be created");
    services_.windows.main = Window();
    createControls();
    createToolBar();
    stackGroupBoxes();
    createAccelerators();
    applyScale();
    nameControlsForScreenReaders();

    commands_ = std::make_unique<MainCommands>(
        FrontEnd{editor_.editor(), *this, *this, services_.dialogs, services_.clipboard,
                 services_.errors,
                 services_.commandsBusy ? *services_.commandsBusy : services_.busy,
                 services_.screens, *this, help_},
        settingsFile_);
    editor_.editor().setGate(&commands_->gate());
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
    if (!editor_.create(window, kEditorId))
        throw std::runtime_error("The editor cannot be created");
    REdit = editor_.control();
    connectEditor();

    GBox_Simv = CreateGroupBox(window, Wide(kCharactersCaption), 0, kNoId);
    // The label starts the fields' group, which the box, stacked below, no longer does.
    Lab_Befor = CreateChild(window, L"STATIC", Wide(kPrefixLabel),
                            WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0, kNoId);
    Edit_Befor = CreateChild(window, L"EDIT", Wide(kDesignPrefix),
                             WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kPrefixId);
    Lab_After = CreateChild(window, L"STATIC", Wide(kSuffixLabel),
                            WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, kNoId);
    Edit_After = CreateChild(window, L"EDIT", Wide(kDesignSuffix),
                             WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kSuffixId);
    for (const HWND field : {Edit_Befor, Edit_After})
        SendMessageW(field, EM_SETLIMITTEXT, 0, 0); // as long a text as the control can hold

    RGr_Align.create(window, kAlignmentCaption, kAlignmentItems, kAlignmentId);
    RGr_Align.setItemIndex(kDesignAlignmentItem);
    RGr_Empty.create(window, kEmptyLinesCaption, kEmptyLineItems, kEmptyLinesId);
    RGr_Empty.setItemIndex(kDesignEmptyLineItem);

    GroupBox1 = CreateGroupBox(window, L"", 0, kNoId);
    // WS_GROUP ends the empty-lines group's buttons, so that the arrows never reach the label.
    Lab_Count = CreateChild(window, L"STATIC", Wide(kStatusDesignText),
                            WS_VISIBLE | WS_GROUP | SS_CENTER | SS_NOPREFIX | SS_NOTIFY, 0, kNoId);

    statusTip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                     GetModuleHandleW(nullptr), nullptr));
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(Lab_Count);
    tool.lpszText = statusHint_.data();
    SendMessageW(statusTip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::stackGroupBoxes()
{
    // Each group box lies below every other control, so that the labels, fields and buttons
    // shown inside it stay whole; among themselves, where their frames overlap, the boxes lie
    // in the designed order: the status box lowest, then the empty-lines, characters and
    // alignment boxes. None of them is a tab stop, so the tab order stays as made.
    for (const HWND box : {RGr_Align.box(), GBox_Simv, RGr_Empty.box(), GroupBox1})
        SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm1::connectEditor()
{
    editor_.onChange = [this] {
        if (commands_)
            commands_->run([this] { commands_->REditChange(); });
    };
    editor_.clipboardKey = [this](EditorKey key, KeyModifiers modifiers) {
        return editorKeyDown(key, modifiers);
    };
    editor_.menuEnabled = [this](EditorMenuCommand command) {
        return running_ == 0 && commands_->EditorMenuEnabled(command);
    };
    editor_.menuChosen = [this](EditorMenuCommand command) {
        if (running_ > 0)
            return;
        const Running running(running_);
        commands_->run([this, command] { commands_->EditorMenuChosen(command); });
    };
    editor_.textDropped = [this](std::string_view text) {
        if (running_ > 0)
            return;
        const Running running(running_);
        commands_->run([this, text] { commands_->DropText(text); });
    };
    editor_.filesDropped = [this](const std::vector<DroppedItem>& items) { dropFiles(items); };
    editor_.takesDrops = [this] { return running_ == 0; };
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
        while (static_cast<int>(buttons.size()) < ToolBarItemOf(i)) {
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
    // it is made. A screen reader counts the toolbar's items from 1.
    for (std::size_t i = 0; i < kCommandCount; ++i)
        NameForScreenReaders(ToolBar1, static_cast<long>(ToolBarItemOf(i) + 1),
                             AccessibleName(kCommands[i]), AccessibleDescription(kCommands[i]));
}

void TForm1::applyScale()
{
    SetWindowIcons(Window(), Dpi(), smallIcon_, bigIcon_);
    // The captions in the window's font, whole at 96 dots per inch, stay whole at this scale.
    std::vector<std::wstring> captions{Wide(kStatusDesignText)};
    for (const HWND control : {GBox_Simv, Lab_Befor, Lab_After, RGr_Align.box(), RGr_Empty.box()})
        captions.push_back(Wide(ControlText(control)));
    for (const Win32RadioGroup* group : {&RGr_Align, &RGr_Empty}) {
        for (const HWND item : group->items())
            captions.push_back(Wide(ControlText(item)));
    }
    windowFont_ = FittedDesignFont(kWindowFont, Dpi(), captions);
    editorFont_ = DesignFont(kEditorFont, Dpi());
    for (const HWND control : {GBox_Simv, Lab_Befor, Lab_After, GroupBox1, Lab_Count})
        SetFont(control, windowFont_.get());
    RGr_Align.setFont(windowFont_.get());
    RGr_Empty.setFont(windowFont_.get());
    // The editor takes its font through its styles (ScintillaEditor), not WM_SETFONT.
    for (const HWND control : {Edit_Befor, Edit_After})
        SetFont(control, editorFont_.get());

    const int edge = Scaled(kToolImageEdge, Dpi());
    std::string_view names[kCommandCount];
    for (std::size_t i = 0; i < kCommandCount; ++i)
        names[i] = kCommands[i].image;
    OwnedImageList images = ToolbarImages(names, kCommandCount, edge);
    SendMessageW(ToolBar1, TB_SETBITMAPSIZE, 0, MAKELPARAM(edge, edge));
    SendMessageW(ToolBar1, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.get()));
    images_ = std::move(images);
    SendMessageW(ToolBar1, TB_SETPADDING, 0,
                 MAKELPARAM(Scaled(kToolPaddingX, Dpi()), Scaled(kToolPaddingY, Dpi())));
    const int count = static_cast<int>(SendMessageW(ToolBar1, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_BYINDEX | TBIF_SIZE;
        info.cx = static_cast<WORD>(
            Scaled(IsToolBarButton(i) ? kToolButtonWidth : kToolDividerWidth, Dpi()));
        SendMessageW(ToolBar1, TB_SETBUTTONINFOW, i, reinterpret_cast<LPARAM>(&info));
    }
    SendMessageW(ToolBar1, TB_AUTOSIZE, 0, 0);
    editor_.systemChanged();
    placeControls();
}

void TForm1::placeControls()
{
    RECT client{};
    GetClientRect(Window(), &client);
    const AnchoredPlaces places =
        PlaceAnchoredControls(Unscaled(client.right, Dpi()), Unscaled(client.bottom, Dpi()));
    DeferredMoves moves(kPlacedControls);
    moves.place(ToolBar1, ScaledRect(kToolBarPlace, Dpi()));
    moves.place(REdit, ScaledRect(places.editor, Dpi()));
    moves.place(GBox_Simv, ScaledRect(places.characters, Dpi()));
    moves.place(Lab_Befor, ScaledRect(Inside(places.characters, kPrefixLabelPlace), Dpi()));
    moves.place(Edit_Befor, ScaledRect(Inside(places.characters, kPrefixFieldPlace), Dpi()));
    moves.place(Lab_After, ScaledRect(Inside(places.characters, kSuffixLabelPlace), Dpi()));
    moves.place(Edit_After, ScaledRect(Inside(places.characters, kSuffixFieldPlace), Dpi()));
    RGr_Align.place(moves, places.alignment, Dpi());
    RGr_Empty.place(moves, places.emptyLines, Dpi());
    moves.place(GroupBox1, ScaledRect(places.status, Dpi()));
    moves.place(Lab_Count, ScaledRect(Inside(places.status, kStatusLabelPlace), Dpi()));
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
                       static_cast<DWORD>(GetWindowLongPtrW(Window(), GWL_EXSTYLE)), Dpi());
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
    // The status line is set on every change of the editor; the same text again would only
    // repaint the label on each key.
    if (ControlText(Lab_Count) != text)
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
    const auto click = kCommands[index].handler;
    if (!click)
        return;
    const Running running(running_);
    commands_->run([this, click] { ((*commands_).*click)(); });
}

bool TForm1::editorKeyDown(EditorKey key, KeyModifiers modifiers)
{
    if (running_ > 0)
        return true;
    const Running running(running_);
    bool handled = false;
    // A failed handler swallows the key too.
    const bool ran = commands_->run([&] { handled = commands_->REditKeyDown(key, modifiers); });
    return !ran || handled;
}

void TForm1::onDropFiles(HDROP drop)
{
    const std::vector<DroppedItem> items = DroppedFiles(drop);
    DragFinish(drop);
    dropFiles(items);
}

void TForm1::dropFiles(const std::vector<DroppedItem>& items)
{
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
    bool mayClose = false;
    commands_->run([this, &mayClose] { mayClose = commands_->CloseRequested(); });
    if (mayClose)
        DestroyWindow(Window());
}

bool TForm1::showsBusyCursor() const
{
    return services_.busy.busy();
}

bool TForm1::showsHandOver(HWND under) const
{
    return under == ToolBar1;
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

void TForm1::onCommand(int id, int code, HWND from)
{
    // The editor's own commands to its parent (SCEN_CHANGE and the like) say nothing the change
    // event does not.
    if (from && from == REdit)
        return;
    if (from && code == BN_CLICKED && (RGr_Align.owns(from) || RGr_Empty.owns(from))) {
        (RGr_Align.owns(from) ? RGr_Align : RGr_Empty).choiceChanged();
        return;
    }
    // From the toolbar, or from the hidden menu's keys (no control, code 1).
    if (id >= kFirstCommandId && id < kFirstCommandId + static_cast<int>(kCommandCount) &&
        (from == ToolBar1 || (!from && code == 1)))
        runCommand(static_cast<std::size_t>(id - kFirstCommandId));
}

void TForm1::onNotify(NMHDR& header)
{
    if (header.hwndFrom && header.hwndFrom == REdit) {
        editor_.notified(header);
        return;
    }
    if (header.code == TTN_GETDISPINFOW) {
        const auto index = static_cast<std::size_t>(header.idFrom - kFirstCommandId);
        if (header.idFrom >= static_cast<UINT_PTR>(kFirstCommandId) && index < kCommandCount)
            reinterpret_cast<NMTTDISPINFOW&>(header).lpszText = hints_[index].data();
    }
}

HBRUSH TForm1::fieldBackground(HWND control, HDC context) const
{
    if (control != Edit_Befor && control != Edit_After)
        return nullptr;
    SetBkColor(context, kLightGrey);
    return lightGrey_.get();
}

void TForm1::limitTracking(MINMAXINFO& limits) const
{
    // The minimum width holds the designed layout at the window's scale.
    const RECT frame = frameAround();
    limits.ptMinTrackSize.x =
        Scaled(kMinimumWidth - kDesignFrameWidth, Dpi()) + frame.right - frame.left;
}

void TForm1::onActivate(WORD state, bool minimised)
{
    if (state == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(Window(), focus))
            lastFocus_ = focus;
    } else if (!minimised) {
        restoreFocus();
    }
}

void TForm1::restoreFocus()
{
    SetFocus(lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : REdit);
}

void TForm1::onDestroy()
{
    services_.windows.main = nullptr;
    if (services_.endsProgram)
        PostQuitMessage(0);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result = 0; HandleSharedMessage(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_NOTIFY:
        onNotify(*reinterpret_cast<NMHDR*>(lParam));
        return 0;
    case WM_CTLCOLOREDIT:
        if (const HBRUSH background =
                fieldBackground(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
            return reinterpret_cast<LRESULT>(background);
        break;
    case WM_SIZE:
        placeControls();
        return 0;
    case WM_SYSCOLORCHANGE:
        // Only top-level windows hear of it: the editor follows the system's colours too.
        SendMessageW(REdit, WM_SYSCOLORCHANGE, wParam, lParam);
        editor_.systemChanged();
        return 0;
    case WM_GETMINMAXINFO:
        limitTracking(*reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_NEXTDLGCTL:
        // The dialog manager moves the focus through this message (Tab, Shift+Tab).
        moveFocus(LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(Window(), GetFocus(), wParam != 0));
        return 0;
    case WM_ACTIVATE:
        onActivate(LOWORD(wParam), HIWORD(wParam) != 0);
        return 0;
    case WM_SETFOCUS:
        restoreFocus();
        return 0;
    case WM_DROPFILES:
        onDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_CLOSE:
        onClose();
        return 0;
    case WM_DESTROY:
        onDestroy();
        return 0;
    default:
        break;
    }
    return DefaultHandling(message, wParam, lParam);
}

} // namespace torvane::win32
