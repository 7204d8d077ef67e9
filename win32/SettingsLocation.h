#pragma once

// Where a run keeps Torvane.ini: beside the executable when the program may write there (the
// portable use), otherwise in the user's own folder, %APPDATA%\Torvane.

#include <string>

namespace torvane::win32 {

// The settings file for executableFolder: executableFolder\Torvane.ini when that folder takes new
// files (the file is replaced through a temporary file beside it), holds no Torvane.ini the
// process may not write, and is not one of the system's program folders (Program Files), where
// an installer owns what lies beside the program; userFolder\Torvane.ini otherwise. userFolder
// need not exist.
std::wstring ChooseSettingsFile(const std::wstring& executableFolder,
                                const std::wstring& userFolder);

// True when folder is a system program folder or lies inside one.
bool IsSystemProgramFolder(const std::wstring& folder);

// %APPDATA%\Torvane (the user's roaming application data when the variable is unset or not an
// absolute name). It may not exist yet.
std::wstring UserSettingsFolder();

// The folder of the running executable.
std::wstring ExecutableFolder();

// ChooseSettingsFile for the running executable's folder and UserSettingsFolder().
std::wstring SettingsFileForThisRun();

// Creates the folder that holds settingsFile and any missing folder above it. True when the
// folder exists afterwards; when it cannot be made, the write that follows reports the failure.
bool MakeSettingsFolder(const std::wstring& settingsFile);

} // namespace torvane::win32
