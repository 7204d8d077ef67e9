#include "cli/LineStream.h"

#include "core/os/SystemError.h"

#include <vector>

namespace torvane {

LineStreamOutcome NumberStreamToSink(os::NativeFile stream, std::string_view firstBytes,
                                     const NumberingOptions& options, std::string_view eol,
                                     ChunkSink& sink)
{
    // Left alignment needs no count of the lines before the first one.
    NumberingPass pass(options, 0, eol, sink);
    pass.feed(firstBytes);
    pass.handOn();
    LineStreamOutcome outcome;
    std::vector<char> block(std::size_t{1} << 16);
    while (!pass.failed()) {
        const os::ReadResult read = os::ReadSome(stream, block.data(), block.size());
        if (read.error.failed() || read.count == 0) {
            outcome.readFailed = read.error.failed();
            outcome.readError = read.error;
            break;
        }
        pass.feed(std::string_view(block.data(), read.count));
        // A short read drained what the writer had given: the lines so far go out now rather
        // than wait for a full piece (a log followed with tail -f shows each line as it comes).
        if (read.count < block.size())
            pass.handOn();
    }
    outcome.numbering = pass.finish();
    return outcome;
}

} // namespace torvane
