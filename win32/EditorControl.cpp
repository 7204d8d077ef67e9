#include "win32/EditorControl.h"

#include "win32/Accessibility.h"
#include "win32/Controls.h"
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
// those of the edit control and Scintilla, whole, and the window messages that edit, type, click
// or paste. The families are taken whole rather than sorted into reads and edits: Scintilla has
// hundreds of messages, and a read answered during a command would describe a text about to be
// replaced.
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
    constexpr UINT kScintillaMessagesEnd = SCI_LEXER_START + 1000;
    return (message >= EM_GETSEL && message <= kLastEditMessage) ||
           (message >= SCI_START && message < kScintillaMessagesEnd);
}

// The context menu's items: 1 + the entry's place in kEditorMenu (0 is "nothing chosen").
constexpr UINT kFirstMenuItem = 1;

KeyModifiers HeldModifiers()
{
    return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

bool OnlyShift(KeyModifiers held)
{
    return held.shift && !held.control && !held.alt;
}

bool OnlyControl(KeyModifiers held)
{
    return held.control && !held.shift && !held.alt;
}

// The keys that open the context menu: the menu key and Shift+F10.
bool IsMenuKey(WPARAM key)
{
    return key == VK_APPS || (key == VK_F10 && OnlyShift(HeldModifiers()));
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
                owner_.editor().send(SCI_GOTOPOS, positionAt(point));
                if (owner_.textDropped)
                    owner_.textDropped(*text);
            }
            break;
        case Kind::Own:
            moveSelection(positionAt(point), (keys & MK_CONTROL) == 0);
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

    std::intptr_t positionAt(POINTL point) const
    {
        POINT client{point.x, point.y};
        ScreenToClient(owner_.control_, &client);
        return owner_.editor().send(SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(client.x),
                                    client.y);
    }

    void moveSelection(std::intptr_t position, bool move)
    {
        ScintillaEditor& editor = owner_.editor();
        const auto start = editor.send(SCI_GETSELECTIONSTART);
        const auto end = editor.send(SCI_GETSELECTIONEND);
        if (position >= start && position <= end)
            return;
        const std::string moved = editor.selectedText();
        editor.send(SCI_BEGINUNDOACTION);
        if (move) {
            editor.send(SCI_DELETERANGE, static_cast<std::uintptr_t>(start), end - start);
            if (position > end)
                position -= end - start;
        }
        editor.send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(position), position);
        editor.send(SCI_REPLACETARGET, moved.size(),
                    reinterpret_cast<std::intptr_t>(moved.c_str()));
        editor.send(SCI_SETSEL, static_cast<std::uintptr_t>(position),
                    position + static_cast<std::intptr_t>(moved.size()));
        editor.send(SCI_ENDUNDOACTION);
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
    editor_->configure();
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

void EditorControl::notified(const NMHDR& header)
{
    if (!editor_ || header.hwndFrom != control_)
        return;
    const auto& notification = reinterpret_cast<const SCNotification&>(header);
    editor_->notified(header.code, notification.modificationType);
}

POINT EditorControl::caretOnScreen() const
{
    const auto caret = editor_->send(SCI_GETCURRENTPOS);
    const auto line = editor_->send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(caret));
    POINT point{
        static_cast<LONG>(editor_->send(SCI_POINTXFROMPOSITION, 0, caret)),
        static_cast<LONG>(editor_->send(SCI_POINTYFROMPOSITION, 0, caret) +
                          editor_->send(SCI_TEXTHEIGHT, static_cast<std::uintptr_t>(line)))};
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
    if (key == VK_TAB && !held.shift && !held.control && !held.alt) {
        // A tab character in place of the selection, as in a plain edit control (the control
        // itself would indent the lines of a selection).
        editor_->insertAtSelection("\t");
        return true;
    }
    if ((key == 'X' && OnlyControl(held)) || (key == VK_DELETE && OnlyShift(held))) {
        if (menuChosen)
            menuChosen(EditorMenuCommand::Cut);
        return true;
    }
    if (IsMenuKey(key)) {
        showContextMenu(std::nullopt);
        return true;
    }
    EditorKey which = EditorKey::Other;
    if (key == 'C')
        which = EditorKey::C;
    else if (key == 'V')
        which = EditorKey::V;
    else if (key == VK_INSERT)
        which = EditorKey::Insert;
    return which != EditorKey::Other && clipboardKey && clipboardKey(which, held);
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
        // The editor keeps Tab, Enter and Esc; Ctrl+Tab moves the focus on. It claims no
        // DLGC_HASSETSEL: the dialog manager would then select the whole text of a control entered
        // with Tab, and the next key would replace it.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const bool controlTab = key && key->message == WM_KEYDOWN && key->wParam == VK_TAB &&
                                GetKeyState(VK_CONTROL) < 0;
        LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
        if (!controlTab)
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
        if (IsMenuKey(wParam))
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
