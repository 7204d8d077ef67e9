#pragma once

#include "core/FileResult.h"

#include <memory>
#include <string>
#include <string_view>

namespace torvane {

// What a writer does with a target that is not a regular file.
enum class TargetPolicy {
    // The window's files and the settings file: only a regular file (or a missing one) is written.
    // A device, a FIFO, a socket or the name of an open descriptor (/dev/stdout, /dev/fd/N,
    // /proc/self/fd/N) is refused as CannotCreate without being opened, so nothing can hang on it.
    RegularFilesOnly,
    // torvane-number's --output: such a target is written in place and never replaced. The name
    // of one of this process's descriptors is written through that descriptor (an output the
    // shell opened for appending keeps being appended to); any other is opened as it is, a regular
    // file behind another process's descriptor for appending only.
    WriteOthersInPlace,
};

// Writes a file so that a reader sees either the old content or the whole new one: the bytes go to
// a temporary file in the same folder, which is flushed to disk and only then renamed over the
// target. On any failure the temporary file is removed and the target stays as it was (but see
// the write in place below).
//
// On Linux the temporary file has no name until the commit (O_TMPFILE), so that a process killed
// while writing leaves nothing behind; where the file system has no unnamed files, it gets a short
// hidden name (well within the 255-byte limit of a name, whatever the target's length), which is
// handed to os::SetTemporaryFileName while it exists.
//
// On POSIX systems the new file gets everything the old one had besides its content: owner and
// group, every extended attribute (the access control list among them) and the mode, never a wider
// one. Where a new file cannot have all of it, or cannot take the old one's place, the old file is
// written in place instead, as vim's backupcopy=auto does: another owner's file the user may write,
// a file of a group the user is not in, a file with more than one name (hard links), a file in a
// folder that takes no new file, a file mounted over another. The new content is then staged in a
// private temporary file (in the target's folder, else in $TMPDIR or /tmp), its length reserved in
// the target, and only then written over the target's bytes, which are cut to the new length and
// flushed. So a full disk, or a pass that fails, leaves the old content whole; an input/output
// error while the bytes are copied may leave the file partly rewritten, as any write in place can.
//
// A symbolic link stays a link: the file it points to is written. An existing file the process may
// not write is refused even though a rename in its folder would get past it. A directory in the
// target's place is refused. Other targets follow the policy.
//
// On Windows the new file takes the old one's place through ReplaceFileW, which keeps its
// attributes and access rights; a file that is read-only, or that another program holds open
// without letting others write it, is refused.
class AtomicFileWriter
{
public:
    // path is the file's name as the user gave it, in UTF-8.
    explicit AtomicFileWriter(std::string path,
                              TargetPolicy policy = TargetPolicy::RegularFilesOnly);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // CannotCreate, with the system's reason, when the file cannot be created or replaced; Ok
    // otherwise.
    const FileResult& openResult() const { return opened_; }

    // Appends bytes. Returns false once any write has failed; later writes do nothing. The first
    // failure is reported by commit.
    bool write(std::string_view bytes);

    // Flushes the data to disk and puts the new file in place. Returns Ok; CannotCreate when the
    // file could not be put in place; WriteFailed when a write or the flush failed (with the reason
    // of the first failed write). Without a successful commit the target is left alone.
    FileResult commit();

private:
    struct State; // the system's side: open file, temporary name; one per platform
    void discard();

    std::unique_ptr<State> state_;
    FileResult opened_;
};

// The whole new content in one call: the result of opening, else of the commit.
FileResult ReplaceFileContents(const std::string& path, std::string_view bytes,
                               TargetPolicy policy = TargetPolicy::RegularFilesOnly);

// Reads a whole regular file. Returns CannotOpen when it cannot be opened, and for anything that
// is not a regular file (a FIFO, a device, a directory), which is opened without waiting and let
// go unread: a FIFO nobody writes cannot hang the caller, nor /dev/zero exhaust its memory.
// Returns CannotRead when reading fails midway. bytes holds the file only when the result is Ok.
// On Windows other programs may read the file meanwhile but not write it.
FileResult ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace torvane
