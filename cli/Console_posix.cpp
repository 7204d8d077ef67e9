#include "cli/Console.h"

namespace torvane {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void UseBinaryStandardStreams()
{
    // POSIX streams carry bytes as they are.
}

os::SystemError WriteText(os::NativeFile file, std::string_view utf8)
{
    return os::WriteAll(file, utf8);
}

} // namespace torvane
