#pragma once

// The text editor REdit as the main window's rules see it: a rich-edit control (Msftedit.dll)
// in plain-text mode, its text going in through EM_REPLACESEL and out through EM_STREAMOUT in
// pieces, never as one more whole copy, and every character of the user's text kept
// (EditorCharacters).

#include "window/FrontEnd.h"

#include <functional>
#include <windows.h>

namespace torvane::win32 {

class RichEditor final : public EditorText
{
public:
    // changed runs whenever the text changes: typing and the control's own editing through
    // notify(), and the changes made here once each has ended.
    explicit RichEditor(std::function<void()> changed);

    // Makes the editor a plain-text control without a size limit; control is a rich-edit control
    // created with the ENM_CHANGE notification in mind.
    void attach(HWND control);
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

    HWND control_ = nullptr;
    std::function<void()> changed_;
    int quiet_ = 0;
};

} // namespace torvane::win32
