#pragma once

#include "core/StreamNumbering.h"
#include "core/os/File.h"

#include <string_view>

namespace torvane {

struct LineStreamOutcome
{
    StreamNumberingOutcome numbering;
    // True when reading the stream failed; what came before was numbered and handed on.
    bool readFailed = false;
    os::SystemError readError; // the system's reason for that failure
};

// Numbers the lines of a stream as they arrive, with one NumberingPass fed each block read, in
// memory bounded by a few pieces of the pass (a line is never held whole, except a line of only
// blanks while empty lines are skipped or removed, which is held until its end decides whether it
// gets a number). firstBytes are the stream's first bytes, already taken from it. What has been
// numbered is handed on whenever the stream has nothing more to read at once, so a slow writer's
// lines appear as they come. The lines are split, numbered and written as NumberTextToSink does
// with the same bytes; the bytes are not decoded, so this is for a stream whose bytes the
// whole-text pass would copy unchanged (no byte-order mark, an ASCII prefix and suffix). Reading
// stops once the sink refuses a piece. Ends with sink.finish(). REQUIRES: options.alignment is
// Left (no count of the lines is needed before the first one).
LineStreamOutcome NumberStreamToSink(os::NativeFile stream, std::string_view firstBytes,
                                     const NumberingOptions& options, std::string_view eol,
                                     ChunkSink& sink);

} // namespace torvane
