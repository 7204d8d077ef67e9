#pragma once

// Regular files read within a bound, whole or a piece at a time.

#include "core/FileResult.h"
#include "core/os/FileReader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvane {

// Whether a file of the given size may be held: the bound a read is kept within.
using SizeCheck = std::function<bool(std::uint64_t bytes)>;
// How far a read has got: the bytes read so far and the size the file reports (0 for none).
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The most a read takes from a file at once.
inline constexpr std::size_t kReadPieceBytes = std::size_t(1) << 16;

// Reads an opened file from where it stands to its end, handing take each piece read (at most
// kReadPieceBytes) with the count read so far; take returning false ends the read there, with Ok.
// Returns CannotRead, with the system's reason, when reading fails midway.
//
// With fits, the read is kept within the caller's bound. A file that reports its size is refused
// unless fits(size), before a byte is read. One that reports none (a regular file under /proc
// reports 0 however much it holds) is read in pieces, fits asked with the count read so far after
// each piece past the reported size, before take has it; the first count it refuses ends the read
// with TooLarge. So a file the caller could not hold is never read much beyond the bound.
FileResult
ReadInPieces(os::FileReader& file, const SizeCheck& fits,
             const std::function<bool(std::string_view piece, std::uint64_t done)>& take);

// Reads a whole regular file, opened as os::FileReader opens it (CannotOpen for what is no regular
// file), within fits as ReadInPieces keeps it. Returns CannotRead when reading fails midway. bytes
// holds the file only when the result is Ok. With progress, each piece read is reported.
FileResult ReadWholeFile(const std::string& path, std::string& bytes, const SizeCheck& fits = {},
                         const ReadProgress& progress = {});

} // namespace torvane
