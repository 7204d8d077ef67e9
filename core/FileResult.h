#pragma once

#include "core/os/SystemError.h"

namespace torvane {

// How a file command ended. Every failure has the message the user is shown for it (see
// FileErrorMessage in TextFile.h).
enum class FileStatus {
    Ok,
    CannotOpen,   // the file could not be opened or read whole; nothing was read
    CannotRead,   // the file was opened but not all of its bytes could be read
    CannotCreate, // the file could not be created or replaced; nothing was touched
    WriteFailed,  // writing or flushing failed; the old file is untouched
    InUse,        // another write in place of the file did not end in time; nothing was touched
    TooLarge,     // the caller's bound refused the file's size; reading stopped there
};

// The one way core reports a failed file command: its status, and the system's reason taken at
// the call that failed. The reason is empty for Ok and where the refusal is the program's own
// (a target that is not a regular file, where only regular files are written).
struct FileResult
{
    FileStatus status = FileStatus::Ok;
    os::SystemError reason;

    bool ok() const { return status == FileStatus::Ok; }
};

} // namespace torvane
