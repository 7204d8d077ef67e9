// Times Torvane.exe's window commands on large texts against torvane-number.exe numbering the same
// file in the same run, and measures the keys typed at the end of the text and the memory the
// commands hold above the idle window.
//
//   wine build-win/bin/win32_window_bench.exe [--length BYTES]... [lines...]
//       (default: 1000000 lines, each of 10 and of 50 bytes, line break included)
//
// Needs a display (under wine: tests/win32/on_virtual_display.sh runs it on a virtual one). The
// window is the program's own, painted; its file dialogs answer with the benchmark's files. Each
// case runs in a child process of its own, so that a peak is that run's alone. The targets each
// figure is read against are printed beside it.

#include "bench/support/WindowBench.h"
#include "tests/support/ProcessRunner.h"
#include "win32/Busy.h"
#include "win32/Services.h"
#include "win32/Unit1.h"
#include "win32/Unit2.h"
#include "win32/Wide.h"

#include <Scintilla.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>
// After windows.h, whose types it takes.
#include <psapi.h>

using namespace torvane;
using namespace torvane::win32;

namespace {

double Now()
{
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double MiB(std::uint64_t bytes)
{
    return static_cast<double>(bytes) / 1048576.0;
}

PROCESS_MEMORY_COUNTERS Memory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

// Starts the peak resident size afresh where the system lets a process do so: under wine the
// process is a Linux process, whose peak /proc/self/clear_refs resets. False elsewhere.
bool ResetPeak()
{
    const HANDLE file = CreateFileW(L"Z:\\proc\\self\\clear_refs", GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool reset = WriteFile(file, "5", 1, &written, nullptr) && written == 1;
    CloseHandle(file);
    return reset;
}

// Runs every waiting message, painting included, as the program's loop would before the user sees
// what a command left.
void Settle(HWND window)
{
    MSG message;
    for (int round = 0; round < 2; ++round) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

class AnsweringDialogs final : public FileDialogs
{
public:
    std::string answer;
    std::optional<ChosenFile> runOpenDialog(DialogMemory&) override { return chosen(); }
    std::optional<ChosenFile> runSaveDialog(DialogMemory&) override { return chosen(); }

private:
    std::optional<ChosenFile> chosen() { return ChosenFile{answer, answer}; }
};

class PrintedErrors final : public ErrorBox
{
public:
    void show(std::string_view, std::string_view text) override
    {
        std::fprintf(stderr, "error: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

class NoTargets final : public TargetOpener
{
public:
    void open(std::string_view) override {}
};

// torvane-number.exe numbering input into output with the window's defaults, in seconds.
double CommandLineSeconds(const std::string& input, const std::string& output)
{
    const double start = Now();
    const torvane::testing::ProcessResult result =
        torvane::testing::RunProcess(TORVANE_NUMBER, {{input, "--output", output}});
    if (!result.failure.empty() || result.status != 0)
        std::fprintf(stderr, "torvane-number: %s%s\n", result.failure.c_str(), result.err.c_str());
    return Now() - start;
}

// Types one character with the caret at the end of the text and paints the editor; the time from
// the key to the painted editor.
double KeyAtTheEnd(TForm1& form)
{
    SendMessageW(form.REdit, SCI_DOCUMENTEND, 0, 0);
    const double start = Now();
    SendMessageW(form.REdit, WM_KEYDOWN, 'Z', 1);
    SendMessageW(form.REdit, WM_CHAR, 'z', 1);
    SendMessageW(form.REdit, WM_KEYUP, 'Z', 1 | (LPARAM(1) << 30) | (LPARAM(1) << 31));
    RedrawWindow(form.Window(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return Now() - start;
}

// 100 keys at the end right after a load: their median, and the worst of the first 20.
bench::KeyFigures KeysAfterLoad(TForm1& form)
{
    return bench::KeysAfterLoad([&form] { return KeyAtTheEnd(form); },
                                [&form] { form.Editor().editor().undo(); });
}

// The time from a command's key to its progress window, watched from a thread of its own since the
// command holds the window's thread: negative while none has shown since restart().
class ProgressWatch
{
public:
    explicit ProgressWatch(const Win32BusyIndicator& busy)
        : busy_(busy), thread_([this] {
              while (!stop_.load()) {
                  const double start = start_.load();
                  if (start > 0 && shownAt_.load() < 0 && busy_.progressWindow())
                      shownAt_.store(Now() - start);
                  Sleep(1);
              }
          })
    {}
    ~ProgressWatch()
    {
        stop_.store(true);
        thread_.join();
    }
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    void restart()
    {
        shownAt_.store(-1);
        start_.store(Now());
    }
    // The figure of a command that took seconds, beside its target.
    std::string figure(double seconds) const
    {
        char line[160];
        if (shownAt_.load() < 0)
            std::snprintf(line, sizeof line, "no progress window (the command took %.3f s)",
                          seconds);
        else
            std::snprintf(line, sizeof line,
                          "progress window %.3f s after the key (target <= 0.5 s)",
                          shownAt_.load());
        return line;
    }

private:
    const Win32BusyIndicator& busy_;
    std::atomic<double> start_{0};
    std::atomic<double> shownAt_{-1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunCommands(long lines, int length)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (L"torvane-bench-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const std::string input = Narrow((folder / L"input.txt").wstring());
    const std::string output = Narrow((folder / L"output.txt").wstring());
    const std::string numberedByCli = Narrow((folder / L"numbered.txt").wstring());
    double textMiB = 0;
    {
        const std::string text = bench::MakeText(lines, length);
        textMiB = MiB(text.size());
        std::ofstream(folder / L"input.txt", std::ios::binary).write(text.data(), text.size());
    }
    // The same run's yardstick, warmed once so that both read the file from the cache.
    CommandLineSeconds(input, numberedByCli);
    const double cli = CommandLineSeconds(input, numberedByCli);
    const double numberedMiB = MiB(std::filesystem::file_size(folder / L"numbered.txt"));

    AnsweringDialogs dialogs;
    PrintedErrors errors;
    NoTargets targets;
    ProgramWindows windows;
    Win32Clipboard clipboard(windows);
    Win32BusyIndicator busy(windows);
    Win32Screens screens;
    TForm2 form2(targets, busy, windows);
    TForm1 form(MainWindowServices{dialogs, clipboard, errors, busy, screens, windows, false},
                form2, Narrow((folder / L"Torvane.ini").wstring()));
    form2.Create();
    form.Show(SW_SHOWNORMAL);

    // What the process holds before any text: the libraries, fonts and the idle window.
    Settle(form.Window());
    const double idleMiB = MiB(Memory().WorkingSetSize);

    // The memory the system has promised the process (its commit charge), which pages given back
    // with MEM_RESET keep: the peak of the open, the first command, is the peak since the start.
    const double idleCommitMiB = MiB(Memory().PagefileUsage);

    ProgressWatch watch(busy);
    dialogs.answer = input;
    const bool peaksReset = ResetPeak();
    double start = Now();
    watch.restart();
    form.Commands().run([&] { form.Commands().TBut_OpenClick(); });
    Settle(form.Window());
    const double open = Now() - start;
    const std::string openProgress = watch.figure(open);
    const double openPeakMiB = MiB(Memory().PeakWorkingSetSize) - idleMiB;
    const double openCommitMiB = MiB(Memory().PeakPagefileUsage) - idleCommitMiB;
    const bench::KeyFigures openKeys = KeysAfterLoad(form);
    const std::string status = ControlText(form.Lab_Count);

    ResetPeak();
    start = Now();
    watch.restart();
    form.Commands().run([&] { form.Commands().TBut_NumClick(); });
    Settle(form.Window());
    const double number = Now() - start;
    const std::string numberProgress = watch.figure(number);
    const double numberPeakMiB = MiB(Memory().PeakWorkingSetSize) - idleMiB;
    const bench::KeyFigures numberKeys = KeysAfterLoad(form);

    dialogs.answer = output;
    start = Now();
    form.Commands().run([&] { form.Commands().TBut_SaveClick(); });
    Settle(form.Window());
    const double save = Now() - start;
    const bool same = ReadAll(folder / L"output.txt") == ReadAll(folder / L"numbered.txt");

    // F6 with the numbered text on the system's clipboard.
    clipboard.setText(ReadAll(folder / L"numbered.txt"));
    start = Now();
    watch.restart();
    form.Commands().run([&] { form.Commands().TBut_PasteClick(); });
    Settle(form.Window());
    const double paste = Now() - start;
    const std::string pasteProgress = watch.figure(paste);
    clipboard.setText({});

    std::printf(
        "%8ld lines of %2d bytes, %5.1f MiB; torvane-number.exe %.3f s\n"
        "    open  %6.3f s = %5.1fx torvane-number (target <= 3x); %s\n"
        "    F9    %6.3f s = %5.1fx torvane-number (target <= 10x); %s\n"
        "    save  %6.3f s; saved file %s torvane-number's\n"
        "    F6 of the numbered text %.3f s; %s\n"
        "    key at the end after open: median %.3f ms (target < 1), worst of first 20 %.3f ms "
        "(target < 10)\n"
        "    key at the end after F9:   median %.3f ms (target < 1), worst of first 20 %.3f ms "
        "(target < 10)\n"
        "    memory above the idle window (%.1f MiB): open %.1f MiB = %.2fx the text "
        "(target <= 1.5x), its commit charge %.1f MiB = %.2fx; F9 %.1f MiB = %.2fx the numbered "
        "text%s\n"
        "    status after open: %s\n",
        lines, length, textMiB, cli, open, open / cli, openProgress.c_str(), number, number / cli,
        numberProgress.c_str(), save, same ? "equals" : "DIFFERS FROM", paste,
        pasteProgress.c_str(), openKeys.median * 1e3, openKeys.worstOfFirst * 1e3,
        numberKeys.median * 1e3, numberKeys.worstOfFirst * 1e3, idleMiB, openPeakMiB,
        openPeakMiB / textMiB, openCommitMiB, openCommitMiB / textMiB, numberPeakMiB,
        numberPeakMiB / numberedMiB,
        peaksReset ? "" : " (peaks since the start: the system keeps no resettable peak)",
        status.c_str());
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return same ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES |
                                                       ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0)
        return RunCommands(std::stol(argv[2]), std::stoi(argv[3]));

    std::vector<std::string> sizes;
    std::vector<std::string> lengths;
    for (int i = 1; i < argc; ++i) {
        const bool length = std::strcmp(argv[i], "--length") == 0 && i + 1 < argc;
        const char* figure = length ? argv[++i] : argv[i];
        if (std::atol(figure) <= 0) {
            std::fprintf(stderr, "usage: win32_window_bench [--length BYTES]... [lines...]\n");
            return 2;
        }
        (length ? lengths : sizes).emplace_back(figure);
    }
    if (sizes.empty())
        sizes.emplace_back("1000000");
    if (lengths.empty())
        lengths = {"10", "50"};
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::printf("Torvane.exe's window commands: open, keys at the end, F9, save\n");
    std::fflush(stdout);
    int result = 0;
    for (const std::string& size : sizes) {
        for (const std::string& length : lengths) {
            const torvane::testing::ProcessResult child =
                torvane::testing::RunProcess(Narrow(self), {{"--one", size, length}});
            std::fputs(child.out.c_str(), stdout);
            std::fputs(child.err.c_str(), stderr);
            std::fputs(child.failure.c_str(), stderr);
            std::fflush(stdout);
            result |= child.status;
        }
    }
    return result;
}
