/*
 * WithFullStop appends '.' only when the last byte is above '.' in value, non-ASCII bytes
 * included. Empty text and messages ending in a space, '.', '!', ')', ',' or '-' stay unchanged,
 * while '/' and a letter get the stop.
 */
#include "core/UserError.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(WithFullStop, AppendsOnlyAfterCharactersAboveFullStop)
{
    const struct
    {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Cannot open file /tmp/a.txt", "Cannot open file /tmp/a.txt."},
        {"", ""},
        {"Done.", "Done."},
        {"Wait ", "Wait "},
        {"Stop!", "Stop!"},
        {"(see above)", "(see above)"},
        {"a,", "a,"},
        {"a-", "a-"},      // '-' (45) is below '.' (46)
        {"a/", "a/."},     // '/' (47) is above
        {"файл", "файл."}, // a non-ASCII last byte is above '.'
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithFullStop(c.message), c.shown) << '"' << c.message << '"';
}

} // namespace
} // namespace torvane
