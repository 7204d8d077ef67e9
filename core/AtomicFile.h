#pragma once

#include "core/FileResult.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

namespace os {
class AtomicFileState;
}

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
// private temporary file (in the target's folder, else in $TMPDIR or /tmp). At the commit the
// writer first waits for its turn: writers in place of one file take turns for the whole write,
// each holding a lock on the file (flock) from before its copy is made until the copy is removed,
// so that two writes never mix; one that does not get its turn within kInPlaceTurnWait fails with
// InUse and leaves everything as it was. Then, before the first byte of the target changes, a whole
// copy of its content is written, as vim's backupcopy=yes with writebackup does, with the record
// that makes it Torvane's (core/KeptCopy.h), and flushed to disk with its folder; only then are the
// target's bytes overwritten, cut to the new length and flushed, and only then are the copy and its
// record removed. So at every moment one whole version, old or new, is on disk under a name the
// user can find: a process killed (or a machine that loses power) while the target is half
// rewritten leaves the copy, which the next writer and reader of that file report (leftOverCopy,
// LeftOverCopyOf). Where no copy can be made, the target is not written at all (CannotCreate, with
// the reason of the last place tried). A full disk, or a pass that fails, leaves the old content
// whole and no copy behind; an input/output error while the bytes are copied may leave the file
// partly rewritten, and then its copy stays.
//
// The copy goes to the first of BackupNamesOf that takes it: beside the target,
// NAME.torvane-backup, visible in every file manager and listing (a name ending in ~ or starting
// with a dot is hidden by many), next to the file it belongs to, saying which program made it, and
// never the NAME~ of vim and emacs, whose backups it must neither take for its own nor overwrite. A
// name that a file already has is never taken or written over, whoever's the file is; where the
// folder refuses (no permission, a read-only folder, a name too long, the name taken), the copy
// goes to the user's state folder. Those who may read the target may read its copy: it gets the
// target's group and its rights to read where the system lets the writer give them (the group's
// only with the group), else it stays private to the writer; only its owner may change it.
//
// A symbolic link stays a link: the file it points to is written. An existing file the process may
// not write is refused even though a rename in its folder would get past it. A directory in the
// target's place is refused. Other targets follow the policy.
//
// On Windows the new file takes the old one's place through ReplaceFileW, which keeps its
// attributes and access rights; a file that is read-only, or that another program holds open
// without letting others write it, is refused. A regular file is never written in place there
// (only a device or a pipe is), so no writer waits for a turn and no copy is ever made; a left-over
// copy is still looked for by the same record.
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

    // The name of a whole copy of the target's earlier content that is left on disk: the one an
    // earlier write that did not finish left (found when the writer is made; a write still running
    // has none left over), or the one this writer keeps after a commit that failed with the target
    // partly rewritten. Empty when there is none. The caller tells the user (see
    // LeftOverCopyMessage in TextFile.h).
    const std::string& leftOverCopy() const { return leftOverCopy_; }

    // Appends bytes. Returns false once any write has failed; later writes do nothing. The first
    // failure is reported by commit.
    bool write(std::string_view bytes);

    // Flushes the data to disk and puts the new file in place. Returns Ok; CannotCreate when the
    // file could not be put in place; InUse when another write in place of it did not end within
    // kInPlaceTurnWait; WriteFailed when a write or the flush failed (with the reason of the first
    // failed write). Without a successful commit the target is left alone.
    FileResult commit();

private:
    // The system's side (open files, temporary names), one per platform; null once committed.
    std::unique_ptr<os::AtomicFileState> state_;
    FileResult opened_;
    os::SystemError writeError_; // the first failed write's
    std::string leftOverCopy_;
};

// The whole new content in one call: the result of opening, else of the commit.
FileResult ReplaceFileContents(const std::string& path, std::string_view bytes,
                               TargetPolicy policy = TargetPolicy::RegularFilesOnly);

// How long a writer in place waits for another write in place of the same file to end.
inline constexpr std::chrono::seconds kInPlaceTurnWait{10};

// The left-over copy of the file path names (links followed), as leftOverCopy finds it: one that
// Torvane's record names as that file's, kept by a write that is no longer running
// (FindLeftOverCopy in core/KeptCopy.h). Empty when there is none.
std::string LeftOverCopyOf(const std::string& path);

} // namespace torvane
