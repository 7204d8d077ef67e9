#include "cli/LineStream.h"

#include "core/os/SystemError.h"

#include <cstring>
#include <string>
#include <vector>

namespace torvane {
namespace {

// The numbering of a text that arrives in blocks. Between blocks it keeps where the last line
// stands: numbered already (its head written), held (blank so far, its fate open), or a CR at the
// very end of the last block whose LF, if the next block starts with one, belongs to it.
class BlockNumberer
{
public:
    BlockNumberer(const NumberingOptions& options, std::string_view eol, ChunkSink& sink)
        : numberer_(options, 0), everyLine_(options.emptyLineMode == EmptyLineMode::Number),
          eol_(eol), sink_(sink)
    {
        for (std::string& buffer : buffers_)
            buffer.reserve(kStreamChunkSize + kStreamChunkSize / 4);
    }

    bool failed() const { return failed_; }

    // Hands on what has been numbered so far, before a wait for more of the stream.
    void handOn() { flush(); }

    void take(std::string_view block)
    {
        if (lfMayFollow_ && !block.empty()) {
            lfMayFollow_ = false;
            if (block.front() == '\n')
                block.remove_prefix(1);
        }
        const char* p = block.data();
        const char* const end = p + block.size();
        const char* nextCr = p;
        while (p != end && !failed_) {
            // The next CR is looked for once and kept until passed; an LF only up to it.
            if (nextCr < p || (nextCr == p && *p != '\r')) {
                nextCr = static_cast<const char*>(std::memchr(p, '\r', end - p));
                if (nextCr == nullptr)
                    nextCr = end;
            }
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', nextCr - p));
            const char* const at = lf != nullptr ? lf : nextCr;
            if (at == end) {
                partLine(std::string_view(p, end - p));
                return;
            }
            endLine(std::string_view(p, at - p));
            p = at + 1;
            if (*at == '\r') {
                if (p == end)
                    lfMayFollow_ = true;
                else if (*p == '\n')
                    ++p;
            }
        }
    }

    // The end of the stream: a last line without a break is a line too.
    StreamNumberingOutcome finish()
    {
        if (started_ || !held_.empty())
            endLine({});
        flush();
        const bool written = sink_.finish() && !failed_;
        return {{total_, static_cast<std::int64_t>(numberer_.numbered())}, written};
    }

private:
    void put(std::string_view bytes)
    {
        std::string& out = buffers_[current_];
        out.append(bytes);
        if (out.size() >= kStreamChunkSize)
            flush();
    }

    // Hands the current buffer on. The sink keeps a piece until its next call returns, so the
    // other buffer is free again once this call is back.
    void flush()
    {
        std::string& out = buffers_[current_];
        if (out.empty() || failed_)
            return;
        failed_ = !sink_.write(out);
        current_ ^= 1;
        buffers_[current_].clear();
    }

    void startNumberedLine()
    {
        put(numberer_.head());
        numberer_.advance();
        started_ = true;
    }

    void partLine(std::string_view part)
    {
        if (!started_ && (everyLine_ || !IsEmptyLine(part))) {
            startNumberedLine();
            put(held_);
            held_.clear();
        }
        if (started_)
            put(part);
        else
            held_.append(part);
    }

    void endLine(std::string_view last)
    {
        if (!started_) {
            std::string_view line = last;
            if (!held_.empty()) {
                held_.append(last);
                line = held_;
            }
            switch (numberer_.classify(line)) {
            case LineNumberer::Action::Number:
                startNumberedLine();
                break;
            case LineNumberer::Action::Keep:
                break;
            case LineNumberer::Action::Remove:
                held_.clear();
                return;
            }
            last = line;
        }
        put(last);
        put(eol_);
        held_.clear();
        started_ = false;
        ++total_;
    }

    LineNumberer numberer_;
    bool everyLine_;
    std::string_view eol_;
    ChunkSink& sink_;
    std::string buffers_[2];
    int current_ = 0;
    std::string held_;
    bool started_ = false;
    bool lfMayFollow_ = false;
    bool failed_ = false;
    std::int64_t total_ = 0;
};

} // namespace

LineStreamOutcome NumberStreamToSink(os::NativeFile stream, std::string_view firstBytes,
                                     const NumberingOptions& options, std::string_view eol,
                                     ChunkSink& sink)
{
    BlockNumberer numberer(options, eol, sink);
    numberer.take(firstBytes);
    numberer.handOn();
    LineStreamOutcome outcome;
    std::vector<char> block(std::size_t{1} << 16);
    while (!numberer.failed()) {
        const os::ReadResult read = os::ReadSome(stream, block.data(), block.size());
        if (read.error.failed() || read.count == 0) {
            outcome.readFailed = read.error.failed();
            outcome.readError = read.error;
            break;
        }
        numberer.take(std::string_view(block.data(), read.count));
        // A short read drained what the writer had given: the lines so far go out now rather
        // than wait for a full piece (a log followed with tail -f shows each line as it comes).
        if (read.count < block.size())
            numberer.handOn();
    }
    outcome.numbering = numberer.finish();
    return outcome;
}

} // namespace torvane
