/*
 * Builds a user message's shown form by appending a full stop where one is wanted.
 */
#include "core/UserError.h"

namespace torvane {

std::string WithFullStop(std::string_view message)
{
    std::string shown(message);
    // Compared as unsigned bytes, so the last byte of a multibyte UTF-8 character (0x80 up) still
    // gets the stop.
    if (!shown.empty() &&
        static_cast<unsigned char>(shown.back()) > static_cast<unsigned char>('.'))
        shown += '.';
    return shown;
}

} // namespace torvane
