#pragma once

// The text editor REdit as the main window's rules see it: a rich-edit control (Msftedit.dll)
// in plain-text mode, its text going in through EM_REPLACESEL and out through EM_STREAMOUT in
// pieces, never as one more whole copy, and every character of the user's text kept
// (EditorCharacters).
//
// A whole new text is built in a new control of its own, which takes the old one's place once
// the text is complete: a cancel or a failure throws the new control away and leaves the old
// text as it was, and the old text is let go whole (taking text out of a rich-edit control line
// by line costs wine's control time that grows with the square of the lines).

#include "window/FrontEnd.h"

#include <windows.h>

namespace torvane::win32 {

// The window the editor lives in.
class RichEditorHost
{
public:
    virtual ~RichEditorHost() = default;
    // A new rich-edit control in the editor's window, hidden, set up as the window shows its
    // editor (font, colours, keys); nullptr when none can be made.
    virtual HWND makeEditorControl() = 0;
    // fresh has taken the old control's place (position, tab order, focus); the old one goes.
    virtual void editorControlReplaced(HWND fresh) = 0;
    // The text changed: typing and the control's own editing, and each change made here once it
    // has ended.
    virtual void editorTextChanged() = 0;
};

class RichEditor final : public EditorText
{
public:
    explicit RichEditor(RichEditorHost& host) : host_(host) {}

    // Makes the first control; false when it cannot be made.
    bool create();
    HWND control() const { return control_; }

    // The control reported a change of its text (EN_CHANGE): passed on unless this object is
    // changing the text itself, which ends in a single change of its own.
    void notify();

    std::uint64_t lineCount() const override;
    std::optional<std::vector<std::string>> textPieces(std::size_t pieceBytes,
                                                       Progress* progress) const override;
    std::string selectedText() const override;
    void selectAll() override;
    void clear() override;
    bool replaceText(const PieceSource& source) override;
    void insertAtSelection(std::string_view text) override;
    std::uint64_t memoryToHold(std::uint64_t lines, std::uint64_t utf16Units) const override;

    // The number of characters the control holds, each paragraph mark counted as one.
    long length() const;

private:
    class Quiet;
    // A new control made a plain-text control without a size limit.
    HWND makeControl();
    // fresh, filled, takes the place of the control now shown.
    void takeOver(HWND fresh);

    RichEditorHost& host_;
    HWND control_ = nullptr;
    int quiet_ = 0;
};

} // namespace torvane::win32
