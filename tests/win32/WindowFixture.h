#pragma once

// The program's two windows made as the main block makes them, in this process: scripted file
// dialogs, a recorded error box and link opener, the real clipboard, editor, keys and message
// routing. Keys are posted to the focused control with the modifiers set in the thread's key
// state, and every queued message is run through the program's own routing, so that the
// accelerators, the dialog keys and the controls' own keys act as they do for a user.

#include "core/TextLines.h"
#include "win32/Busy.h"
#include "win32/MessageLoop.h"
#include "win32/Services.h"
#include "win32/Unit1.h"
#include "win32/Unit2.h"
#include "win32/Wide.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>
// DROPFILES
#include <shlobj.h>

namespace torvane::win32::testing {

class ScriptedDialogs final : public FileDialogs
{
public:
    // What the next dialogs answer, in order; nothing means cancel.
    std::deque<std::optional<ChosenFile>> answers;
    std::vector<std::string> offeredNames;

    std::optional<ChosenFile> runOpenDialog(DialogMemory& memory) override { return next(memory); }
    std::optional<ChosenFile> runSaveDialog(DialogMemory& memory) override { return next(memory); }

private:
    std::optional<ChosenFile> next(DialogMemory& memory)
    {
        offeredNames.push_back(memory.shownName);
        if (answers.empty())
            return std::nullopt;
        std::optional<ChosenFile> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class RecordedErrors final : public ErrorBox
{
public:
    std::vector<std::string> captions;
    std::vector<std::string> texts;
    void show(std::string_view caption, std::string_view text) override
    {
        captions.emplace_back(caption);
        texts.emplace_back(text);
    }
};

class RecordedTargets final : public TargetOpener
{
public:
    std::vector<std::string> targets;
    void open(std::string_view target) override { targets.emplace_back(target); }
};

// A folder of its own under the system's temporary folder, removed with what it holds.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (unsigned attempt = 0;; ++attempt) {
            path_ = base / (L"torvane-win32-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter_++) + L"-" + std::to_wstring(attempt));
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::wstring& name) const { return path_ / name; }
    // The UTF-8 name core's file services take.
    static std::string utf8(const std::filesystem::path& path) { return Narrow(path.wstring()); }

private:
    static inline unsigned counter_ = 0;
    std::filesystem::path path_;
};

// The files named, as the shell hands them over in a drop or on the clipboard (CF_HDROP): a
// DROPFILES block of wide names, each ended by NUL, and a NUL after the last.
inline HGLOBAL DroppedFilesMemory(const std::vector<std::wstring>& names)
{
    std::size_t units = 1;
    for (const std::wstring& name : names)
        units += name.size() + 1;
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + units * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& name : names) {
        std::copy(name.begin(), name.end(), out);
        out += name.size();
        *out++ = L'\0';
    }
    *out = L'\0';
    GlobalUnlock(memory);
    return memory;
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Modifiers
{
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// The busy indicator the window's commands report to: the program's own, except that the
// progress of a command answers its first report with a cancel while cancelAtFirstReport is set,
// as a user's Esc at that moment would.
class CommandsBusy final : public BusyIndicator
{
public:
    explicit CommandsBusy(Win32BusyIndicator& busy) : busy_(busy) {}

    bool cancelAtFirstReport = false;
    // Runs on the command's worker thread before its work, while the window's loop takes
    // messages: what it sends or posts to the windows arrives as another program's would.
    std::function<void()> whileAside;

    void beginBusy() override { busy_.beginBusy(); }
    void endBusy() override { busy_.endBusy(); }
    std::unique_ptr<Progress> beginProgress(std::string_view caption) override
    {
        return std::make_unique<Reports>(busy_.beginProgress(caption), cancelAtFirstReport);
    }
    void runAside(Progress& progress, const std::function<void()>& work) override
    {
        if (!whileAside) {
            busy_.runAside(*static_cast<Reports&>(progress).shown, work);
            return;
        }
        busy_.runAside(*static_cast<Reports&>(progress).shown, [&] {
            whileAside();
            work();
        });
    }
    void runOnWindowThread(Progress& progress, const std::function<void()>& step) override
    {
        busy_.runOnWindowThread(*static_cast<Reports&>(progress).shown, step);
    }

private:
    struct Reports final : Progress
    {
        Reports(std::unique_ptr<Progress> progress, bool cancel)
            : shown(std::move(progress)), cancels(cancel)
        {}
        bool advance(std::uint64_t done, std::uint64_t total) override
        {
            return shown->advance(done, total) && !cancels;
        }
        std::unique_ptr<Progress> shown;
        const bool cancels;
    };
    Win32BusyIndicator& busy_;
};

class Windows
{
public:
    // settingsFile: the settings file's full name; by default Torvane.ini in a folder of the
    // fixture's own.
    explicit Windows(std::optional<std::filesystem::path> settingsFile = std::nullopt)
        : settingsFile_(settingsFile ? *settingsFile : folder_.file(L"Torvane.ini"))
    {
        form2_ = std::make_unique<TForm2>(targets, busy, windows);
        form1_ =
            std::make_unique<TForm1>(MainWindowServices{dialogs, clipboard, errors, busy, screens,
                                                        windows, false, &commandsBusy},
                                     *form2_, TemporaryFolder::utf8(settingsFile_));
        form2_->Create();
        form1_->Show(SW_SHOWNORMAL);
        pump();
    }
    ~Windows()
    {
        form1_.reset();
        form2_.reset();
        pump();
    }
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    TForm1& form1() { return *form1_; }
    TForm2& form2() { return *form2_; }
    const TemporaryFolder& folder() const { return folder_; }
    const std::filesystem::path& settingsFile() const { return settingsFile_; }
    bool mainWindowOpen() const { return windows.main != nullptr && IsWindow(windows.main); }

    // Runs every message in the queue as the program's loop does.
    void pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (form1_ && form2_ && form1_->Window() && RouteMessage(message, *form1_, *form2_))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    // Runs the messages as they come until done() holds, for at most five seconds: for what a
    // window does on a timer of its own after a paint. True when done() held in time.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const ULONGLONG deadline = GetTickCount64() + 5000;
        while (!done()) {
            if (GetTickCount64() > deadline)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            pump();
        }
        return true;
    }

    // A key pressed and let go while the modifiers are held, sent to the focused window (or
    // target).
    void press(UINT key, Modifiers modifiers = {}, HWND target = nullptr)
    {
        if (!target)
            target = GetFocus();
        holdModifiers(modifiers, key, true);
        const bool system = modifiers.alt && !modifiers.control;
        const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        LPARAM data = 1 | (static_cast<LPARAM>(scan) << 16);
        if (key == VK_INSERT || key == VK_DELETE)
            data |= LPARAM(1) << 24; // an extended key
        if (modifiers.alt)
            data |= LPARAM(1) << 29;
        PostMessageW(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, data);
        pump();
        holdModifiers(modifiers, key, false);
        if (IsWindow(target))
            PostMessageW(target, system ? WM_SYSKEYUP : WM_KEYUP, key,
                         data | (LPARAM(1) << 30) | (LPARAM(1) << 31));
        pump();
    }

    // Characters typed into the focused window.
    void type(std::wstring_view text)
    {
        const HWND target = GetFocus();
        for (const wchar_t c : text) {
            PostMessageW(target, WM_CHAR, c, 1);
            pump();
        }
    }

    ScintillaEditor& editor() { return form1_->Editor().editor(); }
    std::string editorText() { return std::string(editor().text()); }
    // Replaces the editor's text as a command would: loaded whole, no undo step.
    void setEditorText(std::string_view text)
    {
        std::unique_ptr<EditorLoad> load = editor().beginLoad(text.size(), CountLines(text));
        load->append(text);
        editor().finishLoad(std::move(load));
    }
    std::string status() { return ControlText(form1_->Lab_Count); }

    ScriptedDialogs dialogs;
    RecordedErrors errors;
    RecordedTargets targets;
    ProgramWindows windows;
    Win32Clipboard clipboard{windows};
    Win32BusyIndicator busy{windows};
    CommandsBusy commandsBusy{busy};
    Win32Screens screens;

private:
    static void holdModifiers(Modifiers modifiers, UINT key, bool down)
    {
        BYTE state[256];
        GetKeyboardState(state);
        const BYTE held = down ? 0x80 : 0;
        state[VK_SHIFT] = state[VK_LSHIFT] = modifiers.shift ? held : 0;
        state[VK_CONTROL] = state[VK_LCONTROL] = modifiers.control ? held : 0;
        state[VK_MENU] = state[VK_LMENU] = modifiers.alt ? held : 0;
        state[key] = held;
        SetKeyboardState(state);
    }

    TemporaryFolder folder_;
    std::filesystem::path settingsFile_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm1> form1_;
};

} // namespace torvane::win32::testing
