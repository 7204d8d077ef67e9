#include "window/MemoryGuard.h"

#include "core/os/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace torvane {
namespace {

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

} // namespace

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > kUnbounded / a ? kUnbounded : a * b;
}

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b)
{
    return b > kUnbounded - a ? kUnbounded : a + b;
}

bool MemoryAvailable(std::uint64_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max())
        return false;
    void* probe = std::malloc(static_cast<std::size_t>(bytes));
    const bool available = probe != nullptr;
    std::free(probe);
    return available;
}

void EnsureMemoryFor(std::uint64_t bytes)
{
    if (!MemoryAvailable(bytes))
        throw std::bad_alloc();
}

// Whether the editor might hold the text of a file of fileBytes bytes: the least the text of any
// such file could need, for the check before its text is known. The text's UTF-8 bytes and its
// lines together are at least half as many as the file's bytes, since UTF-16 takes two bytes for a
// character of one UTF-8 byte and four for a CR LF break that becomes one LF and one line, and
// every other encoding's break shrinks at most to half; and a text has no more lines than bytes.
bool MightHoldFileOf(const EditorText& editor, std::uint64_t fileBytes)
{
    const std::uint64_t half = fileBytes / 2;
    return MemoryAvailable(
        std::min(editor.memoryToHold(0, half), editor.memoryToHold(half / 2, half / 2)));
}

void EnsureRoomFor(const EditorText& editor, std::uint64_t lines, std::uint64_t bytes)
{
    EnsureMemoryFor(editor.memoryToHold(lines, bytes));
}

GiveBackMemory::~GiveBackMemory()
{
    os::ReturnFreeMemory();
}

} // namespace torvane
