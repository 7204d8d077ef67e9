#include "win32/EditorControl.h"

#include "win32/Accessibility.h"
#include "win32/Controls.h"
#include "win32/Dpi.h"
#include "win32/Handles.h"
#include "win32/Wide.h"

#include <Scintilla.h>
#include <algorithm>
#include <commctrl.h>
#include <cwchar>
#include <ole2.h>
#include <shellapi.h>
#include <string>
#include <utility>

namespace torvane::win32 {
namespace {

// The messages through which another program could change the editor's text, selection or caret:
// those of the edit control and the control's own family, whole, and the window messages that
// edit, type, click or paste. The families are taken whole rather than sorted into reads and
// edits: the control has hundreds of messages, and a read answered during a command would
// describe a text about to be replaced.
bool AsksForAChange(UINT message)
{
    switch (message) {
    case WM_SETTEXT:
    case WM_CLEAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_UNDO:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_UNICHAR:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_IME_STARTCOMPOSITION:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:
        return true;
    default:
        break;
    }
    constexpr UINT kLastEditMessage = 0x00FF;
    return (message >= EM_GETSEL && message <= kLastEditMessage) ||
           ScintillaEditor::IsControlMessage(message);
}

// The context menu's items: 1 + the entry's place in kEditorMenu (0 is "nothing chosen").
constexpr UINT kFirstMenuItem = 1;

KeyModifiers HeldModifiers()
{
    return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

bool LeavesTheEditor(EditorKeyAction action)
{
    return action == EditorKeyAction::NextControl || action == EditorKeyAction::PreviousControl;
}

EditorKey EditorKeyOf(WPARAM key)
{
    switch (key) {
    case 'C':
        return EditorKey::C;
    case 'V':
        return EditorKey::V;
    case VK_INSERT:
        return EditorKey::Insert;
    case VK_TAB:
        return EditorKey::Tab;
    case 'X':
        return EditorKey::X;
    case VK_DELETE:
        return EditorKey::Delete;
    case VK_F10:
        return EditorKey::F10;
    case VK_APPS:
        return EditorKey::Menu;
    default:
        return EditorKey::Other;
    }
}

// The system's facts for the editor at dpi: the selection in the system's highlight colours,
// focused or not, as an edit control that keeps its selection without the focus (Notepad's)
// draws it; Ctrl+Y alone redoes.
EditorSystem Win32System(UINT dpi)
{
    const auto rgb = [](int index) {
        const COLORREF colour = GetSysColor(index);
        return RgbColour{GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    };
    EditorSystem system;
    system.selectionBack = system.inactiveSelectionBack = rgb(COLOR_HIGHLIGHT);
    system.selectionText = system.inactiveSelectionText = rgb(COLOR_HIGHLIGHTTEXT);
    system.dpi = dpi;
    return system;
}

UINT TrackMenu(HMENU menu, POINT point, HWND owner)
{
    return static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                              point.x, point.y, owner, nullptr));
}

// The plain text a drop carries, as it is up to its NUL (or the end of its memory).
std::optional<std::string> DroppedText(IDataObject& data)
{
    FORMATETC format{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data.GetData(&format, &medium) != S_OK)
        return std::nullopt;
    std::optional<std::string> text;
    {
        const GlobalLocked locked(medium.hGlobal);
        if (locked.data()) {
            const auto* units = static_cast<const wchar_t*>(locked.data());
            text = Narrow(std::wstring_view(
                units, wcsnlen(units, GlobalSize(medium.hGlobal) / sizeof(wchar_t))));
        }
    }
    ReleaseStgMedium(&medium);
    return text;
}

std::optional<std::vector<DroppedItem>> DroppedFileItems(IDataObject& data)
{
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data.GetData(&format, &medium) != S_OK)
        return std::nullopt;
    std::vector<DroppedItem> items = DroppedFiles(static_cast<HDROP>(medium.hGlobal));
    ReleaseStgMedium(&medium);
    return items;
}

bool Offers(IDataObject& data, CLIPFORMAT clipboardFormat)
{
    FORMATETC format{clipboardFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return data.QueryGetData(&format) == S_OK;
}

} // namespace

std::vector<DroppedItem> DroppedFiles(HDROP drop)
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
    return items;
}

// Takes the drops on the control in place of Scintilla's own target, which would put a dropped
// text in through its own conversions and refuse files: a text from another program goes to the
// window's rules, files open as a drop on the window does, and a drag of the selection within the
// control moves (with Ctrl, copies) its bytes exactly.
class EditorControl::DropTarget final : public IDropTarget
{
public:
    explicit DropTarget(EditorControl& owner) : owner_(owner) {}

    // Lives as long as the control it is registered for: no counting.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id == IID_IUnknown || id == IID_IDropTarget) {
            *object = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL,
                                        DWORD* effect) override
    {
        kind_ = Kind::None;
        if (data && (!owner_.takesDrops || owner_.takesDrops())) {
            if (owner_.mayDragOut_ && Offers(*data, CF_UNICODETEXT))
                kind_ = Kind::Own;
            else if (Offers(*data, CF_HDROP))
                kind_ = Kind::Files;
            else if (Offers(*data, CF_UNICODETEXT))
                kind_ = Kind::Text;
        }
        *effect = effectFor(keys, *effect);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL, DWORD* effect) override
    {
        *effect = effectFor(keys, *effect);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        kind_ = Kind::None;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                   DWORD* effect) override
    {
        const Kind kind = std::exchange(kind_, Kind::None);
        *effect = DROPEFFECT_NONE;
        if (!data || (owner_.takesDrops && !owner_.takesDrops()))
            return S_OK;
        switch (kind) {
        case Kind::Files:
            if (std::optional<std::vector<DroppedItem>> items = DroppedFileItems(*data)) {
                *effect = DROPEFFECT_COPY;
                if (owner_.filesDropped)
                    owner_.filesDropped(*items);
            }
            break;
        case Kind::Text:
            if (const std::optional<std::string> text = DroppedText(*data)) {
                *effect = DROPEFFECT_COPY;
                owner_.editor().moveCaret(positionAt(point));
                if (owner_.textDropped)
                    owner_.textDropped(*text);
            }
            break;
        case Kind::Own:
            owner_.editor().dropSelection(positionAt(point), (keys & MK_CONTROL) == 0);
            // Answered as a copy, so that the control does not delete what it dragged once more.
            *effect = DROPEFFECT_COPY;
            break;
        case Kind::None:
            break;
        }
        return S_OK;
    }

private:
    enum class Kind { None, Text, Files, Own };

    DWORD effectFor(DWORD keys, DWORD allowed) const
    {
        DWORD wanted = DROPEFFECT_NONE;
        if (kind_ == Kind::Own)
            wanted = (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
        else if (kind_ != Kind::None)
            wanted = DROPEFFECT_COPY;
        return (wanted & allowed) ? wanted : DROPEFFECT_NONE;
    }

    std::uint64_t positionAt(POINTL point) const
    {
        POINT client{point.x, point.y};
        ScreenToClient(owner_.control_, &client);
        return owner_.editor().positionAt({client.x, client.y});
    }

    EditorControl& owner_;
    Kind kind_ = Kind::None;
};

EditorControl::EditorControl() : runMenu(&TrackMenu) {}

EditorControl::~EditorControl()
{
    if (control_)
        DestroyWindow(control_);
}

bool EditorControl::create(HWND parent, int id)
{
    // Scintilla's window classes, registered once for the process.
    static const bool registered = Scintilla_RegisterClasses(GetModuleHandleW(nullptr)) != 0;
    if (!registered)
        return false;
    control_ = CreateChild(parent, L"Scintilla", L"",
                           WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_HSCROLL | WS_VSCROLL,
                           WS_EX_CLIENTEDGE, id);
    if (!control_)
        return false;
    const auto function = reinterpret_cast<ScintillaEditor::DirectFunction>(
        SendMessageW(control_, SCI_GETDIRECTFUNCTION, 0, 0));
    const auto pointer =
        static_cast<std::intptr_t>(SendMessageW(control_, SCI_GETDIRECTPOINTER, 0, 0));
    editor_ = std::make_unique<ScintillaEditor>(function, pointer, [this] {
        if (onChange)
            onChange();
    });
    editor_->configure(Win32System(WindowDpi(control_)));
    SetWindowSubclass(control_, &EditorControl::Procedure, 0, reinterpret_cast<DWORD_PTR>(this));
    NameForScreenReaders(control_, CHILDID_SELF, kEditorAccessibleName);
    // In place of the control's own drop target (see DropTarget).
    dropTarget_ = std::make_unique<DropTarget>(*this);
    RevokeDragDrop(control_);
    RegisterDragDrop(control_, dropTarget_.get());
    return true;
}

IDropTarget& EditorControl::dropTarget()
{
    return *dropTarget_;
}

void EditorControl::systemChanged()
{
    if (editor_)
        editor_->setSystem(Win32System(WindowDpi(control_)));
}

void EditorControl::notified(const NMHDR& header)
{
    if (!editor_ || header.hwndFrom != control_)
        return;
    const auto& data = reinterpret_cast<const SCNotification&>(header);
    EditorNotification notification;
    notification.code = header.code;
    notification.position = data.position;
    notification.modificationType = data.modificationType;
    notification.text = data.text;
    notification.length = data.length;
    notification.updated = data.updated;
    editor_->notified(notification);
}

POINT EditorControl::caretOnScreen() const
{
    const EditorPoint caret = editor_->caretPoint();
    POINT point{caret.x, caret.y};
    // A caret scrolled out of sight: the menu opens at the control's nearest corner.
    RECT client{};
    GetClientRect(control_, &client);
    point.x = std::clamp(point.x, client.left, client.right);
    point.y = std::clamp(point.y, client.top, client.bottom);
    ClientToScreen(control_, &point);
    return point;
}

void EditorControl::showContextMenu(std::optional<POINT> screenPoint)
{
    const OwnedMenu menu(CreatePopupMenu());
    if (!menu)
        return;
    for (std::size_t i = 0; i < std::size(kEditorMenu); ++i) {
        const EditorMenuEntry& entry = kEditorMenu[i];
        const bool enabled = !menuEnabled || menuEnabled(entry.command);
        AppendMenuW(menu.get(), MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), kFirstMenuItem + i,
                    Wide(entry.caption).c_str());
        if (SeparatorFollows(entry.command))
            AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    }
    const UINT chosen =
        runMenu(menu.get(), screenPoint ? *screenPoint : caretOnScreen(), GetParent(control_));
    if (chosen >= kFirstMenuItem && chosen < kFirstMenuItem + std::size(kEditorMenu) && menuChosen)
        menuChosen(kEditorMenu[chosen - kFirstMenuItem].command);
}

bool EditorControl::keyDown(WPARAM key)
{
    const KeyModifiers held = HeldModifiers();
    const EditorKey which = EditorKeyOf(key);
    switch (editor_->keyDown(which, held)) {
    case EditorKeyAction::Taken:
        return true;
    case EditorKeyAction::Cut:
        if (menuChosen)
            menuChosen(EditorMenuCommand::Cut);
        return true;
    case EditorKeyAction::NextControl:
    case EditorKeyAction::PreviousControl:
        // The dialog manager moves the focus: the control does not claim these keys
        // (WM_GETDLGCODE), so they arrive here only from a loop without one.
        return false;
    case EditorKeyAction::ContextMenu:
        showContextMenu(std::nullopt);
        return true;
    case EditorKeyAction::Control:
        break;
    }
    return clipboardKey && clipboardKey(which, held);
}

LRESULT CALLBACK EditorControl::Procedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR self)
{
    auto* editor = reinterpret_cast<EditorControl*>(self);
    // While a command runs, the window's loop takes no input, but a message another program sends
    // or posts to the control still reaches it here: an edit, a selection or a caret move it asks
    // for is refused (0, the answer of a control that did nothing).
    if (editor->editor_ && !editor->editor_->acceptsRequests() && AsksForAChange(message))
        return 0;
    switch (message) {
    case WM_GETDLGCODE: {
        // The editor keeps Tab, Enter and Esc; the keys the adapter has leave the editor go to
        // the dialog manager, which moves the focus. It claims no DLGC_HASSETSEL: the dialog
        // manager would then select the whole text of a control entered with Tab, and the next
        // key would replace it.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const bool leaves =
            key && key->message == WM_KEYDOWN && editor->editor_ &&
            LeavesTheEditor(editor->editor_->keyAction(EditorKeyOf(key->wParam), HeldModifiers()));
        LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
        if (!leaves)
            code |= DLGC_WANTALLKEYS | DLGC_WANTTAB;
        return code;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        editor->keyTaken_ = editor->keyDown(wParam);
        if (editor->keyTaken_)
            return 0;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The menu keys' release would open the menu a second time.
        if (editor->editor_ && editor->editor_->keyAction(EditorKeyOf(wParam), HeldModifiers()) ==
                                   EditorKeyAction::ContextMenu)
            return 0;
        break;
    case WM_CHAR:
    case WM_SYSCHAR:
        // The control would type the character of a key dealt with here (a tab), and the control
        // character of a Ctrl key it has no command for (Ctrl+Shift+V makes U+0016); a plain edit
        // control types neither.
        if (editor->keyTaken_ || (wParam < 0x20 && wParam != '\t') || wParam == 0x7F)
            return 0;
        break;
    case WM_CONTEXTMENU: {
        // -1, -1: from the keyboard, at the caret.
        const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        editor->showContextMenu(point.x == -1 && point.y == -1 ? std::nullopt
                                                               : std::optional<POINT>(point));
        return 0;
    }
    case WM_MOUSEMOVE: {
        // A drag of the selection starts, and ends, within the control's handling of a move.
        editor->mayDragOut_ = true;
        const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
        editor->mayDragOut_ = false;
        return result;
    }
    case WM_NCDESTROY:
        RevokeDragDrop(control);
        RemoveWindowSubclass(control, &EditorControl::Procedure, id);
        editor->control_ = nullptr;
        break;
    default:
        break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

} // namespace torvane::win32
