#include "window/MainCommands.h"

#include "core/Settings.h"
#include "core/StreamNumbering.h"
#include "core/TextFile.h"
#include "core/TextLines.h"
#include "core/UserError.h"
#include "core/os/Memory.h"
#include "window/Layout.h"
#include "window/LongCommand.h"
#include "window/MemoryGuard.h"
#include "window/SettingsLocation.h"
#include "window/WindowPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace torvane {
namespace {

// A failure's message, followed where there is one by where a copy of the file's earlier content
// lies: the one box tells both.
std::string WithLeftOverCopy(const std::string& failure, std::string_view fileName,
                             std::string_view copy)
{
    if (copy.empty())
        return failure;
    return WithFullStop(failure) + "\n" + LeftOverCopyMessage(fileName, copy);
}

// A field's text as one line: what comes before its first line break. A field holds one line;
// a break that got in anyway would split every numbered line and not read back from the
// settings file as it was written.
std::string FieldText(std::string_view text)
{
    return std::string(FirstLine(text));
}

// The settings' first-run values are the design's: the window's designed size, and option items
// that number as torvane-number does when given no options.
static_assert(SettingDefault(&Settings::width) == kDesignClientWidth + kDesignFrameWidth);
static_assert(SettingDefault(&Settings::height) == kDesignClientHeight + kDesignFrameHeight);
static_assert(EmptyLineModeOfItem(SettingDefault(&Settings::emptyLineItem)) ==
              NumberingOptions{}.emptyLineMode);
static_assert(AlignmentOfItem(SettingDefault(&Settings::alignmentItem)) ==
              NumberingOptions{}.alignment);

} // namespace

int ClampedItem(int item, int itemCount)
{
    return std::clamp(item, -1, itemCount - 1);
}

std::string_view AccessibleName(const CommandEntry& command)
{
    const std::size_t key = command.hint.find("  (");
    return command.hint.substr(0, key);
}

std::string_view AccessibleDescription(const CommandEntry& command)
{
    const std::size_t key = command.hint.find("  (");
    if (key == std::string_view::npos)
        return {};
    std::string_view keys = command.hint.substr(key + 3);
    keys.remove_suffix(keys.empty() ? 0 : 1);
    return keys;
}

std::string PastedText(std::string_view text)
{
    return NormalizeLineBreaks(text);
}

void ShowError(ErrorBox& errors, std::string_view message)
{
    errors.show(kApplicationTitle, WithFullStop(message));
}

MainCommands::MainCommands(FrontEnd front, std::string settingsPath)
    : SettingsFile(settingsPath), front_(front), settingsPath_(std::move(settingsPath))
{}

void MainCommands::FormCreate()
{
    const Settings settings = LoadSettings(SettingsFile);
    const Placement placement =
        PlacementFromStored(settings.left, settings.top, settings.width, settings.height,
                            PositionStored(SettingsFile), front_.screens);
    positionKept_ = placement.left.has_value();
    front_.frame.resize(placement.width, placement.height);
    if (positionKept_)
        front_.frame.moveTo(*placement.left, *placement.top);

    front_.options.setEmptyLineItem(
        ClampedItem(settings.emptyLineItem, static_cast<int>(std::size(kEmptyLineItems))));
    front_.options.setAlignmentItem(
        ClampedItem(settings.alignmentItem, static_cast<int>(std::size(kAlignmentItems))));
    front_.options.setPrefix(settings.prefix);
    front_.options.setSuffix(settings.suffix);
    front_.status.setText({});
}

void MainCommands::FormFirstShow()
{
    if (firstShowDone_)
        return;
    firstShowDone_ = true;
    if (positionKept_)
        return;
    const ScreenRect window = front_.frame.bounds();
    const ScreenRect place =
        CentredOnDesktop(window.width, window.height, front_.screens.desktop());
    front_.frame.moveTo(place.left, place.top);
}

void MainCommands::FormClose()
{
    const ScreenRect bounds = front_.frame.bounds();
    Settings settings;
    settings.left = StoredBound(bounds.left);
    settings.top = StoredBound(bounds.top);
    settings.width = StoredBound(bounds.width);
    settings.height = StoredBound(bounds.height);
    settings.emptyLineItem = front_.options.emptyLineItem();
    settings.alignmentItem = front_.options.alignmentItem();
    settings.prefix = FieldText(front_.options.prefix());
    settings.suffix = FieldText(front_.options.suffix());
    // A folder that cannot be made is reported by the write that follows.
    MakeSettingsFolder(settingsPath_);
    if (!SaveSettings(SettingsFile, settings).ok())
        throw UserError(SettingsFile.WriteErrorMessage());
}

bool MainCommands::CloseRequested()
{
    return run([this] { FormClose(); });
}

void MainCommands::showLineCount()
{
    front_.status.setText(LineCountText(front_.editor.lineCount()));
}

void MainCommands::TBut_NewClick()
{
    const GiveBackMemory giveBack;
    front_.editor.clear();
    textEncoding_ = TextEncoding::Utf8;
    strayByte_.clear();
    front_.status.setText({});
}

void MainCommands::TBut_OpenClick()
{
    std::optional<ChosenFile> file = front_.dialogs.runOpenDialog(openMemory_);
    if (!file)
        return;
    // The dialog offers this name next time, also when reading the file fails.
    openMemory_.shownName = file->shownName;
    openFile(*file);
}

void MainCommands::openFile(const ChosenFile& file)
{
    const GiveBackMemory giveBack;
    const BusyCursor busy(front_.busy);
    const std::unique_ptr<Progress> progress = front_.busy.beginProgress(kOpenProgress);
    // The first pass over the file, which decides its encoding and measures its text, is the first
    // quarter of the command; the second, which decodes the text into the editor, the rest.
    PhaseProgress measuring(*progress, 0, 1, 4);
    PhaseProgress filling(*progress, 1, 4, 4);

    std::optional<TextFileReader> reader;
    bool measured = false;
    runAside(*progress, [&] {
        reader.emplace(file.path);
        // A file the editor could not hold is given up as soon as its size, or what has been
        // read of a file that reports none (under /proc), says so: it is never read whole first.
        measured = reader->measure(
            [this](std::uint64_t bytes) { return MightHoldFileOf(front_.editor, bytes); },
            [&measuring](std::uint64_t done, std::uint64_t total) {
                return measuring.advance(total > 0 ? std::min(done, total) : 0,
                                         total > 0 ? total : 1);
            });
        if (measured)
            EnsureRoomFor(front_.editor, reader->textLines(), reader->textBytes());
    });
    const auto throwIfFailed = [&] {
        const LoadedText& loaded = reader->loaded();
        if (loaded.status == FileStatus::TooLarge)
            throw std::bad_alloc();
        if (loaded.status != FileStatus::Ok)
            throw UserError(WithLeftOverCopy(FileErrorMessage(loaded.status, file.shownName),
                                             file.shownName, loaded.leftOverCopy));
    };
    throwIfFailed();
    if (!measured)
        return;
    // The editor's new document is made on the window's thread, with room for the whole text;
    // the worker fills it as the text is decoded.
    std::unique_ptr<EditorLoad> load =
        beginLoad(*progress, reader->textBytes(), reader->textLines());
    bool complete = false;
    runAside(*progress, [&] {
        complete = reader->decode([&load](std::string_view piece) { load->append(piece); },
                                  [&filling](std::uint64_t done, std::uint64_t total) {
                                      return filling.advance(done, total);
                                  });
    });
    throwIfFailed();
    if (!complete)
        return;
    front_.editor.finishLoad(std::move(load));
    const LoadedText& loaded = reader->loaded();
    textEncoding_ = loaded.encoding;
    strayByte_ = loaded.strayByte;
    showLineCount();
    // The text is in; the user is told where its earlier, perhaps whole, content lies.
    if (!loaded.leftOverCopy.empty())
        throw UserError(LeftOverCopyMessage(file.shownName, loaded.leftOverCopy));
}

bool MainCommands::replaceEditorText(PreparedText& text, Progress& phase, Progress& progress)
{
    std::unique_ptr<EditorLoad> load = beginLoad(progress, text.text.size(), text.lines);
    bool complete = false;
    runAside(progress, [&] {
        // The text's memory goes back as the load takes it, before the swap.
        complete = LoadInPieces(*load, text.text, phase);
    });
    if (!complete)
        return false;
    front_.editor.finishLoad(std::move(load));
    return true;
}

std::unique_ptr<EditorLoad> MainCommands::beginLoad(Progress& progress, std::uint64_t bytes,
                                                    std::uint64_t lines)
{
    if (bytes < kLongReservationBytes)
        return front_.editor.beginLoad(bytes, lines);
    std::unique_ptr<EditorLoad> load;
    runOnWindowThread(progress, [&] { load = front_.editor.beginLoad(bytes, lines); });
    return load;
}

void MainCommands::runAside(Progress& progress, const std::function<void()>& work)
{
    const CommandGate::Shut shut(gate_);
    front_.busy.runAside(progress, work);
}

void MainCommands::runOnWindowThread(Progress& progress, const std::function<void()>& step)
{
    const CommandGate::Shut shut(gate_);
    front_.busy.runOnWindowThread(progress, step);
}

void MainCommands::TBut_SaveClick()
{
    std::optional<ChosenFile> file = front_.dialogs.runSaveDialog(saveMemory_);
    if (!file)
        return;
    saveMemory_.shownName = file->shownName;

    const GiveBackMemory giveBack;
    const BusyCursor busy(front_.busy);
    // Written from the editor's own text, read in place.
    const SavedText saved =
        SaveTextFile(file->path, front_.editor.text(), textEncoding_, strayByte_);
    if (saved.status != FileStatus::Ok)
        throw UserError(WithLeftOverCopy(FileErrorMessage(saved.status, file->shownName),
                                         file->shownName, saved.leftOverCopy));
    textEncoding_ = saved.encoding;
    showLineCount();
    // Saved; the user is told of a copy an earlier save that did not finish left behind.
    if (!saved.leftOverCopy.empty())
        throw UserError(LeftOverCopyMessage(file->shownName, saved.leftOverCopy));
}

void MainCommands::TBut_CopyClick()
{
    front_.editor.selectAll();
    // setText leaves the text as the clipboard's only format: plain text for every program.
    front_.clipboard.setText(front_.editor.selectedText());
    showLineCount();
}

void MainCommands::TBut_PasteClick()
{
    const GiveBackMemory giveBack;
    const BusyCursor busy(front_.busy);
    // The progress is begun at the key: reading a large clipboard may take seconds.
    const std::unique_ptr<Progress> progress = front_.busy.beginProgress(kPasteProgress);
    PhaseProgress preparing(*progress, 0, 1, 3);
    PhaseProgress filling(*progress, 1, 3, 3);
    // A cancel puts the selection back, so that the next key does not replace the whole text.
    const EditorSelection before = front_.editor.selection();
    front_.editor.selectAll();
    std::optional<std::string> text;
    runOnWindowThread(*progress, [&] { text = plainClipboardText(); });
    // A clipboard without text (an image, say) is left as it is, and so is the editor.
    if (!text)
        return;

    PreparedText pasted;
    bool cancelled = false;
    runAside(*progress, [&] {
        pasted = textToInsert(*text);
        text.reset();
        cancelled = !preparing.advance(1, 1);
    });
    // The whole text is replaced: once in, it no longer came from a file. The editor's change
    // event shows the line count.
    if (!cancelled && replaceEditorText(pasted, filling, *progress)) {
        textEncoding_ = TextEncoding::Utf8;
        strayByte_.clear();
        return;
    }
    front_.editor.setSelection(before);
}

void MainCommands::TBut_NumClick()
{
    const GiveBackMemory giveBack;
    const BusyCursor busy(front_.busy);
    const std::unique_ptr<Progress> progress = front_.busy.beginProgress(kNumberProgress);
    const NumberingOptions options{FieldText(front_.options.prefix()),
                                   FieldText(front_.options.suffix()),
                                   EmptyLineModeOfItem(front_.options.emptyLineItem()),
                                   AlignmentOfItem(front_.options.alignmentItem())};

    // WorkLines, the working copy of the editor's lines, is the editor's own text read in place:
    // the window takes no input while the command runs, so it stays as it is until the numbered
    // text takes its place. The numbered text is built beside it a piece at a time.
    // Each step before the work is instant: the text is read where it lies (at most the editor's
    // gap moves to its end), the count of lines is kept by the editor, and the memory check only
    // asks for memory it does not touch.
    const std::string_view WorkLines = front_.editor.text();
    const std::uint64_t lineCount = front_.editor.lineCount();
    const std::uint64_t headBytes = options.prefix.size() + options.suffix.size() +
                                    static_cast<std::uint64_t>(NumberWidth(lineCount));
    const std::uint64_t numberedBytes =
        SaturatingSum(WorkLines.size() + lineCount, SaturatingProduct(lineCount, headBytes));
    EnsureMemoryFor(front_.editor.memoryToHold(lineCount, numberedBytes));

    // The numbered text has as many lines as the text, or fewer when empty lines go.
    std::unique_ptr<EditorLoad> load = beginLoad(*progress, numberedBytes, lineCount);
    std::optional<NumberingResult> result;
    runAside(*progress, [&] {
        PieceNumberer numbered(WorkLines, options);
        std::string piece;
        piece.reserve(kPieceBytes + kPieceBytes / 2);
        for (bool more = true; more;) {
            if (numbered.consumed() > 0 &&
                !progress->advance(numbered.consumed(), WorkLines.size()))
                return;
            piece.clear();
            more = numbered.fill(piece, kPieceBytes);
            load->append(piece);
        }
        result = numbered.result();
    });
    if (!result)
        return;
    front_.editor.finishLoad(std::move(load));
    front_.status.setText(NumberingResultText(*result));
}

void MainCommands::TBut_HelpClick()
{
    front_.help.showHelp();
}

void MainCommands::TBut_CloseClick()
{
    front_.frame.close();
}

void MainCommands::REditChange()
{
    showLineCount();
}

bool MainCommands::REditKeyDown(EditorKey key, KeyModifiers modifiers)
{
    const bool onlyControl = modifiers.control && !modifiers.shift && !modifiers.alt;
    const bool onlyShift = modifiers.shift && !modifiers.control && !modifiers.alt;
    if ((key == EditorKey::C || key == EditorKey::Insert) && onlyControl) {
        copySelection();
        return true;
    }
    if ((key == EditorKey::V && onlyControl) || (key == EditorKey::Insert && onlyShift)) {
        pasteAtSelection();
        return true;
    }
    return false;
}

void MainCommands::copySelection()
{
    front_.clipboard.setText(front_.editor.selectedText());
}

void MainCommands::pasteAtSelection()
{
    const GiveBackMemory giveBack;
    const BusyCursor busy(front_.busy);
    if (const std::optional<std::string> text = plainClipboardText())
        insertPasted(*text);
}

std::optional<std::string> MainCommands::plainClipboardText()
{
    std::optional<std::string> text = front_.clipboard.text();
    if (text)
        front_.clipboard.setText(*text);
    return text;
}

PreparedText MainCommands::textToInsert(std::string_view text) const
{
    PreparedText pasted{PastedText(text)};
    pasted.lines = CountLines(pasted.text);
    EnsureRoomFor(front_.editor, pasted.lines, pasted.text.size());
    return pasted;
}

void MainCommands::insertPasted(std::string_view text)
{
    front_.editor.insertAtSelection(textToInsert(text).text);
}

void MainCommands::DropText(std::string_view text)
{
    const GiveBackMemory giveBack;
    insertPasted(text);
}

bool MainCommands::EditorMenuEnabled(EditorMenuCommand command) const
{
    if (!gate_.open())
        return false;
    switch (command) {
    case EditorMenuCommand::Undo:
        return front_.editor.canUndo();
    case EditorMenuCommand::Cut:
    case EditorMenuCommand::Copy:
    case EditorMenuCommand::Delete:
        return front_.editor.hasSelection();
    case EditorMenuCommand::Paste:
        return true;
    case EditorMenuCommand::SelectAll:
        return front_.editor.lineCount() > 0;
    }
    return false;
}

void MainCommands::EditorMenuChosen(EditorMenuCommand command)
{
    switch (command) {
    case EditorMenuCommand::Undo:
        front_.editor.undo();
        break;
    case EditorMenuCommand::Cut:
        copySelection();
        front_.editor.deleteSelection();
        break;
    case EditorMenuCommand::Copy:
        copySelection();
        break;
    case EditorMenuCommand::Paste:
        pasteAtSelection();
        break;
    case EditorMenuCommand::Delete:
        front_.editor.deleteSelection();
        break;
    case EditorMenuCommand::SelectAll:
        front_.editor.selectAll();
        break;
    }
}

bool MainCommands::AcceptsDrop(const std::vector<DroppedItem>& items)
{
    return items.size() == 1 && items.front().localFile;
}

void MainCommands::DropFiles(const std::vector<DroppedItem>& items)
{
    if (!AcceptsDrop(items))
        return;
    run([this, &items] {
        // The open dialog then starts at this file, as if it had been chosen there.
        openMemory_.shownName = items.front().file.shownName;
        openFile(items.front().file);
    });
}

} // namespace torvane
