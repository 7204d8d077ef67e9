#pragma once

// The command-line program's side of the system it runs on: its arguments and its standard
// streams. One POSIX and one Windows source.

#include "core/os/File.h"

#include <string>
#include <string_view>
#include <vector>

namespace torvane::os {

// The arguments after the program's name, in UTF-8. On Windows they are taken from the system as
// UTF-16, not through the ANSI code page, which may lack the characters of a file name, and
// converted once by WidePath.h's Utf8FromWide, which keeps a lone surrogate, so that a name
// reaches the program as the system gave it.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes the standard streams carry bytes as they are: on Windows the C runtime's streams are put
// in binary mode, so that nothing turns LF into CR LF or stops at a Ctrl+Z.
void UseBinaryStandardStreams();

// Writes UTF-8 text meant for a person (help, version, counts, messages). A Windows console is
// written through its wide-character interface, so that Cyrillic shows right whatever the
// console's code page; anything else, a redirected stream included, takes the bytes as they are.
// Returns the system's reason when the text could not be written (see WriteAll).
SystemError WriteText(NativeFile file, std::string_view utf8);

} // namespace torvane::os
