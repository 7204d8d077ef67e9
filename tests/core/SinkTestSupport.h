#pragma once

// Sinks for tests of the passes that hand their output on in pieces.

#include "core/StreamNumbering.h"

#include <string>
#include <string_view>
#include <vector>

namespace torvane::testing {

// Keeps every piece, and checks the promise that a piece stays valid until the next call has
// returned: it copies each piece only then, as a sink that writes in the background would.
class LaggingSink : public ChunkSink
{
public:
    bool write(std::string_view chunk) override
    {
        takeHeld();
        held_ = chunk;
        sizes.push_back(chunk.size());
        return true;
    }
    bool finish() override
    {
        takeHeld();
        ++finished;
        return true;
    }

    std::string bytes;
    std::vector<std::size_t> sizes;
    int finished = 0;

private:
    void takeHeld()
    {
        bytes.append(held_);
        held_ = {};
    }

    std::string_view held_;
};

// Takes pieces until the refused-th, which it refuses.
class RefusingSink : public ChunkSink
{
public:
    explicit RefusingSink(int refused) : refused_(refused) {}
    bool write(std::string_view) override { return ++offered < refused_; }
    bool finish() override
    {
        ++finished;
        return offered < refused_;
    }

    int offered = 0;
    int finished = 0;

private:
    int refused_;
};

} // namespace torvane::testing
