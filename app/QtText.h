#pragma once

// Texts and file names between Qt and the rest of the program, which speaks UTF-8.

#include <QString>
#include <string>
#include <string_view>

namespace torvane {

QString ToQString(std::string_view utf8);
std::string ToUtf8(const QString& text);
// A file name as core's file services take it: the system's own bytes on POSIX systems (UTF-8
// here), UTF-8 on Windows.
std::string FileSystemName(const QString& fileName);
// A file name as the user is shown it in messages: the system's separators, UTF-8.
std::string ShownFileName(const QString& fileName);

} // namespace torvane
