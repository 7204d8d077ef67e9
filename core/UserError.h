#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace torvane {

// A failure the user is told about. what() is the message as the program words it, without the
// full stop that the error box or the command-line tool adds (see WithFullStop).
class UserError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The message for memory that ran out, whatever was being done: the window's error box and the
// command-line tool word it alike.
inline constexpr std::string_view kOutOfMemoryMessage = "Out of memory";

// The message as shown: a full stop is appended unless the message is empty or its last
// character is "." or has a lower code than "." (a blank, "!", ")", "," and the like).
std::string WithFullStop(std::string_view message);

} // namespace torvane
