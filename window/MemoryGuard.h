#pragma once

// How a command makes sure the editor can take a text before it is touched: the editor's document
// cannot survive running out of memory while it is filled, so a text it could not hold is refused
// whole, with std::bad_alloc, which the window shows as "Out of memory". Every function here may
// be called on any thread.

#include "window/FrontEnd.h"

#include <cstdint>
#include <string_view>

namespace torvane {

// a * b and a + b, or the largest value where they would overflow.
std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b);
std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b);

// Whether bytes of memory can be had now.
bool MemoryAvailable(std::uint64_t bytes);
// Fails with std::bad_alloc unless bytes of memory can be had now.
void EnsureMemoryFor(std::uint64_t bytes);

// Fails with std::bad_alloc unless the editor could take a text of lines lines and bytes bytes
// (LF breaks) now.
void EnsureRoomFor(const EditorText& editor, std::uint64_t lines, std::uint64_t bytes);

// Whether the editor might hold the text of a file of fileBytes bytes, for the check before its
// text is known (see the source for why the bound holds).
bool MightHoldFileOf(const EditorText& editor, std::uint64_t fileBytes);

// Gives the memory a command freed back to the system on every path out of it, so that a command
// on a big text does not leave the process at its peak.
struct GiveBackMemory
{
    GiveBackMemory() = default;
    GiveBackMemory(const GiveBackMemory&) = delete;
    GiveBackMemory& operator=(const GiveBackMemory&) = delete;
    ~GiveBackMemory();
};

} // namespace torvane
