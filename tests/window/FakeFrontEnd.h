#pragma once

// A front end for the window's rules that keeps everything in memory: the editor's text and
// selection, the option controls, the status line, scripted file dialogs and clipboard, the error
// boxes that would have been shown, the screens and the window's bounds.

#include "core/TextLines.h"
#include "core/UserError.h"
#include "window/FrontEnd.h"
#include "window/MainCommands.h"
#include "window/Worker.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::testing {

// The steps of a command that the fakes log in order, where a test asks for them: the progress
// begun, work run aside or on the window's thread, the clipboard read, the editor's text read in
// place, a new text begun.
using StepLog = std::vector<std::string>;

inline void LogStep(StepLog* log, const char* step)
{
    if (log)
        log->emplace_back(step);
}

class FakeEditor final : public EditorText
{
public:
    std::string text_;
    // The selection as byte offsets into the text.
    std::size_t selectionStart = 0;
    std::size_t selectionEnd = 0;
    int changeEvents = 0;
    // What holding a line and a byte costs; set high to stage a text that cannot be held.
    std::uint64_t bytesPerLine = 0;
    std::uint64_t bytesPerByte = 0;
    // The pieces the last load took, and the room (bytes and lines) asked for it.
    int piecesTaken = 0;
    std::uint64_t roomAsked = 0;
    std::uint64_t linesAsked = 0;
    // The undo steps: the text before each change that can be undone.
    std::vector<std::string> undoSteps;
    // The most bytes memoryToHold was asked about.
    mutable std::uint64_t largestBytesAsked = 0;
    // Called with each piece a load takes, before it takes it.
    std::function<void(std::string_view piece)> whileLoading;
    StepLog* steps = nullptr;

    std::uint64_t lineCount() const override { return CountLines(text_); }
    std::string_view text() const override
    {
        LogStep(steps, "text read");
        return text_;
    }
    std::string selectedText() const override
    {
        return text_.substr(selectionStart, selectionEnd - selectionStart);
    }
    EditorSelection selection() const override { return {selectionStart, selectionEnd}; }
    void setSelection(EditorSelection selection) override
    {
        selectionStart = static_cast<std::size_t>(std::min(selection.anchor, selection.caret));
        selectionEnd = static_cast<std::size_t>(std::max(selection.anchor, selection.caret));
    }
    void selectAll() override
    {
        selectionStart = 0;
        selectionEnd = text_.size();
    }
    void clear() override
    {
        text_.clear();
        selectionStart = selectionEnd = 0;
        undoSteps.clear();
        ++changeEvents;
    }
    std::unique_ptr<EditorLoad> beginLoad(std::uint64_t bytes, std::uint64_t lines) override
    {
        LogStep(steps, "load begun");
        roomAsked = bytes;
        linesAsked = lines;
        piecesTaken = 0;
        return std::make_unique<Load>(*this);
    }
    void finishLoad(std::unique_ptr<EditorLoad> load) override
    {
        text_ = std::move(static_cast<Load&>(*load).built);
        selectionStart = selectionEnd = 0;
        undoSteps.clear();
        ++changeEvents;
    }
    void insertAtSelection(std::string_view inserted) override
    {
        undoSteps.push_back(text_);
        text_.replace(selectionStart, selectionEnd - selectionStart, inserted);
        selectionStart = selectionEnd = selectionStart + inserted.size();
        ++changeEvents;
    }
    bool hasSelection() const override { return selectionEnd > selectionStart; }
    void deleteSelection() override
    {
        if (hasSelection())
            insertAtSelection({});
    }
    bool canUndo() const override { return !undoSteps.empty(); }
    void undo() override
    {
        if (undoSteps.empty())
            return;
        text_ = std::move(undoSteps.back());
        undoSteps.pop_back();
        selectionStart = selectionEnd = 0;
        ++changeEvents;
    }
    std::uint64_t memoryToHold(std::uint64_t lines, std::uint64_t bytes) const override
    {
        largestBytesAsked = std::max(largestBytesAsked, bytes);
        const auto product = [](std::uint64_t a, std::uint64_t b) {
            return a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a
                       ? std::numeric_limits<std::uint64_t>::max()
                       : a * b;
        };
        const std::uint64_t a = product(lines, bytesPerLine);
        const std::uint64_t b = product(bytes, bytesPerByte);
        return b > std::numeric_limits<std::uint64_t>::max() - a
                   ? std::numeric_limits<std::uint64_t>::max()
                   : a + b;
    }

private:
    class Load final : public EditorLoad
    {
    public:
        explicit Load(FakeEditor& editor) : editor_(editor) {}
        void append(std::string_view bytes) override
        {
            if (editor_.whileLoading)
                editor_.whileLoading(bytes);
            ++editor_.piecesTaken;
            built.append(bytes);
        }
        std::string built;

    private:
        FakeEditor& editor_;
    };
};

class FakeOptions final : public OptionControls
{
public:
    int emptyItem = 0;
    int alignItem = 1;
    std::string prefixText;
    std::string suffixText = ". ";

    int emptyLineItem() const override { return emptyItem; }
    void setEmptyLineItem(int index) override { emptyItem = index; }
    int alignmentItem() const override { return alignItem; }
    void setAlignmentItem(int index) override { alignItem = index; }
    std::string prefix() const override { return prefixText; }
    void setPrefix(std::string_view text) override { prefixText = text; }
    std::string suffix() const override { return suffixText; }
    void setSuffix(std::string_view text) override { suffixText = text; }
};

class FakeStatus final : public StatusLine
{
public:
    std::string text = "<design-time caption>";
    void setText(std::string_view shown) override { text = shown; }
};

// Answers each dialog with the next scripted answer: a file, or nothing (cancel). Records the
// memory each run started with.
class FakeDialogs final : public FileDialogs
{
public:
    std::deque<std::optional<ChosenFile>> openAnswers;
    std::deque<std::optional<ChosenFile>> saveAnswers;
    std::vector<std::string> openOffered;
    std::vector<std::string> saveOffered;

    std::optional<ChosenFile> runOpenDialog(DialogMemory& memory) override
    {
        return answer(memory, openAnswers, openOffered);
    }
    std::optional<ChosenFile> runSaveDialog(DialogMemory& memory) override
    {
        return answer(memory, saveAnswers, saveOffered);
    }

private:
    static std::optional<ChosenFile> answer(DialogMemory& memory,
                                            std::deque<std::optional<ChosenFile>>& answers,
                                            std::vector<std::string>& offered)
    {
        offered.push_back(memory.shownName);
        if (answers.empty())
            return std::nullopt;
        std::optional<ChosenFile> chosen = std::move(answers.front());
        answers.pop_front();
        return chosen;
    }
};

class FakeClipboard final : public Clipboard
{
public:
    std::optional<std::string> content;
    bool busy = false; // another program holds the clipboard
    int writes = 0;
    StepLog* steps = nullptr;

    std::optional<std::string> text() override
    {
        LogStep(steps, "clipboard read");
        if (busy)
            throw UserError("Cannot open clipboard");
        return content;
    }
    void setText(std::string_view text) override
    {
        if (busy)
            throw UserError("Cannot open clipboard");
        content = std::string(text);
        ++writes;
    }
};

class FakeErrorBox final : public ErrorBox
{
public:
    std::vector<std::string> captions;
    std::vector<std::string> messages;
    void show(std::string_view caption, std::string_view text) override
    {
        captions.emplace_back(caption);
        messages.emplace_back(text);
    }
};

// Counts the busy cursor's uses and cancels a long command at its cancelAt-th progress report
// (never when negative). Work set aside runs on a worker thread, as in the windows.
class FakeBusy final : public BusyIndicator
{
public:
    int depth = 0;
    int uses = 0;
    int cancelAt = -1;
    int reports = 0;
    int workersRun = 0;
    std::vector<std::string> captions;

    void beginBusy() override
    {
        ++depth;
        ++uses;
    }
    void endBusy() override { --depth; }
    StepLog* steps = nullptr;

    std::unique_ptr<Progress> beginProgress(std::string_view caption) override
    {
        LogStep(steps, "progress");
        captions.emplace_back(caption);
        return std::make_unique<Reporter>(*this);
    }
    // Called on the window's thread while the work runs aside, as the windows' loops take
    // events meanwhile.
    std::function<void()> whileAside;

    void runAside(Progress&, const std::function<void()>& work) override
    {
        LogStep(steps, "aside");
        ++workersRun;
        Worker worker(work, {});
        if (whileAside)
            whileAside();
        worker.finish();
    }
    void runOnWindowThread(Progress&, const std::function<void()>& step) override
    {
        LogStep(steps, "window step");
        step();
    }

private:
    class Reporter final : public Progress
    {
    public:
        explicit Reporter(FakeBusy& busy) : busy_(busy) {}
        bool advance(std::uint64_t, std::uint64_t) override
        {
            return busy_.cancelAt < 0 || busy_.reports++ < busy_.cancelAt;
        }

    private:
        FakeBusy& busy_;
    };
};

class FakeScreens final : public Screens
{
public:
    std::vector<ScreenRect> available{{0, 0, 1280, 770}};
    ScreenRect wholeDesktop{0, 0, 1280, 800};

    std::optional<ScreenRect> availableAreaAt(std::int64_t x, std::int64_t y) const override
    {
        for (const ScreenRect& area : available) {
            if (x >= area.left && x < area.left + area.width && y >= area.top &&
                y < area.top + area.height)
                return area;
        }
        return std::nullopt;
    }
    ScreenRect primaryAvailableArea() const override { return available.front(); }
    ScreenRect desktop() const override { return wholeDesktop; }
};

class FakeFrame final : public WindowFrame
{
public:
    ScreenRect place{0, 0, 0, 0};
    bool moved = false;
    int closeRequests = 0;

    ScreenRect bounds() const override { return place; }
    void resize(std::int64_t width, std::int64_t height) override
    {
        place.width = width;
        place.height = height;
    }
    void moveTo(std::int64_t left, std::int64_t top) override
    {
        place.left = left;
        place.top = top;
        moved = true;
    }
    void close() override { ++closeRequests; }
};

class FakeHelp final : public HelpWindowFront
{
public:
    int shown = 0;
    void showHelp() override { ++shown; }
};

// All the fakes, and the rules over them.
struct FakeWindow
{
    explicit FakeWindow(std::string settingsPath)
        : commands(
              {editor, options, status, dialogs, clipboard, errors, busy, screens, frame, help},
              std::move(settingsPath))
    {
        editor.steps = &steps;
        clipboard.steps = &steps;
        busy.steps = &steps;
    }

    StepLog steps;

    FakeEditor editor;
    FakeOptions options;
    FakeStatus status;
    FakeDialogs dialogs;
    FakeClipboard clipboard;
    FakeErrorBox errors;
    FakeBusy busy;
    FakeScreens screens;
    FakeFrame frame;
    FakeHelp help;
    MainCommands commands;
};

} // namespace torvane::testing
