#pragma once

#include "window/CommandGate.h"
#include "window/FrontEnd.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvane {

// The editor (REdit) over a Scintilla control, for both windows. It speaks only Scintilla's
// messages, through the control's direct function, so it needs no toolkit: each front end makes
// the control, hands over the function and its pointer, and forwards the control's notifications.
//
// The document is UTF-8 with LF line breaks and no style bytes, and every byte put in comes back
// exactly: texts go in with their lengths and are read in place, never through calls that stop at
// NUL or convert what they carry. A new text is built in a document of its own (Scintilla's
// loader), which a worker thread may fill while the control goes on showing the old one, and
// which takes the old one's place whole.
class ScintillaEditor final : public EditorText
{
public:
    // Scintilla's SciFnDirect.
    using DirectFunction = std::intptr_t (*)(std::intptr_t pointer, unsigned int message,
                                             std::uintptr_t wParam, std::intptr_t lParam);

    // changed is the editor's change event: called for each change of the text, and once when a
    // new text has taken the old one's place.
    ScintillaEditor(DirectFunction function, std::intptr_t pointer, std::function<void()> changed);

    // Sets the control up as the design's editor: its font and colours (Design.h), no margins, no
    // wrapping, both scroll bars as needed, the keys of a plain edit control, no menu of its own.
    void configure();

    // Forwards one of the control's notifications (SCNotification's code and modificationType).
    void notified(unsigned int code, int modificationType);

    // Keeps an index of the lines' UTF-16 offsets while a screen reader may ask for them; none is
    // kept otherwise, since it costs memory on every line.
    void setUtf16Index(bool wanted);
    bool utf16Index() const { return utf16Index_; }

    // Sends any message to the control.
    std::intptr_t send(unsigned int message, std::uintptr_t wParam = 0,
                       std::intptr_t lParam = 0) const
    {
        return function_(pointer_, message, wParam, lParam);
    }

    std::uint64_t lineCount() const override;
    std::string_view text() const override;
    std::string selectedText() const override;
    void selectAll() override;
    EditorSelection selection() const override;
    void setSelection(EditorSelection selection) override;

    // The window's gate: while it is shut, what a screen reader or another program asks of the
    // editor (an edit, a selection, a caret move) is refused. The front end asks acceptsRequests()
    // at each such way in; the window's own commands do not pass through it.
    void setGate(const CommandGate* gate) { gate_ = gate; }
    bool acceptsRequests() const;
    void clear() override;
    std::unique_ptr<EditorLoad> beginLoad(std::uint64_t bytes) override;
    void finishLoad(std::unique_ptr<EditorLoad> load) override;
    void insertAtSelection(std::string_view text) override;
    bool hasSelection() const override;
    void deleteSelection() override;
    bool canUndo() const override;
    void undo() override;
    std::uint64_t memoryToHold(std::uint64_t lines, std::uint64_t bytes) const override;

private:
    class Load;
    // What each new document needs set: Scintilla keeps these per document, not per control.
    void configureDocument();
    void takeDocument(std::intptr_t document);

    DirectFunction function_;
    std::intptr_t pointer_;
    std::function<void()> changed_;
    bool utf16Index_ = false;
    const CommandGate* gate_ = nullptr;
};

} // namespace torvane
