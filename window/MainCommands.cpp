#include "window/MainCommands.h"

#include "core/Settings.h"
#include "core/StreamNumbering.h"
#include "core/TextFile.h"
#include "core/TextLines.h"
#include "core/UserError.h"
#include "core/os/Memory.h"
#include "window/Layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace torvane {
namespace {

// The size of the pieces a text goes into the editor in, and of those the editor's text is read
// in: large enough that the per-piece work vanishes, small enough that no piece is a second copy
// of a large text.
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;

// Progress captions of the long commands.
constexpr std::string_view kOpenProgress = "Открытие файла";
constexpr std::string_view kPasteProgress = "Вставка текста";
constexpr std::string_view kNumberProgress = "Нумерование строк";

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > kUnbounded / a ? kUnbounded : a * b;
}

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b)
{
    return b > kUnbounded - a ? kUnbounded : a + b;
}

// Fails with std::bad_alloc unless bytes of memory can be had now.
void EnsureMemoryFor(std::uint64_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    void* probe = std::malloc(static_cast<std::size_t>(bytes));
    if (!probe)
        throw std::bad_alloc();
    std::free(probe);
}

// Gives the memory a command freed back to the system on every path out of it, so that a
// command on a big text does not leave the process at its peak.
struct GiveBackMemory
{
    GiveBackMemory() = default;
    GiveBackMemory(const GiveBackMemory&) = delete;
    GiveBackMemory& operator=(const GiveBackMemory&) = delete;
    ~GiveBackMemory() { os::ReturnFreeMemory(); }
};

// The busy cursor for as long as it lives, however the command around it ends.
class Busy
{
public:
    explicit Busy(BusyIndicator& indicator) : indicator_(indicator) { indicator_.beginBusy(); }
    ~Busy() { indicator_.endBusy(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    BusyIndicator& indicator_;
};

// A field's text as one line: what comes before its first line break. A field holds one line;
// a break that got in anyway would split every numbered line and not read back from the
// settings file as it was written.
std::string FieldText(std::string text)
{
    text.resize(std::min(text.find_first_of("\r\n"), text.size()));
    return text;
}

// The end of the run of whole lines that starts at position and reaches at least kPieceBytes
// (or the end of text).
std::size_t PieceEnd(std::string_view text, std::size_t position)
{
    const std::size_t end = position + std::min(kPieceBytes, text.size() - position);
    if (end == text.size())
        return end;
    const std::size_t lineEnd = text.find('\n', end - 1);
    return lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
}

// One phase of a command's progress: its own done and total become the part from first/parts
// to last/parts of the whole.
class PhaseProgress final : public Progress
{
public:
    PhaseProgress(Progress& whole, std::uint64_t first, std::uint64_t last, std::uint64_t parts)
        : whole_(whole), first_(first), last_(last), parts_(parts)
    {}
    bool advance(std::uint64_t done, std::uint64_t total) override
    {
        constexpr std::uint64_t kScale = 1 << 20;
        const auto within =
            total == 0 ? 0 : static_cast<std::uint64_t>(static_cast<double>(done) / total * kScale);
        return whole_.advance(first_ * kScale + within * (last_ - first_), parts_ * kScale);
    }

private:
    Progress& whole_;
    std::uint64_t first_;
    std::uint64_t last_;
    std::uint64_t parts_;
};

// Where a window's title bar is taken to be: a little inside the frame's top-left corner.
constexpr std::int64_t kTitleBarX = 60;
constexpr std::int64_t kTitleBarY = 10;

} // namespace

EmptyLineMode EmptyLineModeOfItem(int item)
{
    switch (item) {
    case 0:
        return EmptyLineMode::Number;
    case 1:
        return EmptyLineMode::Skip;
    default:
        return EmptyLineMode::Delete;
    }
}

NumberAlignment AlignmentOfItem(int item)
{
    return item == 0 ? NumberAlignment::Left : NumberAlignment::Right;
}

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

ScreenRect CentredOnDesktop(std::int64_t width, std::int64_t height, const ScreenRect& desktop)
{
    return {std::max<std::int64_t>((desktop.width - width) / 2, 0),
            std::max<std::int64_t>((desktop.height - height) / 2, 0), width, height};
}

void ShowError(ErrorBox& errors, std::string_view message)
{
    errors.show(kApplicationTitle, WithFullStop(message));
}

void EnsureRoomFor(const EditorText& editor, std::string_view text)
{
    // A UTF-8 text never has more UTF-16 units than bytes.
    EnsureRoomFor(editor, CountLines(text), text.size());
}

void EnsureRoomFor(const EditorText& editor, std::uint64_t lines, std::uint64_t utf16Units)
{
    EnsureMemoryFor(editor.memoryToHold(lines, utf16Units));
}

MainCommands::MainCommands(FrontEnd front, std::string settingsPath)
    : SettingsFile(std::move(settingsPath)), front_(front)
{}

void MainCommands::FormCreate()
{
    const Settings settings = LoadSettings(SettingsFile);
    // The stored position is kept when its title bar lies on a present screen; a first run, or a
    // position left behind by a screen that is gone, is centred at the first showing instead.
    const bool positionStored = !SettingsFile.ReadString(kSettingsSection, "Left", "").empty() &&
                                !SettingsFile.ReadString(kSettingsSection, "Top", "").empty();
    const std::optional<ScreenRect> screen =
        positionStored ? front_.screens.availableAreaAt(std::int64_t{settings.left} + kTitleBarX,
                                                        std::int64_t{settings.top} + kTitleBarY)
                       : std::nullopt;
    positionKept_ = screen.has_value();

    // All in 64 bits, so that no stored value, however far out, overflows. The window fits the
    // available area of its screen, but is never below the minimum width nor so low that the
    // title bar and the toolbar are out of view.
    constexpr std::int64_t kLowest = kDesignFrameHeight + kMinimumClientHeight;
    const ScreenRect area = screen ? *screen : front_.screens.primaryAvailableArea();
    const std::int64_t width = std::min(std::max<std::int64_t>(settings.width, kMinimumWidth),
                                        std::max<std::int64_t>(area.width, kMinimumWidth));
    const std::int64_t height = std::min(std::max<std::int64_t>(settings.height, kLowest),
                                         std::max<std::int64_t>(area.height, kLowest));
    front_.frame.resize(width, height);
    if (positionKept_) {
        // A window that fits its screen lies wholly inside it (a position stored at another
        // scale would leave most of it outside); a larger one keeps its title bar where it was.
        std::int64_t left = settings.left;
        std::int64_t top = settings.top;
        if (width <= area.width && height <= area.height) {
            left = std::clamp(left, area.left, area.left + area.width - width);
            top = std::clamp(top, area.top, area.top + area.height - height);
        }
        front_.frame.moveTo(left, top);
    }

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
    const auto stored = [](std::int64_t value) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
    };
    Settings settings;
    settings.left = stored(bounds.left);
    settings.top = stored(bounds.top);
    settings.width = stored(bounds.width);
    settings.height = stored(bounds.height);
    settings.emptyLineItem = front_.options.emptyLineItem();
    settings.alignmentItem = front_.options.alignmentItem();
    settings.prefix = FieldText(front_.options.prefix());
    settings.suffix = FieldText(front_.options.suffix());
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
    const Busy busy(front_.busy);
    LoadedText loaded = LoadTextFile(file.path);
    if (loaded.status != FileStatus::Ok)
        throw UserError(FileErrorMessage(loaded.status, file.shownName));
    EnsureRoomFor(front_.editor, loaded.text);
    if (!replaceEditorText(loaded.text, kOpenProgress))
        return;
    loaded.text = std::string();
    textEncoding_ = loaded.encoding;
    strayByte_ = std::move(loaded.strayByte);
    showLineCount();
}

bool MainCommands::replaceEditorText(std::string_view text, std::string_view caption)
{
    const std::unique_ptr<Progress> progress = front_.busy.beginProgress(caption);
    std::size_t position = 0;
    return front_.editor.replaceText([&](std::string& piece) {
        // Asked after each piece, never before the first: a text of one piece shows nothing.
        if (position > 0 && !progress->advance(position, text.size()))
            return PieceStatus::Cancelled;
        const std::size_t end = PieceEnd(text, position);
        piece.append(text.substr(position, end - position));
        position = end;
        return position < text.size() ? PieceStatus::More : PieceStatus::Last;
    });
}

void MainCommands::TBut_SaveClick()
{
    std::optional<ChosenFile> file = front_.dialogs.runSaveDialog(saveMemory_);
    if (!file)
        return;
    saveMemory_.shownName = file->shownName;

    const GiveBackMemory giveBack;
    const Busy busy(front_.busy);
    std::string text;
    std::optional<std::vector<std::string>> pieces = front_.editor.textPieces(kPieceBytes, nullptr);
    for (std::string& piece : *pieces) {
        text += piece;
        piece = std::string();
    }
    const SavedText saved = SaveTextFile(file->path, text, textEncoding_, strayByte_);
    if (saved.status != FileStatus::Ok)
        throw UserError(FileErrorMessage(saved.status, file->shownName));
    textEncoding_ = saved.encoding;
    showLineCount();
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
    const Busy busy(front_.busy);
    front_.editor.selectAll();
    // A clipboard without text (an image, say) is left as it is, and so is the editor.
    std::optional<std::string> text = front_.clipboard.text();
    if (!text)
        return;
    front_.clipboard.setText(*text);
    std::string pasted = NormalizeLineBreaks(*text);
    text.reset();
    EnsureRoomFor(front_.editor, pasted);
    // The whole text is replaced: once in, it no longer came from a file. The editor's change
    // event shows the line count.
    if (replaceEditorText(pasted, kPasteProgress)) {
        textEncoding_ = TextEncoding::Utf8;
        strayByte_.clear();
    }
}

void MainCommands::TBut_NumClick()
{
    const GiveBackMemory giveBack;
    const Busy busy(front_.busy);
    const NumberingOptions options{FieldText(front_.options.prefix()),
                                   FieldText(front_.options.suffix()),
                                   EmptyLineModeOfItem(front_.options.emptyLineItem()),
                                   AlignmentOfItem(front_.options.alignmentItem())};

    // One progress for the whole command: reading the text is its first third, putting the
    // numbered text back the rest.
    const std::unique_ptr<Progress> progress = front_.busy.beginProgress(kNumberProgress);
    PhaseProgress reading(*progress, 0, 1, 3);
    PhaseProgress writing(*progress, 1, 3, 3);

    // WorkLines, the working copy of the editor's lines, holds their text in UTF-8 pieces of
    // whole lines, numbered a line at a time on their way back into the editor: a list of
    // separate strings would cost several times the text on short lines.
    std::optional<std::vector<std::string>> read = front_.editor.textPieces(kPieceBytes, &reading);
    if (!read)
        return;
    std::vector<std::string> WorkLines = std::move(*read);
    read.reset();
    std::uint64_t sourceBytes = 0;
    for (const std::string& piece : WorkLines)
        sourceBytes += piece.size();
    PieceNumberer numbered(WorkLines, options);
    const std::uint64_t lineCount = numbered.lineCount();

    const std::uint64_t headBytes = options.prefix.size() + options.suffix.size() +
                                    static_cast<std::uint64_t>(NumberWidth(lineCount));
    const std::uint64_t numberedBytes =
        SaturatingSum(sourceBytes + lineCount, SaturatingProduct(lineCount, headBytes));
    EnsureMemoryFor(front_.editor.memoryToHold(lineCount, numberedBytes));

    std::uint64_t produced = 0;
    const bool done = front_.editor.replaceText([&](std::string& piece) {
        if (produced > 0 && !writing.advance(std::min(produced, numberedBytes), numberedBytes))
            return PieceStatus::Cancelled;
        const bool more = numbered.fill(piece, kPieceBytes);
        produced += piece.size();
        return more ? PieceStatus::More : PieceStatus::Last;
    });
    if (done)
        front_.status.setText(NumberingResultText(numbered.result()));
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
        front_.clipboard.setText(front_.editor.selectedText());
        return true;
    }
    if ((key == EditorKey::V && onlyControl) || (key == EditorKey::Insert && onlyShift)) {
        const GiveBackMemory giveBack;
        const Busy busy(front_.busy);
        std::optional<std::string> text = front_.clipboard.text();
        if (!text)
            return true;
        front_.clipboard.setText(*text);
        const std::string pasted = NormalizeLineBreaks(*text);
        text.reset();
        EnsureRoomFor(front_.editor, pasted);
        front_.editor.insertAtSelection(pasted);
        return true;
    }
    return false;
}

bool MainCommands::AcceptsDrop(const std::vector<DroppedItem>& items)
{
    return items.size() == 1 && items.front().localFile;
}

void MainCommands::DropFiles(const std::vector<DroppedItem>& items)
{
    if (!AcceptsDrop(items))
        return;
    // The open dialog then starts at this file, as if it had been chosen there.
    openMemory_.shownName = items.front().file.shownName;
    run([this, &items] { openFile(items.front().file); });
}

} // namespace torvane
