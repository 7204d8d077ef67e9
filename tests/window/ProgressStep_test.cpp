#include "window/FrontEnd.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace torvane {
namespace {

// Both windows move their bar by this one rule: it starts empty, is full only once all is done, and
// never runs past its end, whatever the command reports.
TEST(ProgressStep, MovesTheBarByTheShareDone)
{
    constexpr std::uint64_t kLargeFile = 5'000'000'000'000ull; // 5 TB
    const struct
    {
        const char* name;
        std::uint64_t done;
        std::uint64_t total;
        int step;
    } cases[] = {
        {"nothing done", 0, 1000, 0},
        {"all done", 1000, 1000, kProgressSteps},
        {"half done", 500, 1000, kProgressSteps / 2},
        {"three tenths", 3, 10, 300},
        {"a share between steps rounds down", 1999, 1'000'000, 1},
        {"all but one byte is not yet full", 999'999, 1'000'000, kProgressSteps - 1},
        {"a one-byte command", 1, 1, kProgressSteps},
        {"more done than the total", 1500, 1000, kProgressSteps},
        {"a total of nothing", 0, 0, 0},
        {"done reported for a total of nothing", 5, 0, 0},
        {"a third of a large file", kLargeFile / 3, kLargeFile, 333},
        {"all of a large file but a byte", kLargeFile - 1, kLargeFile, kProgressSteps - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressStep(c.done, c.total), c.step) << c.name;
}

} // namespace
} // namespace torvane
