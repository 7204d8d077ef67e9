#pragma once

// The busy cursor over the program's windows, and a long command run aside: its work on a worker
// thread while the window's thread keeps the windows painted and takes no input but Esc and the
// progress window's. The progress window shows once the command has run for kProgressDelayMs,
// with a Cancel button that Esc also presses; while it shows, the other windows are disabled.

#include "win32/Services.h"
#include "window/FrontEnd.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <windows.h>

namespace torvane::win32 {

class Win32BusyIndicator final : public BusyIndicator
{
public:
    // Milliseconds from some fixed moment; tests give a clock of their own.
    // Asked on the window's thread only.
    using Clock = std::function<std::uint64_t()>;

    explicit Win32BusyIndicator(const ProgramWindows& windows, Clock clock = {});

    void beginBusy() override;
    void endBusy() override;
    std::unique_ptr<Progress> beginProgress(std::string_view caption) override;
    // progress must be one this indicator's beginProgress gave.
    void runAside(Progress& progress, const std::function<void()>& work) override;
    // Opens the progress window at once, runs step, then takes the messages that came meanwhile:
    // an Esc among them cancels the command, other input is dropped as in runAside.
    void runOnWindowThread(Progress& progress, const std::function<void()>& step) override;

    // True while a command runs: the windows then show the busy cursor.
    bool busy() const { return busyLevel_ > 0; }
    // The progress dialog now shown, if any; any thread may ask.
    HWND progressWindow() const { return progressWindow_.load(std::memory_order_acquire); }

private:
    class CommandProgress;
    friend class CommandProgress;
    // Gives the window under the mouse the chance to set its own cursor again.
    static void RefreshCursor();
    // Takes the thread's waiting messages while a command runs: paints and the progress window's
    // own go through, an Esc cancels, other input is dropped; a quit is kept in quit.
    static void TakeMessages(CommandProgress& shown, std::optional<int>& quit);

    const ProgramWindows& windows_;
    Clock clock_;
    int busyLevel_ = 0;
    std::atomic<HWND> progressWindow_{nullptr};
};

} // namespace torvane::win32
