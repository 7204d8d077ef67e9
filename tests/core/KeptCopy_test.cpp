#include "core/KeptCopy.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {
namespace {

// A record read back names the same file and copy, whatever the file's name holds (a name may hold
// spaces and line breaks), and on a file system mounted again under another device number it still
// names the files on that file system.
TEST(CopyRecord, NamesTheSameFilesWhenReadBack)
{
    const struct
    {
        const char* name;
        CopyRecord record;
        std::uint64_t writtenOn;
        std::uint64_t readOn;
        os::FileIdentity target; // as read
        os::FileIdentity copy;
    } cases[] = {
        {"beside the file",
         {{7, 120}, {7, 121}, 5000, "/home/u/a b.txt"},
         7,
         7,
         {7, 120},
         {7, 121}},
        {"a name with line breaks",
         {{7, 120}, {7, 121}, 0, "/home/u/a\nname 3\n"},
         7,
         7,
         {7, 120},
         {7, 121}},
        {"mounted again", {{7, 120}, {7, 121}, 12, "/mnt/a.txt"}, 7, 9, {9, 120}, {9, 121}},
        {"in the state folder, mounted again",
         {{31, 120}, {7, 121}, 12, "/mnt/a.txt"},
         7,
         9,
         {31, 120},
         {9, 121}},
    };
    for (const auto& c : cases) {
        const std::optional<CopyRecord> read =
            ParseCopyRecord(CopyRecordText(c.record, c.writtenOn), c.readOn);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(read->target, c.target) << c.name;
        EXPECT_EQ(read->copy, c.copy) << c.name;
        EXPECT_EQ(read->copySize, c.record.copySize) << c.name;
        EXPECT_EQ(read->targetName, c.record.targetName) << c.name;
    }
}

// What is not a whole record names nothing: a file of the user's at the record's name, a record
// cut short (a disk that filled), one with a number out of place.
TEST(CopyRecord, WhatIsNotARecordNamesNothing)
{
    const std::string whole = CopyRecordText({{7, 120}, {7, 121}, 5000, "/home/u/a.txt"}, 7);
    const std::string cases[] = {
        "",
        "mine\n",
        whole.substr(0, whole.size() - 1),
        whole.substr(0, whole.find("copy")),
        std::string(whole).replace(whole.find("5000"), 4, "5x00"),
        std::string(whole).replace(whole.find("120"), 3, "-12"),
        std::string(whole).replace(whole.find("same"), 4, "sam"),
        "x" + whole,
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(ParseCopyRecord(text, 7).has_value()) << text;
}

} // namespace
} // namespace torvane
