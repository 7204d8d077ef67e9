// The editor adapter over the real rich-edit control: what goes in comes out, line for line and
// character for character; a cancelled or failed replacement leaves the text as it was.

#include "WindowFixture.h"
#include "core/TextCodec.h"
#include "win32/EditorCharacters.h"

#include <gtest/gtest.h>
#include <richedit.h>
#include <stdexcept>

namespace torvane::win32 {
namespace {

using testing::Windows;

class RichEditorTest : public ::testing::Test
{
protected:
    RichEditor& editor() { return windows.form1().Editor(); }
    Windows windows;
};

TEST_F(RichEditorTest, LineCountFollowsTheFinalBreakRule)
{
    struct Case
    {
        const char* text;
        std::uint64_t lines;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 1},
        {"abc\n", 1},
        {"abc\n\n", 2},
        {"a\nb", 2},
        {"\n", 1},
        {"a\nb\n", 2},
        // Characters the control would take for breaks of its own count for nothing.
        {"a\vb\fc\xE2\x80\xA8"
         "d\xE2\x80\xA9"
         "e",
         1},
        {"a\vb\n\fc\n", 2},
    };
    for (const Case& c : cases) {
        windows.setEditorText(c.text);
        EXPECT_EQ(editor().lineCount(), c.lines) << "text '" << c.text << "'";
    }
}

TEST_F(RichEditorTest, EveryReservedCharacterSurvivesTheControl)
{
    // Builds one line per kStandIns entry holding its reserved character, its paired character and
    // kStandInEscape, each in brackets, so a lost, merged or moved character changes the
    // comparison.
    std::u16string units = u"plain\n";
    for (const StandIn& pair : kStandIns) {
        units += u"[";
        units += static_cast<char16_t>(pair.reserved);
        units += u"][";
        units += static_cast<char16_t>(pair.standIn);
        units += u"][";
        units += static_cast<char16_t>(kStandInEscape);
        units += u"]\n";
    }
    // The last line adds a tab, a character outside the basic plane (a surrogate pair in UTF-16)
    // and Cyrillic letters, and has no final break, so it still counts as a line.
    units += u"\t\U0001F600 \x0416\x0436 no break at the end";
    const std::string text = Utf16ToUtf8(units);
    windows.setEditorText(text);
    EXPECT_EQ(windows.editorText(), text);
    // The "plain" line, one line per entry and the unterminated last line give size + 2.
    EXPECT_EQ(editor().lineCount(), std::size(kStandIns) + 2);
    // The text is also read back through the selection, so both the whole-text read and the
    // selected-text read must keep every character.
    editor().selectAll();
    EXPECT_EQ(editor().selectedText(), text);
}

TEST_F(RichEditorTest, ALargeTextGoesInAndOutInPieces)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + " \xD0\x96\n";
    std::size_t position = 0;
    int pieces = 0;
    // Each call appends at most about 10000 bytes, extended to the next line end so no piece
    // splits a line or a two-byte letter. For example, from position 0, end is 10000, the search
    // starts at 9999, and the cut lands just past the following '\n'.
    ASSERT_TRUE(editor().replaceText([&](std::string& piece) {
        const std::size_t end = std::min(text.size(), position + 10000);
        const std::size_t lineEnd = text.find('\n', end - 1);
        const std::size_t cut = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        piece.append(text, position, cut - position);
        position = cut;
        ++pieces;
        // More asks for another call; Last ends the replacement with this piece.
        return position < text.size() ? PieceStatus::More : PieceStatus::Last;
    }));
    // Lines of 10 to 14 bytes make roughly 270000 bytes, so some 27 calls of about 10000 bytes
    // each are expected.
    EXPECT_GT(pieces, 10);
    EXPECT_EQ(editor().lineCount(), 20000u);
    // Read with progress: reported as it goes, never beyond its total.
    struct Counted final : Progress
    {
        int reports = 0;
        bool beyond = false;
        // Returning true lets the read go on; only the number of calls and whether done ever
        // passed total are recorded.
        bool advance(std::uint64_t done, std::uint64_t total) override
        {
            ++reports;
            beyond = beyond || done > total;
            return true;
        }
    } counted;
    // Pieces are asked for at 1 << 14 (16384) bytes; the check below allows each piece 64 bytes
    // beyond that.
    const std::vector<std::string> out = *editor().textPieces(1 << 14, &counted);
    EXPECT_GT(counted.reports, 2);
    EXPECT_FALSE(counted.beyond);
    EXPECT_GT(out.size(), 10u);
    std::string whole;
    for (const std::string& piece : out) {
        EXPECT_LT(piece.size(), std::size_t(1 << 14) + 64);
        whole += piece;
    }
    EXPECT_EQ(whole, text);
    // The status line must show the final count of all 20000 lines, not the count of some partial
    // piece.
    EXPECT_EQ(windows.status(), "Всего строк: 20000") << "one change event at the end";
}

TEST_F(RichEditorTest, ReadingOutStopsAtACancel)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "a line of text\n";
    windows.setEditorText(text);
    struct Cancel final : Progress
    {
        // Returning false at the first report cancels the read.
        bool advance(std::uint64_t, std::uint64_t) override { return false; }
    } cancel;
    // A cancelled read yields std::nullopt, not a partial list of pieces.
    EXPECT_EQ(editor().textPieces(1 << 14, &cancel), std::nullopt);
    EXPECT_EQ(windows.editorText(), text) << "reading changes nothing";
}

TEST_F(RichEditorTest, ACancelledOrFailedReplacementLeavesTheTextAsItWas)
{
    windows.setEditorText("old text\nsecond line");
    // Empties the count label, so any change event the replacement raises shows up in status().
    SetWindowTextW(windows.form1().Lab_Count, L"");
    int calls = 0;
    // The first two calls each add a 70001-byte line, and the third returns Cancelled, so the text
    // already handed over must be dropped.
    EXPECT_FALSE(editor().replaceText([&](std::string& piece) {
        if (++calls == 3)
            return PieceStatus::Cancelled;
        piece.append(70000, 'x');
        piece += '\n';
        return PieceStatus::More;
    }));
    EXPECT_EQ(windows.editorText(), "old text\nsecond line");
    EXPECT_EQ(windows.status(), "") << "a cancel raises no change event";

    // calls carries on from 3, so this source supplies pieces on calls 4 and 5 and throws on the
    // sixth; the exception must leave replaceText unchanged.
    EXPECT_THROW(editor().replaceText([&](std::string& piece) -> PieceStatus {
        piece += "new\n";
        if (++calls > 5)
            throw std::runtime_error("the source failed");
        return PieceStatus::More;
    }),
                 std::runtime_error);
    EXPECT_EQ(windows.editorText(), "old text\nsecond line");
}

TEST_F(RichEditorTest, AReplacementLeavesNoUndoStep)
{
    // The window is shown and focused so that the typed keys reach the control and make an undo
    // step.
    windows.form1().Show(SW_SHOW);
    SetFocus(windows.form1().REdit);
    windows.type(L"typed");
    // A nonzero EM_CANUNDO confirms the typing left an undo step before the replacement.
    EXPECT_TRUE(SendMessageW(windows.form1().REdit, EM_CANUNDO, 0, 0));
    windows.setEditorText("replaced\n");
    EXPECT_FALSE(SendMessageW(windows.form1().REdit, EM_CANUNDO, 0, 0));
    EXPECT_EQ(windows.editorText(), "replaced\n");
}

TEST_F(RichEditorTest, InsertingReplacesTheSelectionAndRaisesOneChange)
{
    windows.setEditorText("one\ntwo\n");
    editor().selectAll();
    // The label is emptied so the check below sees only the change the insertion raises.
    SetWindowTextW(windows.form1().Lab_Count, L"");
    editor().insertAtSelection("x\ny\nz");
    EXPECT_EQ(windows.editorText(), "x\ny\nz");
    EXPECT_EQ(windows.status(), "Всего строк: 3");
    // After the insertion the selection is collapsed, so nothing stays selected.
    EXPECT_EQ(editor().selectedText(), "");
    // clear() empties the text, and the status line reports a count of 0 lines.
    editor().clear();
    EXPECT_EQ(windows.editorText(), "");
    EXPECT_EQ(windows.status(), "Всего строк: 0");
}

} // namespace
} // namespace torvane::win32
