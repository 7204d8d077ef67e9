#pragma once

// The operating system's file services that the rest of the program shares: one POSIX and one
// Windows implementation, chosen by the build.

#include "core/os/SystemError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvane::os {

// A file the system has opened: a descriptor on POSIX systems, a HANDLE on Windows.
using NativeFile = std::intptr_t;

NativeFile StandardOutput();
NativeFile StandardError();

// Writes every byte, going on after interrupted or partial writes and waiting while a stream
// another program left non-blocking is full. Returns the system's reason when it refuses a write;
// one that has not failed() when every byte went.
SystemError WriteAll(NativeFile file, std::string_view bytes);

// What a read gave: count bytes, 0 at the end of the input; or, when error has failed(), the
// system's reason for the failure (count is then 0).
struct ReadResult
{
    std::size_t count = 0;
    SystemError error;
};

// Reads at most size bytes into buffer, going on after an interruption and waiting while a stream
// another program left non-blocking has nothing to read yet. A closed pipe is the end of the input.
ReadResult ReadSome(NativeFile file, char* buffer, std::size_t size);

// Closes a file. Returns the system's reason when it reports an error, which for written data may
// be the first sign that it did not reach the disk.
SystemError CloseFile(NativeFile file);

// Makes a write to a pipe nobody reads fail as an error instead of ending the process.
void ReportBrokenPipesAsErrors();

// Names the temporary file being written under a name of its own (empty: none), so that an
// interruption can remove it. One name is held: the last one given. Does nothing more by itself;
// see RemoveTemporaryFileWhenInterrupted.
void SetTemporaryFileName(const std::string& path);

// From now on SIGINT, SIGTERM and SIGHUP first remove the file of SetTemporaryFileName and then
// end the process as the signal would have. Nothing on Windows, where the temporary file cannot be
// removed while it is open.
void RemoveTemporaryFileWhenInterrupted();

// Makes a change of the temporary file and of its name one step as an interruption sees it: create
// (or link, rename, remove) the file and call SetTemporaryFileName while an object of this type
// lives. Meanwhile the calling thread takes no SIGINT, SIGTERM or SIGHUP (they wait until the
// object ends), and a signal taken on another thread waits for the change to end before it removes
// the file; so an interruption never finds a file whose name is not yet published, nor removes a
// name already given up. Any other step an interruption must not cut in two (rewriting a file in
// place) may run under one too. Keep the step short: a signal waits for it. Nothing on Windows.
class TemporaryFileChange
{
public:
    TemporaryFileChange();
    ~TemporaryFileChange();
    TemporaryFileChange(const TemporaryFileChange&) = delete;
    TemporaryFileChange& operator=(const TemporaryFileChange&) = delete;
};

} // namespace torvane::os
