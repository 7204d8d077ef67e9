#pragma once

// Where a run keeps Torvane.ini: beside the executable when the program may write there (the
// portable use), otherwise in the user's configuration folder. Names are what core's file
// services take.

#include <string>

namespace torvane {

inline constexpr const char* kSettingsFileName = "Torvane.ini";

// The settings file for executableFolder: executableFolder/Torvane.ini when that folder takes new
// files (the file is replaced through a temporary file beside it), holds no Torvane.ini the
// process may not write, and is not one of the system's program folders (/usr/bin and the like,
// Program Files on Windows), where a package manager owns what lies beside the program;
// userFolder/Torvane.ini otherwise. userFolder need not exist.
std::string ChooseSettingsFile(const std::string& executableFolder, const std::string& userFolder);

// The user's folder for Torvane's settings: the user's configuration base + "Torvane"
// ($XDG_CONFIG_HOME/Torvane, ~/.config/Torvane, %APPDATA%\Torvane). It may not exist yet.
std::string UserSettingsFolder();

// ChooseSettingsFile for the running executable's folder and UserSettingsFolder(); decided once
// at start-up, so that the window reads and writes the same file.
std::string SettingsFileForThisRun();

// Makes the folder that holds settingsFile and any missing folder above it, each readable by its
// owner only; called just before the settings are first written. True when the folder exists
// afterwards; when it cannot be made, the write that follows reports the failure.
bool MakeSettingsFolder(const std::string& settingsFile);

} // namespace torvane
