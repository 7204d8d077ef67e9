#include "core/AtomicFile.h"
#include "core/os/AtomicFileState.h"
#include "core/os/File.h"
#include "core/os/Path.h"
#include "core/os/WidePath.h"

#include <atomic>
#include <string_view>
#include <windows.h>

namespace torvane {
namespace {

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The new file's handle, or INVALID_HANDLE_VALUE and the system's reason.
struct Created
{
    HANDLE file = INVALID_HANDLE_VALUE;
    os::SystemError error;
};

// The temporary file lies in the target's own folder, so that putting it in place is a rename
// on one volume and never a copy. Its name is short and not derived from the target's, which may
// already use the whole of the 255 characters a name may have.
Created CreateTemporaryBeside(const std::wstring& target, std::wstring& tempPath)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring folder(os::FolderOf(target).value_or(L"."));
    const std::wstring stem =
        folder + L"\\torvane-" + std::to_wstring(::GetCurrentProcessId()) + L"-";
    Created created;
    for (int attempt = 0; attempt < os::kTemporaryNameAttempts; ++attempt) {
        tempPath = stem + std::to_wstring(counter++) + L"-" +
                   std::to_wstring(::GetTickCount() % 100000) + L".tmp";
        created.file = ::CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created.file != INVALID_HANDLE_VALUE)
            return {created.file, {}};
        created.error = os::SystemError::Last();
        if (created.error.code() != ERROR_FILE_EXISTS)
            break;
    }
    return created;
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

// The name of the file an open handle leads to, symbolic links and junctions on its way followed;
// empty when the system cannot tell. A name that fits in MAX_PATH comes in the form
// GetFullPathNameW gives (C:\folder\name, \\server\share\name); a longer one keeps the prefix
// \\?\ that lets the calls below take it.
std::wstring FinalPathOf(HANDLE file)
{
    std::wstring name(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length >= name.size()) {
            name.assign(length, L'\0'); // the size asked for, the final null included
            continue;
        }
        name.resize(length);
        constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
        constexpr std::wstring_view kLocal = L"\\\\?\\";
        std::wstring plain = name;
        if (name.starts_with(kUnc))
            plain = L"\\\\" + name.substr(kUnc.size());
        else if (name.starts_with(kLocal))
            plain = name.substr(kLocal.size());
        return plain.size() < MAX_PATH ? plain : name;
    }
    return {};
}

// The name of the file path leads to, its links followed, opened for nothing but that question;
// empty when it cannot be opened.
std::wstring FinalPathOfName(const std::wstring& path)
{
    const HANDLE file =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::wstring final = ::GetFileType(file) == FILE_TYPE_DISK ? FinalPathOf(file) : L"";
    ::CloseHandle(file);
    return final;
}

struct State final : os::AtomicFileState
{
    std::wstring targetPath;
    std::string targetName; // targetPath in UTF-8, for a regular file
    std::wstring tempPath;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD attributes = INVALID_FILE_ATTRIBUTES; // the old file's
    bool exists = false;
    bool inPlace = false;

    ~State() override;
    os::NativeFile output() const override { return reinterpret_cast<os::NativeFile>(file); }
    const std::string& target() const override { return targetName; }
    FileResult finish(std::string& keptCopy) override;

    FileResult open(const std::string& path, TargetPolicy policy);
    void closeFile();
};

FileResult State::open(const std::string& path, TargetPolicy policy)
{
    const auto refused = [](os::SystemError reason) {
        return FileResult{FileStatus::CannotCreate, reason};
    };
    targetPath = FullPath(os::WidePath(path));
    attributes = ::GetFileAttributesW(targetPath.c_str());
    // What the system says when either is opened for writing.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return refused(os::SystemError(ERROR_ACCESS_DENIED));
    // Asking for write access is refused for a read-only file, a file the user may not write and
    // a file another program holds open without letting others write it: each of them would
    // otherwise be replaced behind its owner's back.
    const HANDLE probe = ::CreateFileW(targetPath.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const os::SystemError error = os::SystemError::Last();
        if (error.code() != ERROR_FILE_NOT_FOUND)
            return refused(error);
        // A symbolic link whose file is missing: a new file under its name would take the link's
        // place.
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return refused(error);
    } else if (::GetFileType(probe) != FILE_TYPE_DISK) {
        // A device (NUL, CON, a pipe) cannot be replaced; it is written as it is, where asked for.
        if (policy != TargetPolicy::WriteOthersInPlace) {
            ::CloseHandle(probe);
            return refused({});
        }
        inPlace = true;
        file = probe;
        return {};
    } else {
        // The probe followed any symbolic link or junction on the way: the file it reached is the
        // one replaced, so that a link stays a link and its file gets the new content.
        if (std::wstring final = FinalPathOf(probe); !final.empty())
            targetPath = std::move(final);
        BY_HANDLE_FILE_INFORMATION information;
        if (::GetFileInformationByHandle(probe, &information))
            attributes = information.dwFileAttributes;
        ::CloseHandle(probe);
        exists = true;
    }
    targetName = os::Utf8FromWide(targetPath);
    const Created created = CreateTemporaryBeside(targetPath, tempPath);
    file = created.file;
    if (file == INVALID_HANDLE_VALUE) {
        tempPath.clear();
        return refused(created.error);
    }
    return {};
}

void State::closeFile()
{
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
}

State::~State()
{
    closeFile();
    if (!tempPath.empty())
        ::DeleteFileW(tempPath.c_str());
}

FileResult State::finish(std::string& /*keptCopy: a regular file is never written in place*/)
{
    if (inPlace) {
        const os::SystemError closed = os::CloseFile(reinterpret_cast<os::NativeFile>(file));
        file = INVALID_HANDLE_VALUE;
        if (closed.failed())
            return {FileStatus::WriteFailed, closed};
        return {};
    }
    if (!::FlushFileBuffers(file))
        return {FileStatus::WriteFailed, os::SystemError::Last()};
    const os::SystemError closed = os::CloseFile(reinterpret_cast<os::NativeFile>(file));
    file = INVALID_HANDLE_VALUE;
    if (closed.failed())
        return {FileStatus::WriteFailed, closed};
    bool placed = false;
    bool oldFileGone = false;
    os::SystemError placeError;
    if (exists) {
        // ReplaceFileW carries the attributes over on Windows but not under wine: they are given
        // to the new file beforehand, so that a hidden settings file stays hidden either way.
        if (attributes != INVALID_FILE_ATTRIBUTES)
            ::SetFileAttributesW(tempPath.c_str(), attributes & kKeptAttributes);
        placed =
            ::ReplaceFileW(targetPath.c_str(), tempPath.c_str(), nullptr, 0, nullptr, nullptr) != 0;
        if (!placed)
            placeError = os::SystemError::Last();
        // Without a backup name, a replacement that could not be renamed in the end has already
        // removed the old file; the new one, complete, is then moved in its place.
        oldFileGone = !placed && placeError.code() == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
    }
    if (!exists || oldFileGone) {
        placed = ::MoveFileExW(tempPath.c_str(), targetPath.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!placed)
            placeError = os::SystemError::Last();
    }
    if (!placed) {
        // With the old file gone, the temporary file holds the only copy of the text: it stays.
        if (oldFileGone)
            tempPath.clear();
        return {FileStatus::CannotCreate, placeError};
    }
    tempPath.clear();
    return {};
}

} // namespace

std::unique_ptr<os::AtomicFileState> os::OpenAtomicFile(std::string path, TargetPolicy policy,
                                                        FileResult& opened)
{
    auto state = std::make_unique<State>();
    opened = state->open(path, policy);
    return state;
}

std::string os::WrittenFileOf(const std::string& path)
{
    const std::wstring full = FullPath(os::WidePath(path));
    const std::wstring final = FinalPathOfName(full);
    return os::Utf8FromWide(final.empty() ? full : final);
}

} // namespace torvane
