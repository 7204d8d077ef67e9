// Memory given back while a text is handed on: only the whole pages inside the range lose their
// content; the bytes that share a page with what lies outside it are kept, on both sides.

#include "core/os/Memory.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

using namespace torvane;

TEST(DiscardPages, KeepsEveryByteOutsideTheWholePagesOfTheRange)
{
    constexpr std::size_t kBytes = std::size_t(8) << 20;
    const struct
    {
        std::size_t from;
        std::size_t length;
    } cases[] = {
        {0, kBytes},                     // all of it
        {1, kBytes - 2},                 // but a byte at each end
        {4096 * 3 + 17, 4096 * 5 + 100}, // starting and ending inside a page
        {100, 50},                       // inside one page: nothing is whole
        {kBytes / 2, 0},                 // nothing
    };
    for (const auto& c : cases) {
        std::string text(kBytes, '\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        os::DiscardPages(text.data() + c.from, c.length);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i >= c.from && i < c.from + c.length)
                continue; // may be lost
            ASSERT_EQ(text[i], static_cast<char>('a' + i % 26))
                << "byte " << i << " outside " << c.from << "+" << c.length;
        }
    }
}
