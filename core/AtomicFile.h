#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace torvane {

enum class WriteStatus {
    Ok,
    CannotCreate, // the file could not be created or replaced; nothing was touched
    WriteFailed,  // writing or flushing failed; the old file is untouched
};

// Writes a file so that a reader sees either the old content or the whole new one: the bytes go to
// a temporary file in the same folder, which is flushed to disk and only then renamed over the
// target. On any failure the temporary file is removed and the target stays as it was.
//
// The target keeps its permissions (and, where the process may, its owner). A symbolic link stays
// a link: the file it points to is replaced. An existing file the process may not write is refused
// even though a rename in its folder would get past it. A directory in the target's place is
// refused. A target that is neither a regular file nor a directory (a terminal, a pipe,
// /dev/null) cannot be renamed over and is written in place.
//
// On Windows the new file takes the old one's place through ReplaceFileW, which keeps its
// attributes and access rights; a file that is read-only, or that another program holds open
// without letting others write it, is refused.
class AtomicFileWriter
{
public:
    // path is the file's name as the user gave it, in UTF-8.
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // CannotCreate when the file cannot be created or replaced; Ok otherwise.
    WriteStatus openStatus() const { return openStatus_; }

    // Appends bytes. Returns false once any write has failed; later writes do nothing.
    bool write(std::string_view bytes);

    // Flushes the data to disk and puts the new file in place. Without a successful commit the
    // target is left alone.
    WriteStatus commit();

private:
    struct State; // the system's side: open file, temporary name; one per platform
    void discard();

    std::unique_ptr<State> state_;
    WriteStatus openStatus_ = WriteStatus::Ok;
};

// The whole new content in one call.
WriteStatus ReplaceFileContents(const std::string& path, std::string_view bytes);

// Reads a whole file. Returns false when it cannot be opened or read. On Windows other programs
// may read the file meanwhile but not write it.
bool ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace torvane
