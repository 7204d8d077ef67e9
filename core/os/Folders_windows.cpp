/*
 * Answers the same path questions on Windows by turning each UTF-8 name into a wide one, working
 * through the wide calls in the unnamed namespace, and turning results back into UTF-8. Names are
 * cleaned with GetFullPathNameW and GetLongPathNameW, so that program folders are compared in one
 * spelling. Folders and files are probed by creating or opening them. The user's bases come from
 * the environment, or from the system's known folders when a variable is unset or not absolute.
 */
#include "core/os/Folders.h"
#include "core/os/Path.h"
#include "core/os/WidePath.h"

#include <vector>
#include <windows.h>
// After windows.h, whose types they take.
#include <knownfolders.h>
#include <shlobj.h>

namespace torvane::os {
namespace {

bool IsAbsolute(const std::wstring& path)
{
    // Absolute means a drive with its separator ("C:\x") or a name starting with two separators
    // ("\\server\share"); "C:x", relative to the drive's current folder, is not.
    return (path.size() >= 3 && path[1] == L':' && IsPathSeparator(path[2])) ||
           (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]));
}

// The full name without separators at its end (a drive's root keeps its own), in the long form
// where the folder exists, so that two spellings of one folder compare equal.
std::wstring CleanFolder(const std::wstring& folder)
{
    if (folder.empty())
        return folder;
    std::wstring full(MAX_PATH, L'\0');
    DWORD length =
        GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // When the buffer is short the call returns the size it needs, NUL included, so one retry with
    // that size fits.
    if (length >= full.size()) {
        full.resize(length);
        length =
            GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // A name that cannot be made full is used as given.
    if (length == 0 || length >= full.size())
        full = folder;
    else
        full.resize(length);
    std::wstring longName(full.size() + MAX_PATH, L'\0');
    length = GetLongPathNameW(full.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
    // GetLongPathNameW fails for a name that does not exist, which then keeps its full but
    // unexpanded form.
    if (length > 0 && length < longName.size())
        full.assign(longName.data(), length);
    // The bound of 3 keeps a drive root such as "C:\" whole.
    while (full.size() > 3 && IsPathSeparator(full.back()))
        full.pop_back();
    return full;
}

bool SameText(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring folder;
    // KF_FLAG_DONT_VERIFY returns the name even when the folder does not exist; an empty result
    // means the call failed.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

std::wstring Variable(const wchar_t* name)
{
    // With no buffer the call returns the size needed, NUL included, or 0 when the variable is
    // unset.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    // On success the length excludes the NUL; a length not below size means the value grew between
    // the calls, and the result is then empty.
    value.resize(length < size ? length : 0);
    return value;
}

std::wstring Joined(const std::wstring& folder, const wchar_t* name)
{
    if (folder.empty() || IsPathSeparator(folder.back()))
        return folder + name;
    return folder + L'\\' + name;
}

// Permission bits and attributes say little on their own (access lists, a read-only share, a
// full medium), so the folder is asked the one question that matters: does it take a new file.
bool AcceptsNewFilesWide(const std::wstring& folder)
{
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // Each attempt forms a new name from the process id and the tick count plus the attempt.
    // CREATE_NEW refuses a name already taken, which moves on to the next attempt; any other error
    // answers no.
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        const std::wstring probe =
            Joined(folder, (L".Torvane-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount64() + attempt))
                               .c_str());
        // FILE_FLAG_DELETE_ON_CLOSE removes the probe when its handle is closed.
        const HANDLE file = CreateFileW(
            probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// A Torvane.ini the settings writer would refuse: a folder or another non-file, a read-only file,
// one the process may not open for writing. One that another program holds open for a moment
// counts as writable.
bool RefusesWritesWide(const std::wstring& file)
{
    const DWORD attributes = GetFileAttributesW(file.c_str());
    // A missing file gives false: a writer would simply create it.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE))
        return true;
    // Every sharing flag is passed, so that this probe does not clash with another program holding
    // the file.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    // A sharing or lock violation means another program holds the file for now, which counts as
    // writable; any other error refuses.
    return GetLastError() != ERROR_SHARING_VIOLATION && GetLastError() != ERROR_LOCK_VIOLATION;
}

bool IsSystemProgramFolderWide(const std::wstring& folder)
{
    const std::wstring clean = CleanFolder(folder);
    // A 32-bit program on 64-bit Windows is told only of the x86 folder; the 64-bit one comes
    // from the variable the system sets for it.
    const std::wstring roots[] = {KnownFolder(FOLDERID_ProgramFiles),
                                  KnownFolder(FOLDERID_ProgramFilesX86), Variable(L"ProgramW6432")};
    for (const std::wstring& root : roots) {
        if (root.empty() || !IsAbsolute(root))
            continue;
        const std::wstring cleanRoot = CleanFolder(root);
        if (SameText(clean, cleanRoot))
            return true;
        // Joined with an empty name appends a separator, so "C:\Program Files\T" matches by prefix
        // while "C:\Program FilesX" does not.
        const std::wstring inside = Joined(cleanRoot, L"");
        if (clean.size() > inside.size() && SameText(clean.substr(0, inside.size()), inside))
            return true;
    }
    return false;
}

std::wstring ExecutableFolderWide()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer's size means the name was cut, so the buffer doubles and
        // the call repeats.
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    // When FolderOf finds no folder the result is empty.
    return std::wstring(FolderOf(name).value_or(L""));
}

} // namespace

char PathSeparator()
{
    return '\\';
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || IsPathSeparator(folder.back()))
        return folder + name;
    return folder + '\\' + name;
}

std::string CleanFolder(const std::string& folder)
{
    return Utf8FromWide(CleanFolder(WidePath(folder)));
}

std::string ExecutableFolder()
{
    return Utf8FromWide(ExecutableFolderWide());
}

bool AcceptsNewFiles(const std::string& folder)
{
    return AcceptsNewFilesWide(WidePath(folder));
}

bool RefusesWrites(const std::string& name)
{
    return RefusesWritesWide(WidePath(name));
}

bool IsSystemProgramFolder(const std::string& folder)
{
    return IsSystemProgramFolderWide(WidePath(folder));
}

std::string UserConfigurationBase()
{
    std::wstring base = Variable(L"APPDATA");
    if (base.empty() || !IsAbsolute(base))
        base = KnownFolder(FOLDERID_RoamingAppData);
    return Utf8FromWide(CleanFolder(base));
}

std::string UserStateBase()
{
    std::wstring base = Variable(L"LOCALAPPDATA");
    if (base.empty() || !IsAbsolute(base))
        base = KnownFolder(FOLDERID_LocalAppData);
    return Utf8FromWide(CleanFolder(base));
}

bool MakeFolders(const std::string& utf8Folder)
{
    const std::wstring folder = CleanFolder(WidePath(utf8Folder));
    std::vector<std::wstring> missing;
    for (std::wstring path = folder; !path.empty();) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        missing.push_back(path);
        const std::size_t up = LastSeparator(path);
        // Stops rather than cutting to a bare drive such as "C:", which names the drive's current
        // folder, not its root.
        if (up == std::wstring::npos || up < 3)
            break;
        path.resize(up);
    }
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
        // Created from the top down; a folder made meanwhile by another process is let through,
        // and the final check confirms a folder stands there.
        if (!CreateDirectoryW(path->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace torvane::os
