#pragma once

// The folders a program's settings may live in, as the system knows them. Names are what core's
// file services take: the system's own bytes on POSIX systems, UTF-8 on Windows.

#include <string>

namespace torvane::os {

// The system's separator of folder names: '/' on POSIX systems, '\' on Windows.
char PathSeparator();

// folder + the separator + name; no second separator when folder already ends in one.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder's full name, without separators at its end (a root keeps its own), in the form in
// which two spellings of one folder compare equal where the system can tell.
std::string CleanFolder(const std::string& folder);

// The folder the running executable lies in; empty when the system does not tell.
std::string ExecutableFolder();

// Whether the folder takes a new file: asked by making one and removing it at once, since
// permission bits alone say little (root writes anywhere, access lists, read-only mounts).
bool AcceptsNewFiles(const std::string& folder);

// Whether a file stands at name that a writer would be refused: a folder or another non-file, a
// file the process may not open for writing. Nothing at name refuses nothing.
bool RefusesWrites(const std::string& name);

// Whether folder is one the system installs programs into (/usr/bin and the like; Program Files
// on Windows), which a package manager owns.
bool IsSystemProgramFolder(const std::string& folder);

// The base of the user's configuration: $XDG_CONFIG_HOME, or ~/.config when that is unset, empty
// or not absolute; %APPDATA% on Windows, or the roaming application data folder.
std::string UserConfigurationBase();

// The base of the user's own state, kept between runs but worth no backup of its own:
// $XDG_STATE_HOME, or ~/.local/state when that is unset, empty or not absolute; %LOCALAPPDATA% on
// Windows, or the local application data folder.
std::string UserStateBase();

// Makes folder and any missing folder above it, each readable by its owner only. True when the
// folder exists afterwards.
bool MakeFolders(const std::string& folder);

} // namespace torvane::os
