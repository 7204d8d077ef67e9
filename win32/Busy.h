#pragma once

// The busy cursor over the program's windows, and the progress dialog of a long command: shown
// once the command has run for half a second, with a Cancel button that Esc also presses. While
// the command runs, the windows are kept painted; once the dialog shows, it is the only window
// of the program that takes input.

#include "win32/Services.h"
#include "window/FrontEnd.h"

#include <cstdint>
#include <functional>
#include <windows.h>

namespace torvane::win32 {

class SystemBusyIndicator final : public BusyIndicator
{
public:
    // Milliseconds from some fixed moment; tests give a clock of their own.
    using Clock = std::function<std::uint64_t()>;
    static constexpr std::uint64_t kProgressDelayMs = 500;

    explicit SystemBusyIndicator(const ProgramWindows& windows, Clock clock = {});

    void beginBusy() override;
    void endBusy() override;
    std::unique_ptr<Progress> beginProgress(std::string_view caption) override;

    // True while a command runs: the windows then show the busy cursor.
    bool busy() const { return busyLevel_ > 0; }
    // The progress dialog now shown, if any.
    HWND progressWindow() const { return progressWindow_; }

private:
    class CommandProgress;
    friend class CommandProgress;
    // Gives the window under the mouse the chance to set its own cursor again.
    static void RefreshCursor();

    const ProgramWindows& windows_;
    Clock clock_;
    int busyLevel_ = 0;
    HWND progressWindow_ = nullptr;
};

} // namespace torvane::win32
