/*
 * Answers path questions on POSIX systems. It joins and cleans names by their text alone, finds
 * the executable's folder through /proc/self/exe, probes folders and files by trying the operation
 * itself, and derives the XDG bases from the environment or the password database.
 * IsSystemProgramFolder, XdgBase and MakeFolders all go through CleanFolder, so a name with
 * doubled separators or dots is compared and walked in its clean form.
 */
#include "core/os/Folders.h"
#include "core/os/Path.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace torvane::os {

char PathSeparator()
{
    return '/';
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder gives name unchanged, which is then relative.
    if (folder.empty() || IsPathSeparator(folder.back()))
        return folder + name;
    return folder + '/' + name;
}

std::string CleanFolder(const std::string& folder)
{
    // "." and ".." and doubled separators go; links are not followed, so that the name stays the
    // one the user gave.
    std::vector<std::string> parts;
    std::size_t position = 0;
    // With <= the part after the last separator is taken too; a trailing '/' gives an empty part,
    // which is skipped. Example: "/a/./b//" gives the parts a and b, and so "/a/b".
    while (position <= folder.size()) {
        std::size_t end = folder.find('/', position);
        if (end == std::string::npos)
            end = folder.size();
        const std::string part = folder.substr(position, end - position);
        // A ".." cancels the part before it; with nothing to cancel it is kept only in a relative
        // name, so "a/../.." gives ".." and "/.." gives "/".
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (folder.empty() || folder[0] != '/')
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        position = end + 1;
    }
    std::string clean = !folder.empty() && folder[0] == '/' ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        clean += (i > 0 ? "/" : "") + parts[i];
    // An empty or all-dot relative name such as "" or "./." comes out as ".".
    return clean.empty() ? "." : clean;
}

std::string ExecutableFolder()
{
    std::string name(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", name.data(), name.size());
    // readlink writes no NUL; a length that fills the buffer may be cut, so it counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= name.size())
        return {};
    name.resize(static_cast<std::size_t>(length));
    return std::string(FolderOf(name).value_or(name));
}

bool AcceptsNewFiles(const std::string& folder)
{
    struct stat status
    {
    };
    // stat follows links, so a link to a folder is probed as that folder.
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    std::string probe = JoinPath(folder, ".Torvane-probe-XXXXXX");
    // mkstemp fills in the X's and creates the file exclusively, so no existing file is touched.
    const int descriptor = ::mkstemp(probe.data());
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    ::unlink(probe.c_str());
    return true;
}

bool RefusesWrites(const std::string& name)
{
    struct stat status
    {
    };
    if (::lstat(name.c_str(), &status) != 0)
        return false;
    // Reached only when something stands at name: a link whose target is missing gives true here.
    if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return true;
    return ::access(name.c_str(), W_OK) != 0;
}

bool IsSystemProgramFolder(const std::string& folder)
{
    static constexpr std::array<std::string_view, 8> kSystemFolders = {
        "/bin",       "/sbin",          "/usr/bin",        "/usr/sbin",
        "/usr/games", "/usr/local/bin", "/usr/local/sbin", "/usr/local/games"};
    // Only exact matches after cleaning count: "/usr/bin/" matches, "/usr/bin/tools" does not.
    const std::string clean = CleanFolder(folder);
    for (const std::string_view system : kSystemFolders) {
        if (clean == system)
            return true;
    }
    return false;
}

namespace {

// A base folder of the XDG rules: the variable's value when it is absolute (they call a relative
// one invalid, so it is ignored), else the fallback under the user's home.
std::string XdgBase(const char* variable, const char* underHome)
{
    if (const char* base = std::getenv(variable); base && base[0] == '/')
        return CleanFolder(base);
    std::string home;
    if (const char* value = std::getenv("HOME"); value && value[0] != '\0') {
        home = value;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    // With neither HOME nor a password entry, home stays empty and the result is the relative
    // ".config".
    return CleanFolder(JoinPath(home, underHome));
}

} // namespace

std::string UserConfigurationBase()
{
    return XdgBase("XDG_CONFIG_HOME", ".config");
}

std::string UserStateBase()
{
    return XdgBase("XDG_STATE_HOME", ".local/state");
}

bool MakeFolders(const std::string& folder)
{
    std::vector<std::string> missing;
    struct stat status
    {
    };
    // Walks up, gathering each missing name until one exists or the root is reached;
    // "/home/u/.config/t" with only /home/u present gathers ".../t", then ".../.config".
    for (std::string path = CleanFolder(folder); ::stat(path.c_str(), &status) != 0;) {
        missing.push_back(path);
        const std::size_t separator = LastSeparator(path);
        if (separator == std::string::npos || separator == 0)
            break;
        path.resize(separator);
    }
    // Created from the top down; EEXIST lets through a folder another process made meanwhile, and
    // the final stat tells a non-folder apart.
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
        if (::mkdir(path->c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace torvane::os
