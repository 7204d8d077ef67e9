/*
 * Drives MainCommands through FakeWindow's in-memory front end and checks each of the main
 * window's rules. These cover settings read at FormCreate and written on close, and where the
 * first showing puts the window. They also cover numbering under each empty-line and alignment
 * item, and open, paste and save in each encoding. Further tests check cancelled, refused and
 * failed commands, the order of a long command's steps, the gate that turns away every other
 * request while a command runs, the clipboard keys, drops, error messages and the command table.
 * Files live in temporary folders, and each test compares the fakes' recorded state, steps and
 * messages.
 */
#include "core/Numbering.h"
#include "core/TextLines.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/NumberingModel.h"
#include "tests/support/ProcessMemory.h"
#ifndef _WIN32
#include "tests/support/SystemCallStop.h"
#endif
#include "tests/window/FakeFrontEnd.h"
#include "window/MainCommands.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {
namespace {

using namespace std::string_literals;
using testing::FakeWindow;

// A window over a settings file in a fresh folder; FormCreate has run.
struct Window
{
    explicit Window(const std::string& settings = {})
    {
        // An empty string writes no file, so FormCreate takes the defaults.
        if (!settings.empty())
            testing::WriteBytes(settingsPath(), settings);
        // The window is built only after the settings file is written, because FormCreate reads
        // that file. dir is declared before window, so it already exists here and is removed only
        // after the window is gone.
        window = std::make_unique<FakeWindow>(settingsPath());
        window->commands.FormCreate();
    }
    std::string settingsPath() const { return dir.file("Torvane.ini"); }
    FakeWindow* operator->() { return window.get(); }

    testing::TempDir dir;
    std::unique_ptr<FakeWindow> window;
};

// Both the chosen path and the shown name are the full path, so a message that names shownName
// names the file's path.
ChosenFile FileIn(const testing::TempDir& dir, const std::string& name)
{
    return {dir.file(name), dir.file(name)};
}

TEST(MainCommandsTest, FirstRunTakesTheDefaultsAndIsCentredOnTheDesktop)
{
    Window w;
    // Before any showing, the window has the minimum size of 410 by 356, and FormCreate has
    // replaced the fake's design-time caption with an empty status.
    EXPECT_EQ(w->frame.place.width, 410);
    EXPECT_EQ(w->frame.place.height, 356);
    EXPECT_FALSE(w->frame.moved);
    EXPECT_EQ(w->options.emptyItem, 0);
    EXPECT_EQ(w->options.alignItem, 1);
    EXPECT_EQ(w->options.prefixText, "");
    EXPECT_EQ(w->options.suffixText, ". ");
    EXPECT_EQ(w->status.text, "");

    w->commands.FormFirstShow();
    // The window is centred on the whole desktop of 1280 by 800, not on the 770-high available
    // area: (1280 - 410) / 2 = 435 and (800 - 356) / 2 = 222.
    EXPECT_EQ(w->frame.place, (ScreenRect{435, 222, 410, 356}));
    // Only the first showing centres.
    w->frame.place.left = 7;
    w->commands.FormFirstShow();
    EXPECT_EQ(w->frame.place.left, 7);
}

TEST(MainCommandsTest, StoredBoundsBecomeAWindowOnTheScreen)
{
    struct Case
    {
        const char* name;
        const char* keys;
        ScreenRect expected;
        bool centred;
    };
    // Each case writes only the keys shown, and any key left out takes its default. Any height at
    // or below zero, down to the lowest int, becomes 53, and a size beyond the screen is cut to
    // the available area. A place off every screen, or a Left without a Top, centres the window as
    // on a first run. In the fitting case, 868 + 804 passes 1280, so left becomes 1280 - 804 =
    // 476. Likewise 404 + 658 passes 770, so top becomes 770 - 658 = 112.
    const Case cases[] = {
        {"sane place and size kept",
         "Left=100\nTop=50\nWidth=600\nHeight=400\n",
         {100, 50, 600, 400},
         false},
        {"narrow width becomes the minimum",
         "Left=100\nTop=50\nWidth=300\n",
         {100, 50, 410, 356},
         false},
        {"zero height keeps title bar and toolbar",
         "Left=10\nTop=10\nHeight=0\n",
         {10, 10, 410, 53},
         false},
        {"negative height", "Left=10\nTop=10\nHeight=-500\n", {10, 10, 410, 53}, false},
        {"lowest height", "Left=10\nTop=10\nHeight=-2147483648\n", {10, 10, 410, 53}, false},
        {"huge size fits the screen's available area",
         "Left=0\nTop=0\nWidth=2147483647\nHeight=2147483647\n",
         {0, 0, 1280, 770},
         false},
        {"position beyond every screen is centred",
         "Left=2147483647\nTop=2147483647\n",
         {435, 222, 410, 356},
         true},
        {"position left of every screen is centred",
         "Left=-5000\nTop=100\n",
         {435, 222, 410, 356},
         true},
        {"a window that fits is moved wholly inside its screen",
         "Left=868\nTop=404\nWidth=804\nHeight=658\n",
         {476, 112, 804, 658},
         false},
        {"left half off the screen comes in", "Left=-50\nTop=20\n", {0, 20, 410, 356}, false},
        {"position without Top is centred", "Left=100\n", {435, 222, 410, 356}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(std::string("[Option]\n") + c.keys);
        w->commands.FormFirstShow();
        EXPECT_EQ(w->frame.place, c.expected);
    }
}

TEST(MainCommandsTest, AWindowLargerThanItsScreenKeepsItsTitleBarWhereItWas)
{
    testing::TempDir dir;
    testing::WriteBytes(dir.file("Torvane.ini"), "[Option]\nLeft=100\nTop=50\nWidth=5000\n");
    FakeWindow w(dir.file("Torvane.ini"));
    w.screens.available = {{0, 0, 400, 300}};
    w.commands.FormCreate();
    w.commands.FormFirstShow();
    // The 5000 width ends at the 410 minimum even though the screen is only 400 wide. The default
    // height of 356 is cut to the screen's 300, and Left and Top stay as stored.
    EXPECT_EQ(w.frame.place, (ScreenRect{100, 50, 410, 300}));
}

TEST(MainCommandsTest, StoredItemsAreClampedAsTheGroupsHoldThem)
{
    struct Case
    {
        const char* keys;
        int empty;
        int align;
    };
    // An item past the end ends at the last item, which is 2 for Empty and 1 for Align, and any
    // negative value becomes -1, meaning no item. The last row's values end at 0 and 1, the
    // first-run defaults.
    const Case cases[] = {
        {"Empty=5\nAlign=7\n", 2, 1},
        {"Empty=-3\nAlign=-9\n", -1, -1},
        {"Empty=1\nAlign=0\n", 1, 0},
        {"Empty=abc\nAlign=0x1\n", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Window w(std::string("[Option]\n") + c.keys);
        EXPECT_EQ(w->options.emptyItem, c.empty);
        EXPECT_EQ(w->options.alignItem, c.align);
    }
}

TEST(MainCommandsTest, CloseWritesTheEightKeysAndAGroupWithoutItemAsMinusOne)
{
    Window w;
    w->options.emptyItem = -1;
    w->frame.place = {12, -34, 500, 400};
    w->options.prefixText = " [";
    w->options.suffixText = "] ";
    ASSERT_TRUE(w->commands.CloseRequested());
    // The keys come in a fixed order, each line ended by CR LF. Prefix and suffix are written with
    // their spaces and no quotes, and Top keeps its negative value.
    EXPECT_EQ(testing::ReadBytes(w.settingsPath()),
              "[Option]\r\nLeft=12\r\nTop=-34\r\nWidth=500\r\nHeight=400\r\nEmpty=-1\r\n"
              "Align=1\r\nBefor= [\r\nAfter=] \r\n");
}

TEST(MainCommandsTest, AFieldHoldsOneLineWhateverGotIntoIt)
{
    Window w;
    w->options.prefixText = "<\r\n>";
    w->options.suffixText = ".\nx";
    w->editor.text_ = "a\nb\n";
    w->commands.TBut_NumClick();
    // Each field was cut at its first line break, whether CR or LF, so the numbers read "<1." with
    // no space. Those cut values are also what the close writes and what the next run reads back.
    EXPECT_EQ(w->editor.text_, "<1.a\n<2.b\n");
    ASSERT_TRUE(w->commands.CloseRequested());

    FakeWindow next(w.settingsPath());
    next.commands.FormCreate();
    EXPECT_EQ(next.options.prefixText, "<");
    EXPECT_EQ(next.options.suffixText, ".");
}

TEST(MainCommandsTest, ARefusedSettingsWriteKeepsTheWindowOpenAndRetries)
{
    Window w;
    // A folder where the file should be: every write is refused, also for root.
    std::filesystem::create_directory(testing::PathOf(w.settingsPath()));
    // A directory sitting at the settings path makes the write fail. CloseRequested then answers
    // false so the window stays open, and the error box names the path.
    EXPECT_FALSE(w->commands.CloseRequested());
    ASSERT_EQ(w->errors.messages.size(), 1u);
    EXPECT_EQ(w->errors.captions[0], kApplicationTitle);
    EXPECT_EQ(w->errors.messages[0], "Unable to write to " + w.settingsPath() + ".");

    std::filesystem::remove(testing::PathOf(w.settingsPath()));
    // With the folder removed, the same close succeeds and writes the current suffix.
    EXPECT_TRUE(w->commands.CloseRequested());
    EXPECT_NE(testing::ReadBytes(w.settingsPath()).find("After=. "), std::string::npos);
}

TEST(MainCommandsTest, TheFirstCloseMakesTheSettingsFolderAndTheNextRunReadsIt)
{
    testing::TempDir dir;
    // The user's own folder, which does not exist before the settings are first written.
    const std::string settingsPath = dir.file("config/Torvane/Torvane.ini");
    {
        FakeWindow first(settingsPath);
        first.commands.FormCreate();
        // FormCreate makes no folder; only the first close creates the missing folders along the
        // path.
        ASSERT_FALSE(std::filesystem::exists(testing::PathOf(dir.file("config"))));
        first.options.suffixText = ") ";
        EXPECT_TRUE(first.commands.CloseRequested());
        EXPECT_EQ(first.errors.messages, std::vector<std::string>{});
    }
    FakeWindow next(settingsPath);
    next.commands.FormCreate();
    EXPECT_EQ(next.options.suffixText, ") ");
}

TEST(MainCommandsTest, CloseButtonAsksTheWindowToClose)
{
    Window w;
    w->commands.TBut_CloseClick();
    EXPECT_EQ(w->frame.closeRequests, 1);
}

TEST(MainCommandsTest, NumberingFollowsTheChosenItems)
{
    struct Case
    {
        int empty;
        int align;
        const char* expected;
        const char* status;
    };
    // Ten lines, two of them empty and one beginning with a space.
    const char* const text = "a\n\n b\nc\n\nd\ne\nf\ng\nh\n";
    // Empty item 0 numbers every line, item 1 leaves empty lines unnumbered and numbers only the
    // rest, and item 2 drops empty lines. Align 1 pads each number to the width of the widest, 10,
    // while align 0 leaves numbers unpadded. The status gives the lines left and how many of them
    // were numbered.
    const Case cases[] = {
        {0, 1, " 1. a\n 2. \n 3.  b\n 4. c\n 5. \n 6. d\n 7. e\n 8. f\n 9. g\n10. h\n",
         "Всего строк: 10, из них пронумеровано: 10"},
        {1, 0, "1. a\n\n2.  b\n3. c\n\n4. d\n5. e\n6. f\n7. g\n8. h\n",
         "Всего строк: 10, из них пронумеровано: 8"},
        {2, 1, " 1. a\n 2.  b\n 3. c\n 4. d\n 5. e\n 6. f\n 7. g\n 8. h\n",
         "Всего строк: 8, из них пронумеровано: 8"},
        // No item chosen: empty lines removed, numbers padded on the right.
        {-1, -1, " 1. a\n 2.  b\n 3. c\n 4. d\n 5. e\n 6. f\n 7. g\n 8. h\n",
         "Всего строк: 8, из них пронумеровано: 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Window w;
        w->editor.text_ = text;
        w->options.emptyItem = c.empty;
        w->options.alignItem = c.align;
        w->commands.TBut_NumClick();
        EXPECT_EQ(w->editor.text_, c.expected);
        EXPECT_EQ(w->status.text, c.status);
        // The busy cursor has been ended as many times as it was begun.
        EXPECT_EQ(w->busy.depth, 0);
    }
}

TEST(MainCommandsTest, NumberingATextOfManyPiecesAgreesWithTheListPass)
{
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += i % 7 == 0 ? std::string(i % 3, ' ') + "\n" : "line " + std::to_string(i) + "\n";
    text += "last without break";
    for (int empty = 0; empty < 3; ++empty) {
        SCOPED_TRACE(empty);
        Window w;
        w->editor.text_ = text;
        w->options.emptyItem = empty;
        w->options.prefixText = "[";
        w->commands.TBut_NumClick();
        EXPECT_GT(w->editor.piecesTaken, 1);

        TextLines lines = SplitLines(text);
        // The model's list pass over the same lines, with the same prefix, suffix, item and right
        // alignment, gives the expected text and status.
        const NumberingResult result = model::NumberLines(
            lines, {"[", ". ", EmptyLineModeOfItem(empty), NumberAlignment::Right});
        EXPECT_EQ(w->editor.text_, JoinLines(lines, "\n"));
        EXPECT_EQ(w->status.text, NumberingResultText(result));
    }
}

TEST(MainCommandsTest, ACancelledCommandLeavesEverythingAsItWas)
{
    testing::TempDir files;
    std::string big;
    std::string old;
    for (int i = 0; i < 200000; ++i) {
        big += "line of a big text " + std::to_string(i) + "\n";
        old += "old line " + std::to_string(i) + "\n";
    }
    // A UTF-8 file with its byte order mark; had the open finished, the encoding would have become
    // Utf8Bom.
    testing::WriteBytes(files.file("big.txt"), "\xEF\xBB\xBF" + big);

    // cancelAt 0, 1 and 2 cancel at the first, second or third progress report. The fake counts
    // reports across commands, so reports is reset to 0 before each of the three commands so that
    // each is cancelled at the same report.
    for (int cancelAt = 0; cancelAt < 3; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        Window w;
        w->editor.text_ = old;
        w->status.text = "Всего строк: 200000";
        w->clipboard.content = big;
        w->editor.selectionStart = 4;
        w->editor.selectionEnd = 9;

        w->busy.reports = 0;
        w->busy.cancelAt = cancelAt;
        w->commands.TBut_NumClick();
        w->busy.reports = 0;
        w->dialogs.openAnswers.push_back(ChosenFile{files.file("big.txt"), "big.txt"});
        w->commands.TBut_OpenClick();
        w->busy.reports = 0;
        w->commands.TBut_PasteClick();

        EXPECT_TRUE(w->editor.text_ == old);
        // Even the selection, from byte 4 to byte 9, is as it was, and no change event was raised.
        EXPECT_EQ(w->editor.selection(), (EditorSelection{4, 9}));
        EXPECT_EQ(w->editor.changeEvents, 0);
        EXPECT_EQ(w->status.text, "Всего строк: 200000");
        EXPECT_EQ(w->commands.textEncoding(), TextEncoding::Utf8);
        EXPECT_TRUE(w->errors.messages.empty());
        EXPECT_EQ(w->busy.depth, 0);
    }
}

// A long command shows its progress from the key: the progress is begun before the clipboard is
// read, the editor's text is read in place or a new text is begun, and what may be long runs as a
// part of it: aside, or, for the clipboard, which only the window's thread may read, on that
// thread with the progress window up.
TEST(MainCommandsTest, ALongCommandBeginsItsProgressBeforeAnythingLong)
{
    testing::TempDir files;
    testing::WriteBytes(files.file("in.txt"), "one\r\ntwo\r\n");
    // Open decodes aside, begins the load, then fills it aside. Paste reads the clipboard in a
    // window step before its aside parts. Numbering reads the editor's text in place. In each case
    // the progress comes first.
    const struct
    {
        const char* name;
        void (MainCommands::*handler)();
        std::vector<std::string> steps;
    } cases[] = {
        {"open", &MainCommands::TBut_OpenClick, {"progress", "aside", "load begun", "aside"}},
        {"paste",
         &MainCommands::TBut_PasteClick,
         {"progress", "window step", "clipboard read", "aside", "load begun", "aside"}},
        {"number", &MainCommands::TBut_NumClick, {"progress", "text read", "load begun", "aside"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w->editor.text_ = "a\nb\n";
        w->clipboard.content = "pasted\n";
        w->dialogs.openAnswers.push_back(FileIn(files, "in.txt"));
        // run answers true here, because each handler ran and reported no error.
        EXPECT_TRUE(w->commands.run([&] { (w->commands.*c.handler)(); }));
        EXPECT_EQ(w->steps, c.steps);
    }
}

TEST(MainCommandsTest, NothingAskedOfTheWindowRunsInsideARunningCommand)
{
    Window w;
    w->editor.text_ = "a\nb\n";
    w->editor.selectionStart = 2;
    w->editor.selectionEnd = 3;
    w->clipboard.content = "from the clipboard";
    w->dialogs.openAnswers.push_back(ChosenFile{"/nonexistent", "/nonexistent"});
    std::vector<std::string> ran;
    std::vector<bool> enabled;
    bool gateShut = false;
    // Runs on the window's thread while F9's work is aside. It asks for every toolbar command,
    // every editor menu item, a drop and a close, and records any that ran.
    w->busy.whileAside = [&] {
        gateShut = !w->commands.gate().open();
        for (const CommandEntry& command : kCommands) {
            if (w->commands.run([&] { (w->commands.*command.handler)(); }))
                ran.emplace_back(command.button);
        }
        for (const EditorMenuEntry& item : kEditorMenu) {
            enabled.push_back(w->commands.EditorMenuEnabled(item.command));
            if (w->commands.run([&] { w->commands.EditorMenuChosen(item.command); }))
                ran.emplace_back(item.caption);
        }
        if (w->commands.run([&] { w->commands.DropText("dropped"); }))
            ran.emplace_back("drop");
        if (w->commands.CloseRequested())
            ran.emplace_back("close");
    };
    // The options are set so that the expected result is unpadded numbers with ". " after them.
    w->options.emptyItem = 0;
    w->options.alignItem = 0;
    w->options.prefixText.clear();
    w->options.suffixText = ". ";
    w->commands.TBut_NumClick();

    EXPECT_TRUE(gateShut);
    EXPECT_EQ(ran, std::vector<std::string>{});
    // Every editor menu item reads as disabled while the command runs.
    EXPECT_EQ(enabled, std::vector<bool>(std::size(kEditorMenu), false));
    // F9 ended as if nothing had been asked meanwhile.
    EXPECT_EQ(w->editor.text_, "1. a\n2. b\n");
    EXPECT_EQ(w->status.text, "Всего строк: 2, из них пронумеровано: 2");
    EXPECT_EQ(w->clipboard.content, "from the clipboard");
    // The open answer is still queued, so no open dialog ran.
    EXPECT_EQ(w->dialogs.openAnswers.size(), 1u);
    EXPECT_EQ(w->frame.closeRequests, 0);
    EXPECT_EQ(w->help.shown, 0);
    EXPECT_TRUE(w->errors.messages.empty());
    // The close was refused, so no settings file was ever written.
    EXPECT_FALSE(std::filesystem::exists(w.settingsPath()));

    // Once the command has ended, the window takes what it is asked again.
    EXPECT_TRUE(w->commands.gate().open());
    EXPECT_TRUE(w->commands.run([&] { w->commands.TBut_NewClick(); }));
    EXPECT_EQ(w->editor.text_, "");
}

TEST(MainCommandsTest, ATextThatCannotBeHeldIsRefusedBeforeTheEditorIsTouched)
{
    testing::TempDir files;
    testing::WriteBytes(files.file("in.txt"), "\xFF\xFEo\0n\0e\0\r\0\n\0"s);
    Window w;
    w->editor.text_ = "kept\n";
    w->status.text = "Всего строк: 1";
    // At 2^62 bytes held per byte of text, the 4-byte text of in.txt asks 4 × 2^62 = 2^64, one
    // past the largest uint64. memoryToHold therefore saturates to the largest value, and every
    // new text is refused.
    w->editor.bytesPerByte = std::uint64_t(1) << 62;
    w->clipboard.content = "pasted\n";

    w->dialogs.openAnswers.push_back(FileIn(files, "in.txt"));
    w->commands.run([&] { w->commands.TBut_OpenClick(); });
    w->commands.run([&] { w->commands.TBut_PasteClick(); });
    w->commands.run([&] { w->commands.TBut_NumClick(); });
    // The V key with the second modifier flag alone, which pastes in the editor.
    w->commands.run([&] { w->commands.REditKeyDown(EditorKey::V, {false, true, false}); });
    w->commands.DropFiles({{true, FileIn(files, "in.txt")}});

    EXPECT_EQ(w->editor.text_, "kept\n");
    EXPECT_EQ(w->editor.changeEvents, 0);
    EXPECT_EQ(w->status.text, "Всего строк: 1");
    EXPECT_EQ(w->commands.textEncoding(), TextEncoding::Utf8);
    // Five requests produced five refusals, one per request, each shown with a full stop.
    EXPECT_EQ(w->errors.messages, std::vector<std::string>(5, "Out of memory."));
    EXPECT_EQ(w->busy.depth, 0);
}

#ifdef __linux__
// An open decodes the file into the editor as it reads it: when the editor takes the first piece
// of the text, the process holds neither the file's bytes nor its text whole.
TEST(MainCommandsTest, AnOpenHoldsNeitherTheFileNorItsTextWhole)
{
    testing::TempDir files;
    const std::string path = files.file("big.txt");
    constexpr int kMiB = 64;
    {
        std::string megabyte;
        // Each line is 39 bytes: 12 for the six Cyrillic letters in UTF-8 and 27 for the rest with
        // CR LF. The +40 keeps each whole line inside the megabyte, and the rest is filled with x
        // to make exactly 1 MiB.
        while (megabyte.size() + 40 <= (1 << 20))
            megabyte += "строка of a text that is opened\r\n";
        megabyte.append((1 << 20) - megabyte.size(), 'x');
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < kMiB; ++i)
            out << megabyte;
    }
    Window w;
    const double before = testing::ProcessStatusMiB("VmRSS:");
    double atFirstPiece = -1;
    w->editor.whileLoading = [&](std::string_view) {
        if (atFirstPiece < 0)
            atFirstPiece = testing::ProcessStatusMiB("VmRSS:");
    };
    w->dialogs.openAnswers.push_back(ChosenFile{path, path});
    w->commands.TBut_OpenClick();

    EXPECT_TRUE(w->errors.messages.empty());
    // Each CR LF but the text's last line's end (it has none) became one LF.
    EXPECT_EQ(w->editor.text_.size(), (std::size_t(kMiB) << 20) - (w->editor.lineCount() - 1));
    // Less than 16 MiB, a quarter of the file, was added by the time the first piece arrived.
    EXPECT_LT(atFirstPiece - before, kMiB / 4)
        << "MiB held when the editor took its first piece of a " << kMiB << " MiB file";
    // A text this large is given its room with the progress window up.
    EXPECT_EQ(w->steps, (std::vector<std::string>{"progress", "aside", "window step", "load begun",
                                                  "aside"}));
}

// A file that reports no size is weighed as it is read: pagemap (size 0, and as long as the whole
// address space) is refused from its first pieces with the out-of-memory message, never read whole
// before the check, and the editor keeps its text.
TEST(MainCommandsTest, AFileThatReportsNoSizeIsRefusedWhileItIsRead)
{
    Window w;
    w->editor.text_ = "kept\n";
    w->status.text = "Всего строк: 1";
    // With the same 2^62 bytes per byte, any text of four bytes or more is refused.
    w->editor.bytesPerByte = std::uint64_t(1) << 62;
    // Should the file be read whole after all, the read ends for want of memory, not of the
    // machine's.
    const testing::AddressSpaceLimit limit(1024);
    w->dialogs.openAnswers.push_back(ChosenFile{"/proc/self/pagemap", "/proc/self/pagemap"});
    // pagemap reports a size of 0, so its size can only be learned by reading it.
    EXPECT_FALSE(w->commands.run([&] { w->commands.TBut_OpenClick(); }));

    EXPECT_EQ(w->errors.messages, std::vector<std::string>{"Out of memory."});
    // memoryToHold must have been asked during the read, and about no more than 1 MiB read so far.
    EXPECT_GT(w->editor.largestBytesAsked, 0u) << "the check came only after the whole read";
    EXPECT_LE(w->editor.largestBytesAsked, 1u << 20) << "the file was read on past the check";
    EXPECT_EQ(w->editor.text_, "kept\n");
    EXPECT_EQ(w->editor.changeEvents, 0);
    EXPECT_EQ(w->status.text, "Всего строк: 1");
    EXPECT_EQ(w->commands.textEncoding(), TextEncoding::Utf8);
    EXPECT_EQ(w->busy.depth, 0);
}
#endif

TEST(MainCommandsTest, OpenReadsTheFileAndSaveWritesItBackInItsEncoding)
{
    testing::TempDir files;
    // A UTF-16 LE file whose first line ends in a lone CR and whose second ends in LF; both line
    // ends become LF in the editor.
    testing::WriteBytes(files.file("in.txt"), "\xFF\xFEo\0n\0e\0\r\0t\0w\0o\0\n\0"s);
    Window w;
    w->dialogs.openAnswers.push_back(FileIn(files, "in.txt"));
    w->commands.TBut_OpenClick();
    EXPECT_EQ(w->editor.text_, "one\ntwo\n");
    EXPECT_EQ(w->status.text, "Всего строк: 2");
    EXPECT_EQ(w->commands.textEncoding(), TextEncoding::Utf16Le);

    w->commands.TBut_NumClick();
    w->dialogs.saveAnswers.push_back(FileIn(files, "out.txt"));
    w->commands.TBut_SaveClick();
    // Saved back in UTF-16 LE with its byte order mark, each line ended by CR LF.
    EXPECT_EQ(testing::ReadBytes(files.file("out.txt")),
              "\xFF\xFE\x31\0.\0 \0o\0n\0e\0\r\0\n\0\x32\0.\0 \0t\0w\0o\0\r\0\n\0"s);
    EXPECT_EQ(w->status.text, "Всего строк: 2");
}

TEST(MainCommandsTest, AStrayFinalByteOfAUtf16FileIsKeptThroughNumberingAndSave)
{
    testing::TempDir files;
    // A whole UTF-16 text followed by one odd byte.
    const std::string bytes = "\xFF\xFEo\0n\0e\0\r\0\n\0\n"s;
    testing::WriteBytes(files.file("odd.txt"), bytes);
    Window w;
    w->dialogs.openAnswers.push_back(FileIn(files, "odd.txt"));
    w->commands.TBut_OpenClick();
    w->dialogs.saveAnswers.push_back(FileIn(files, "same.txt"));
    w->commands.TBut_SaveClick();
    // The file is saved exactly as it was opened, odd byte included.
    EXPECT_EQ(testing::ReadBytes(files.file("same.txt")), bytes);

    w->commands.TBut_NumClick();
    w->dialogs.saveAnswers.push_back(FileIn(files, "numbered.txt"));
    w->commands.TBut_SaveClick();
    EXPECT_EQ(testing::ReadBytes(files.file("numbered.txt")),
              "\xFF\xFE\x31\0.\0 \0o\0n\0e\0\r\0\n\0\n"s);

    // A new text did not come from that file.
    w->commands.TBut_NewClick();
    w->dialogs.saveAnswers.push_back(FileIn(files, "new.txt"));
    w->commands.TBut_SaveClick();
    // A new text saves as an empty file, with neither a byte order mark nor the odd byte.
    EXPECT_EQ(testing::ReadBytes(files.file("new.txt")), "");
}

TEST(MainCommandsTest, FailedFileCommandsReportAndChangeNothing)
{
    testing::TempDir files;
    Window w;
    w->editor.text_ = "kept\n";
    w->status.text = "Всего строк: 1";

    const ChosenFile missing = FileIn(files, "missing.txt");
    w->dialogs.openAnswers.push_back(missing);
    EXPECT_FALSE(w->commands.run([&] { w->commands.TBut_OpenClick(); }));
    const ChosenFile noFolder = FileIn(files, "no/such/folder.txt");
    w->dialogs.saveAnswers.push_back(noFolder);
    EXPECT_FALSE(w->commands.run([&] { w->commands.TBut_SaveClick(); }));

    // Each message names the shown name and ends with a full stop.
    EXPECT_EQ(w->errors.messages,
              (std::vector<std::string>{"Cannot open file " + missing.shownName + ".",
                                        "Cannot create file " + noFolder.shownName + "."}));
    EXPECT_EQ(w->editor.text_, "kept\n");
    EXPECT_EQ(w->status.text, "Всего строк: 1");
    EXPECT_EQ(w->busy.depth, 0);
}

// A file that merely has the name of the copy a save keeps (NAME.torvane-backup) is the user's:
// neither an open nor a save names it as the file's earlier content, and neither changes it.
TEST(MainCommandsTest, AFileThatMerelyHasACopysNameIsNeverNamed)
{
    testing::TempDir files;
    testing::WriteBytes(files.file("self.txt"), "my text\n");
    testing::WriteBytes(files.file("self.txt.torvane-backup"), "mine\n");
    const ChosenFile self = FileIn(files, "self.txt");
    Window w;
    w->dialogs.openAnswers.push_back(self);
    EXPECT_TRUE(w->commands.run([&] { w->commands.TBut_OpenClick(); }));
    EXPECT_EQ(w->editor.text_, "my text\n");
    w->editor.text_ = "mended\n";
    w->dialogs.saveAnswers.push_back(self);
    EXPECT_TRUE(w->commands.run([&] { w->commands.TBut_SaveClick(); }));
    // The save wrote CR LF line ends and left the same-named file alone.
    EXPECT_EQ(testing::ReadBytes(files.file("self.txt")), "mended\r\n");
    EXPECT_EQ(testing::ReadBytes(files.file("self.txt.torvane-backup")), "mine\n");
    EXPECT_EQ(w->errors.messages, std::vector<std::string>{});
}

#ifndef _WIN32
// The copy that a save killed midway left is named after an open and after a save, both of which
// are done, and stays for the user to judge. Here a file of the user's has the name beside the
// file, so the copy is in the user's state folder: that is the one named. The killed save is the
// window's F2 over a file with a second name (written in place), held at its second write over the
// file's bytes and killed there.
TEST(MainCommandsTest, TheCopyAKilledSaveLeftIsNamedWhereItIsAfterOpenAndSave)
{
    testing::TempDir files;
    const testing::UserStateFolder state;
    std::string old;
    for (int line = 0; old.size() < 1300000; ++line)
        old += "old line " + std::to_string(line) + "\r\n";
    testing::WriteBytes(files.file("self.txt"), old);
    // A hard link gives the file a second name, which makes the save write in place. Afterwards
    // the alias shows what the last save wrote.
    ASSERT_EQ(::link(files.file("self.txt").c_str(), files.file("alias.txt").c_str()), 0);
    testing::WriteBytes(files.file("self.txt.torvane-backup"), "mine\n");
    const ChosenFile self = FileIn(files, "self.txt");
    {
        // The save runs in a child that is held at its second write at an offset and killed there,
        // so the save never finishes.
        testing::HeldChild save(
            [&] {
                // Its settings file is never written: the window is not closed.
                FakeWindow window(files.file("Torvane.ini"));
                window.commands.FormCreate();
                window.editor.text_ = std::string(1500000, 'n') + "\n";
                window.dialogs.saveAnswers.push_back(self);
                window.commands.TBut_SaveClick();
                ::_exit(0);
            },
            testing::WritesAtAnOffset, 2);
        ASSERT_TRUE(save.held()) << save.failure();
        save.kill();
    }
    // The state folder holds the copy and its record, and the copy holds the old bytes exactly.
    ASSERT_EQ(state.copies().size(), 2u) << "a copy and its record";
    const std::string copy = state.folder() + "/" + state.copies()[1];
    ASSERT_TRUE(testing::ReadBytes(copy) == old);

    Window w;
    w->dialogs.openAnswers.push_back(self);
    // The open still loads the file, which starts with the bytes the killed save wrote. It reports
    // the copy as well, so run answers false.
    EXPECT_FALSE(w->commands.run([&] { w->commands.TBut_OpenClick(); }));
    EXPECT_EQ(w->editor.text_.substr(0, 1000), std::string(1000, 'n'));
    w->editor.text_ = "mended\n";
    w->dialogs.saveAnswers.push_back(self);
    // The save also reports the copy, and it leaves both the copy and the user's same-named file
    // untouched.
    EXPECT_FALSE(w->commands.run([&] { w->commands.TBut_SaveClick(); }));
    EXPECT_EQ(testing::ReadBytes(files.file("alias.txt")), "mended\r\n");
    EXPECT_TRUE(testing::ReadBytes(copy) == old);
    EXPECT_EQ(testing::ReadBytes(files.file("self.txt.torvane-backup")), "mine\n");

    const std::string named = "An earlier write to " + self.shownName +
                              " did not finish: what the file held before it is kept in " + copy +
                              ".";
    // Both messages name the copy's path in the state folder, never the same-named file beside the
    // text.
    EXPECT_EQ(w->errors.messages, (std::vector<std::string>{named, named}));
}
#endif

TEST(MainCommandsTest, EachDialogRemembersItsOwnLastNameAndCancelChangesNothing)
{
    testing::TempDir files;
    testing::WriteBytes(files.file("a.txt"), "a\n");
    Window w;
    w->commands.TBut_OpenClick(); // cancelled
    EXPECT_EQ(w->editor.changeEvents, 0);
    EXPECT_EQ(w->status.text, "");

    w->dialogs.openAnswers.push_back(FileIn(files, "a.txt"));
    w->commands.TBut_OpenClick();
    w->dialogs.openAnswers.push_back(FileIn(files, "missing.txt"));
    w->commands.run([&] { w->commands.TBut_OpenClick(); });
    w->commands.TBut_OpenClick();
    w->commands.TBut_SaveClick(); // cancelled
    w->dialogs.saveAnswers.push_back(FileIn(files, "b.txt"));
    w->commands.TBut_SaveClick();
    w->commands.TBut_SaveClick();

    // The cancelled first open, and the open after it, were offered no name. A chosen file is
    // offered the next time, even the missing one whose open failed.
    EXPECT_EQ(w->dialogs.openOffered,
              (std::vector<std::string>{"", "", files.file("a.txt"), files.file("missing.txt")}));
    // The save dialog keeps its own memory. It starts with no name although the open dialog
    // already held names, and a cancel leaves its memory unchanged.
    EXPECT_EQ(w->dialogs.saveOffered, (std::vector<std::string>{"", "", files.file("b.txt")}));
}

TEST(MainCommandsTest, NewEmptiesTheEditorTheStatusAndForgetsTheEncoding)
{
    testing::TempDir files;
    testing::WriteBytes(files.file("in.txt"), "\xEF\xBB\xBFx\n");
    Window w;
    w->dialogs.openAnswers.push_back(FileIn(files, "in.txt"));
    w->commands.TBut_OpenClick();
    ASSERT_EQ(w->commands.textEncoding(), TextEncoding::Utf8Bom);
    w->commands.TBut_NewClick();
    EXPECT_EQ(w->editor.text_, "");
    EXPECT_EQ(w->status.text, "");
    // New goes back to plain UTF-8, so a later save writes no byte order mark.
    EXPECT_EQ(w->commands.textEncoding(), TextEncoding::Utf8);
}

TEST(MainCommandsTest, CopyPutsTheWholeTextOnTheClipboardAndShowsTheCount)
{
    Window w;
    w->editor.text_ = "one\ntwo";
    w->commands.TBut_CopyClick();
    EXPECT_EQ(w->clipboard.content, "one\ntwo");
    // The copy also selects the whole text in the editor.
    EXPECT_EQ(w->editor.selectedText(), "one\ntwo");
    EXPECT_EQ(w->status.text, "Всего строк: 2");
}

TEST(MainCommandsTest, PasteReplacesTheWholeTextWithThePlainText)
{
    Window w;
    w->editor.text_ = "old\n";
    w->clipboard.content = "a\r\nb\rc";
    w->commands.TBut_PasteClick();
    // CR LF and a lone CR each become LF.
    EXPECT_EQ(w->editor.text_, "a\nb\nc");
    EXPECT_EQ(w->clipboard.content, "a\r\nb\rc");
    // The clipboard keeps its text unchanged, though one write to it is counted.
    EXPECT_EQ(w->clipboard.writes, 1);
    EXPECT_EQ(w->editor.changeEvents, 1);
}

// Each command that puts a whole new text in place tells the editor beforehand how large it will
// be and how many lines it will have, as the file's or clipboard's text counts them (CR LF, LF
// and a lone CR each end one), so that the editor need not grow what it builds as it fills.
TEST(MainCommandsTest, EachNewTextIsAnnouncedWithItsSizeAndLines)
{
    testing::TempDir files;
    testing::WriteBytes(files.file("in.txt"), "one\r\ntwo\rthree\n\nfour");
    Window w;
    w->dialogs.openAnswers.push_back(FileIn(files, "in.txt"));
    w->commands.TBut_OpenClick();
    ASSERT_EQ(w->editor.text_, "one\ntwo\nthree\n\nfour");
    // 19 bytes = one\n (4) + two\n (4) + three\n (6) + \n (1) + four (4), over five lines.
    EXPECT_EQ(w->editor.roomAsked, 19u);
    EXPECT_EQ(w->editor.linesAsked, 5u);

    w->clipboard.content = "a\r\nb\rc\n";
    w->commands.TBut_PasteClick();
    ASSERT_EQ(w->editor.text_, "a\nb\nc\n");
    // Six bytes in three lines: the final LF ends the third line and starts no fourth.
    EXPECT_EQ(w->editor.roomAsked, 6u);
    EXPECT_EQ(w->editor.linesAsked, 3u);

    // The numbered text has the text's lines; its size is reckoned with room to spare.
    w->commands.TBut_NumClick();
    ASSERT_EQ(w->editor.text_, "1. a\n2. b\n3. c\n");
    // The room asked is only bounded from below, since the numbered size is an estimate.
    EXPECT_GE(w->editor.roomAsked, w->editor.text_.size());
    EXPECT_EQ(w->editor.linesAsked, 3u);
}

TEST(MainCommandsTest, APasteWithoutTextOnTheClipboardChangesNothing)
{
    Window w;
    w->editor.text_ = "kept\n";
    w->editor.selectionStart = 1;
    w->editor.selectionEnd = 2;
    w->commands.TBut_PasteClick();
    // The pasting V key is still handled with no text on the clipboard, and it changes nothing.
    EXPECT_TRUE(w->commands.REditKeyDown(EditorKey::V, {false, true, false}));
    EXPECT_EQ(w->editor.text_, "kept\n");
    EXPECT_EQ(w->editor.changeEvents, 0);
    EXPECT_FALSE(w->clipboard.content.has_value());
    EXPECT_EQ(w->clipboard.writes, 0);
}

TEST(MainCommandsTest, EditorClipboardKeysCompareTheModifiersAsAWhole)
{
    struct Case
    {
        EditorKey key;
        KeyModifiers modifiers;
        const char* editorAfter;
        const char* clipboardAfter;
        bool handled;
    };
    // Only these exact modifier sets act. The second flag alone copies the selected b with C or
    // Insert, and pastes X with V. The first flag alone pastes with Insert. Any extra flag, the
    // third flag alone, or another key is not handled and changes nothing.
    const Case cases[] = {
        {EditorKey::C, {false, true, false}, "abc", "b", true},
        {EditorKey::Insert, {false, true, false}, "abc", "b", true},
        {EditorKey::V, {false, true, false}, "aXc", "X", true},
        {EditorKey::Insert, {true, false, false}, "aXc", "X", true},
        {EditorKey::C, {true, true, false}, "abc", "X", false},
        {EditorKey::V, {true, true, false}, "abc", "X", false},
        {EditorKey::Insert, {true, true, false}, "abc", "X", false},
        {EditorKey::Insert, {false, false, true}, "abc", "X", false},
        {EditorKey::V, {false, true, true}, "abc", "X", false},
        {EditorKey::Other, {false, true, false}, "abc", "X", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.editorAfter) + " " + c.clipboardAfter);
        Window w;
        w->editor.text_ = "abc";
        w->editor.selectionStart = 1;
        w->editor.selectionEnd = 2;
        w->clipboard.content = "X";
        EXPECT_EQ(w->commands.REditKeyDown(c.key, c.modifiers), c.handled);
        EXPECT_EQ(w->editor.text_, c.editorAfter);
        EXPECT_EQ(w->clipboard.content, c.clipboardAfter);
    }
}

TEST(MainCommandsTest, ABusyClipboardIsReported)
{
    Window w;
    w->editor.text_ = "kept";
    w->clipboard.busy = true;
    EXPECT_FALSE(w->commands.run([&] { w->commands.TBut_CopyClick(); }));
    EXPECT_FALSE(w->commands.run([&] { w->commands.TBut_PasteClick(); }));
    EXPECT_FALSE(w->commands.run([&] {
        w->commands.REditKeyDown(EditorKey::Insert, {true, false, false});
    }));
    // Each of the three refusals is shown with a full stop.
    EXPECT_EQ(w->errors.messages, std::vector<std::string>(3, "Cannot open clipboard."));
    EXPECT_EQ(w->editor.text_, "kept");
    // The copy failed before it could show a line count.
    EXPECT_EQ(w->status.text, "");
    EXPECT_EQ(w->busy.depth, 0);
}

TEST(MainCommandsTest, OneDroppedLocalFileOpensAndNothingElseIsTaken)
{
    testing::TempDir files;
    testing::WriteBytes(files.file("d.txt"), "dropped\n");
    const DroppedItem file{true, FileIn(files, "d.txt")};
    const DroppedItem link{false, {}};
    // A drop is accepted only when it is exactly one item and that item's first flag is set.
    EXPECT_TRUE(MainCommands::AcceptsDrop({file}));
    EXPECT_FALSE(MainCommands::AcceptsDrop({}));
    EXPECT_FALSE(MainCommands::AcceptsDrop({file, file}));
    EXPECT_FALSE(MainCommands::AcceptsDrop({link}));

    Window w;
    w->commands.DropFiles({file, file});
    w->commands.DropFiles({link});
    EXPECT_EQ(w->editor.changeEvents, 0);
    w->commands.DropFiles({file});
    EXPECT_EQ(w->editor.text_, "dropped\n");
    EXPECT_EQ(w->status.text, "Всего строк: 1");
    w->commands.TBut_OpenClick();
    // A dropped file becomes the name the open dialog offers next.
    EXPECT_EQ(w->dialogs.openOffered.back(), files.file("d.txt"));

    w->commands.DropFiles({{true, FileIn(files, "gone.txt")}});
    EXPECT_EQ(w->errors.messages,
              std::vector<std::string>{"Cannot open file " + files.file("gone.txt") + "."});
    // A dropped file that cannot be opened is reported, and the text stays as it was.
    EXPECT_EQ(w->editor.text_, "dropped\n");
}

TEST(MainCommandsTest, HelpShowsTheHelpWindowAndTheChangeEventTheCount)
{
    Window w;
    w->commands.TBut_HelpClick();
    EXPECT_EQ(w->help.shown, 1);
    w->editor.text_ = "a\nb\n";
    // The change event recounts the editor's lines into the status.
    w->commands.REditChange();
    EXPECT_EQ(w->status.text, "Всего строк: 2");
}

TEST(MainCommandsTest, AFailureIsShownWithTheFullStopRule)
{
    struct Case
    {
        const char* message;
        const char* shown;
    };
    // A full stop is added unless the message already ends in a stop or a closing bracket, and an
    // empty message stays empty.
    const Case cases[] = {
        {"Cannot open file x", "Cannot open file x."},
        {"Ends in a stop.", "Ends in a stop."},
        {"Ends in a bracket)", "Ends in a bracket)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        testing::FakeErrorBox errors;
        EXPECT_FALSE(RunHandler(errors, [&] { throw UserError(c.message); }));
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_EQ(errors.messages[0], c.shown);
        EXPECT_EQ(errors.captions[0], kApplicationTitle);
    }
    testing::FakeErrorBox errors;
    // A bad_alloc is shown as the out-of-memory message. A handler that throws nothing answers
    // true and shows nothing.
    EXPECT_FALSE(RunHandler(errors, [] { throw std::bad_alloc(); }));
    EXPECT_TRUE(RunHandler(errors, [] {}));
    EXPECT_EQ(errors.messages, std::vector<std::string>{"Out of memory."});
}

TEST(MainCommandsTest, TheCommandTableNamesEachButtonForScreenReaders)
{
    // Entry 5 is numbering on F9, and entry 7 is closing on Alt+F4.
    EXPECT_EQ(AccessibleName(kCommands[5]), "Нумеровать строки");
    EXPECT_EQ(AccessibleDescription(kCommands[5]), "F9");
    EXPECT_EQ(AccessibleDescription(kCommands[7]), "Alt+F4");

    // Each button's hint, and the name and the key screen readers take from it.
    struct Case
    {
        std::string_view button;
        std::string_view hint;
        std::string_view name;
        std::string_view key;
    };
    // In each row, the hint is the name, two spaces and the bracketed key, and the accessible name
    // and key are those two parts.
    const Case cases[] = {
        {"TBut_New", "Новый текст  (F4)", "Новый текст", "F4"},
        {"TBut_Open", "Открыть файл  (F3)", "Открыть файл", "F3"},
        {"TBut_Save", "Сохранить файл  (F2)", "Сохранить файл", "F2"},
        {"TBut_Copy", "Копировать весь текст в буфер  (F5)", "Копировать весь текст в буфер", "F5"},
        {"TBut_Paste", "Вставить из буфера вместо текста  (F6)", "Вставить из буфера вместо текста",
         "F6"},
        {"TBut_Num", "Нумеровать строки  (F9)", "Нумеровать строки", "F9"},
        {"TBut_Help", "Помощь к программе  (F1)", "Помощь к программе", "F1"},
        {"TBut_Close", "Выход из программы  (Alt+F4)", "Выход из программы", "Alt+F4"},
    };
    // One row for each command, in the table's order.
    ASSERT_EQ(std::size(kCommands), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const CommandEntry& command = kCommands[i];
        const Case& c = cases[i];
        EXPECT_EQ(command.button, c.button);
        EXPECT_EQ(command.hint, c.hint) << c.button;
        EXPECT_EQ(AccessibleName(command), c.name) << c.button;
        EXPECT_EQ(AccessibleDescription(command), c.key) << c.button;
    }
}

} // namespace
} // namespace torvane
