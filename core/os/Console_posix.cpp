#include "core/os/Console.h"

namespace torvane::os {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void UseBinaryStandardStreams()
{
    // POSIX streams carry bytes as they are.
}

SystemError WriteText(NativeFile file, std::string_view utf8)
{
    return WriteAll(file, utf8);
}

} // namespace torvane::os
