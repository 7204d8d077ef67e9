#include "window/SettingsLocation.h"

#include "core/os/Folders.h"
#include "core/os/Path.h"

namespace torvane {

std::string ChooseSettingsFile(const std::string& executableFolder, const std::string& userFolder)
{
    const std::string folder = os::CleanFolder(executableFolder);
    const std::string besideExecutable = os::JoinPath(folder, kSettingsFileName);
    // The writer refuses a Torvane.ini the process may not write, so keeping it there would make
    // every close fail; the user's own file is used instead and that one is left as it is.
    const bool usable = !os::IsSystemProgramFolder(folder) && os::AcceptsNewFiles(folder) &&
                        !os::RefusesWrites(besideExecutable);
    return usable ? besideExecutable : os::JoinPath(os::CleanFolder(userFolder), kSettingsFileName);
}

std::string UserSettingsFolder()
{
    return os::JoinPath(os::UserConfigurationBase(), "Torvane");
}

std::string SettingsFileForThisRun()
{
    return ChooseSettingsFile(os::ExecutableFolder(), UserSettingsFolder());
}

bool MakeSettingsFolder(const std::string& settingsFile)
{
    const std::optional<std::string_view> folder = os::FolderOf(settingsFile);
    return !folder || os::MakeFolders(std::string(*folder));
}

} // namespace torvane
