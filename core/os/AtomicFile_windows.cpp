#include "core/AtomicFile.h"
#include "core/os/File.h"
#include "core/os/WidePath.h"

#include <atomic>
#include <windows.h>

namespace torvane {
namespace {

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The temporary file lies in the target's own folder, so that putting it in place is a rename
// on one volume and never a copy. Its name is short and not derived from the target's, which may
// already use the whole of the 255 characters a name may have.
HANDLE CreateTemporaryBeside(const std::wstring& target, std::wstring& tempPath)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t separator = target.find_last_of(L"\\/");
    const std::wstring folder =
        separator == std::wstring::npos ? std::wstring(L".") : target.substr(0, separator);
    const std::wstring stem =
        folder + L"\\torvane-" + std::to_wstring(::GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = stem + std::to_wstring(counter++) + L"-" +
                   std::to_wstring(::GetTickCount() % 100000) + L".tmp";
        const HANDLE file = ::CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

// The name made absolute once, so that a later change of the current folder cannot move the
// file and every call below names the same one (wine's ReplaceFileW also needs it absolute).
std::wstring FullPath(const std::wstring& path)
{
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return full;
}

} // namespace

struct AtomicFileWriter::State
{
    std::wstring target;
    std::wstring tempPath;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD attributes = INVALID_FILE_ATTRIBUTES; // the old file's
    bool exists = false;
    bool inPlace = false;
    bool failed = false;
    bool done = false;
};

AtomicFileWriter::AtomicFileWriter(std::string path, TargetPolicy policy)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.target = FullPath(os::WidePath(path));
    s.attributes = ::GetFileAttributesW(s.target.c_str());
    if (s.attributes != INVALID_FILE_ATTRIBUTES &&
        (s.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        // The reason the caller reports: what the system says when either is opened for writing.
        ::SetLastError(ERROR_ACCESS_DENIED);
        openStatus_ = WriteStatus::CannotCreate;
        return;
    }
    // Asking for write access is refused for a read-only file, a file the user may not write and
    // a file another program holds open without letting others write it: each of them would
    // otherwise be replaced behind its owner's back.
    const HANDLE probe = ::CreateFileW(s.target.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
            openStatus_ = WriteStatus::CannotCreate;
            return;
        }
    } else if (::GetFileType(probe) != FILE_TYPE_DISK) {
        // A device (NUL, CON, a pipe) cannot be replaced; it is written as it is, where asked for.
        if (policy != TargetPolicy::WriteOthersInPlace) {
            ::CloseHandle(probe);
            openStatus_ = WriteStatus::CannotCreate;
            return;
        }
        s.inPlace = true;
        s.file = probe;
        return;
    } else {
        ::CloseHandle(probe);
        s.exists = true;
    }
    s.file = CreateTemporaryBeside(s.target, s.tempPath);
    if (s.file == INVALID_HANDLE_VALUE) {
        s.tempPath.clear();
        openStatus_ = WriteStatus::CannotCreate;
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!state_->done)
        discard();
}

void AtomicFileWriter::discard()
{
    State& s = *state_;
    if (s.file != INVALID_HANDLE_VALUE)
        ::CloseHandle(s.file);
    s.file = INVALID_HANDLE_VALUE;
    if (!s.tempPath.empty())
        ::DeleteFileW(s.tempPath.c_str());
    s.done = true;
}

bool AtomicFileWriter::write(std::string_view bytes)
{
    State& s = *state_;
    if (s.file == INVALID_HANDLE_VALUE || s.failed)
        return false;
    if (!os::WriteAll(reinterpret_cast<os::NativeFile>(s.file), bytes))
        s.failed = true;
    return !s.failed;
}

WriteStatus AtomicFileWriter::commit()
{
    State& s = *state_;
    if (openStatus_ != WriteStatus::Ok || s.done)
        return openStatus_ != WriteStatus::Ok ? openStatus_ : WriteStatus::WriteFailed;
    if (s.inPlace) {
        const bool closed = ::CloseHandle(s.file) != 0;
        s.file = INVALID_HANDLE_VALUE;
        s.done = true;
        return (!s.failed && closed) ? WriteStatus::Ok : WriteStatus::WriteFailed;
    }
    if (s.failed || !::FlushFileBuffers(s.file)) {
        discard();
        return WriteStatus::WriteFailed;
    }
    const bool closed = ::CloseHandle(s.file) != 0;
    s.file = INVALID_HANDLE_VALUE;
    if (!closed) {
        discard();
        return WriteStatus::WriteFailed;
    }
    bool placed = false;
    bool oldFileGone = false;
    if (s.exists) {
        // ReplaceFileW carries the attributes over on Windows but not under wine: they are given
        // to the new file beforehand, so that a hidden settings file stays hidden either way.
        if (s.attributes != INVALID_FILE_ATTRIBUTES)
            ::SetFileAttributesW(s.tempPath.c_str(), s.attributes & kKeptAttributes);
        placed =
            ::ReplaceFileW(s.target.c_str(), s.tempPath.c_str(), nullptr, 0, nullptr, nullptr) != 0;
        // Without a backup name, a replacement that could not be renamed in the end has already
        // removed the old file; the new one, complete, is then moved in its place.
        oldFileGone = !placed && ::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
    }
    if (!s.exists || oldFileGone)
        placed = ::MoveFileExW(s.tempPath.c_str(), s.target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!placed) {
        // With the old file gone, the temporary file holds the only copy of the text: it stays.
        if (oldFileGone)
            s.tempPath.clear();
        discard();
        return WriteStatus::CannotCreate;
    }
    s.tempPath.clear();
    s.done = true;
    return WriteStatus::Ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    // Others may read the file meanwhile but not change it under the reader.
    const HANDLE file = ::CreateFileW(os::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // A device or a pipe is not a file to read whole: it may never end.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return false;
    }
    bytes.clear();
    LARGE_INTEGER size;
    if (::GetFileSizeEx(file, &size) && size.QuadPart > 0)
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char chunk[1 << 16];
    std::ptrdiff_t n;
    while ((n = os::ReadSome(reinterpret_cast<os::NativeFile>(file), chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(n));
    ::CloseHandle(file);
    return n == 0;
}

} // namespace torvane
