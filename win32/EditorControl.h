#pragma once

#include "window/MainCommands.h"
#include "window/ScintillaEditor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>
#include <windows.h>
// After windows.h, whose types it takes.
#include <oleidl.h>

namespace torvane::win32 {

// The editor (REdit) on Win32: Scintilla's own Win32 control, made from its registered window
// class "Scintilla" (the name screen readers know it by) and driven through the editor adapter
// both windows share. This class makes the control and forwards its notifications, keys, context
// menu and drops to the adapter and the window's rules; it decides nothing.
//
// Keys as the adapter decides them for both windows (Tab, the cut keys, the keys that leave the
// editor or open its context menu at the caret); the clipboard keys go to clipboardKey (and, once
// it took them, nothing else acts on them). Entering the control from the keyboard keeps its caret
// and selection.
class EditorControl
{
public:
    // Shows a popup menu at a point on the screen for owner and returns the chosen item's
    // identifier, 0 when none was chosen.
    using MenuRunner = std::function<UINT(HMENU menu, POINT screenPoint, HWND owner)>;

    EditorControl();
    ~EditorControl();
    EditorControl(const EditorControl&) = delete;
    EditorControl& operator=(const EditorControl&) = delete;

    // Makes the control as a visible child of parent with the identifier id and sets it up as the
    // design's editor. False when the control cannot be made.
    bool create(HWND parent, int id);
    HWND control() const { return control_; }
    // The adapter over the control; exists once create() succeeded.
    ScintillaEditor& editor() { return *editor_; }
    const ScintillaEditor& editor() const { return *editor_; }

    // What OLE calls for a drag over the control (registered in place of the control's own).
    IDropTarget& dropTarget();

    // A WM_NOTIFY the control sent its parent.
    void notified(const NMHDR& header);
    // The system's colours or the control's scale changed: the editor follows them.
    void systemChanged();
    // Opens the context menu at a point on the screen, or at the caret when there is none.
    void showContextMenu(std::optional<POINT> screenPoint);

    // What the control calls: the change event; a clipboard key (true when the rules dealt with
    // it); whether a context menu item can be chosen, and choosing it; a text and files dropped
    // from another program (the caret already at the drop point); and whether a drop may be taken
    // now (not while a command runs).
    std::function<void()> onChange;
    std::function<bool(EditorKey, KeyModifiers)> clipboardKey;
    std::function<bool(EditorMenuCommand)> menuEnabled;
    std::function<void(EditorMenuCommand)> menuChosen;
    std::function<void(std::string_view)> textDropped;
    std::function<void(const std::vector<DroppedItem>&)> filesDropped;
    std::function<bool()> takesDrops;
    // The context menu's loop: TrackPopupMenuEx unless replaced.
    MenuRunner runMenu;

private:
    class DropTarget;
    static LRESULT CALLBACK Procedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR self);
    // A key pressed in the control; true when it was dealt with here and must reach nothing else.
    bool keyDown(WPARAM key);
    POINT caretOnScreen() const;

    HWND control_ = nullptr;
    std::unique_ptr<ScintillaEditor> editor_;
    std::unique_ptr<DropTarget> dropTarget_;
    // The last key was dealt with here: the characters it makes are dropped too.
    bool keyTaken_ = false;
    // The control is handling a mouse move, during which it may drag its selection out.
    bool mayDragOut_ = false;
};

// The files a drop of files names, each as a local file.
std::vector<DroppedItem> DroppedFiles(HDROP drop);

} // namespace torvane::win32
