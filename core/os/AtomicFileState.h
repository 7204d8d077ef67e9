#pragma once

// The system's side of AtomicFileWriter (core/AtomicFile.h), private to core: one source per system
// (AtomicFile_posix.cpp, AtomicFile_windows.cpp) makes the system calls; the rules that tie them
// together (the first failed write is the one reported, a second commit fails, nothing is put in
// place after a failed write) live once, in core/AtomicFile.cpp.

#include "core/AtomicFile.h"
#include "core/os/File.h"

#include <memory>
#include <string>

namespace torvane::os {

// How many names a temporary file tries before the write fails. A name is taken only by another
// write's temporary file or one left by an interrupted write, and the names differ by process,
// counter and clock: a hundred taken in a row mean the folder refuses new names whatever they are.
inline constexpr int kTemporaryNameAttempts = 100;

class AtomicFileState
{
public:
    // Lets go of whatever was not put in place: closes the files, removes the temporary file.
    virtual ~AtomicFileState() = default;

    // Where the written bytes go. Valid only when the opening succeeded.
    virtual NativeFile output() const = 0;

    // The regular file written, its links followed; empty where the target is no regular file
    // (a device, a pipe, the name of an open descriptor) or could not be told.
    virtual const std::string& target() const = 0;

    // Flushes the written bytes to disk and puts them in place. Called at most once, and only when
    // every write went. When it fails with the target partly rewritten, keptCopy gets the name of
    // the whole copy of the old content that stays on disk.
    virtual FileResult finish(std::string& keptCopy) = 0;
};

// Opens the target path names, as policy says (see AtomicFileWriter). opened gets Ok, or
// CannotCreate with the system's reason. Never returns null.
std::unique_ptr<AtomicFileState> OpenAtomicFile(std::string path, TargetPolicy policy,
                                                FileResult& opened);

// The full name of the file a writer of path writes: its links followed. path itself where the
// system cannot tell.
std::string WrittenFileOf(const std::string& path);

} // namespace torvane::os
