/*
 * Wraps the platform's atomic-file state: construction opens it and notes any left-over copy,
 * write appends until the first failure, and commit finishes and then drops the state.
 */
#include "core/AtomicFile.h"

#include "core/KeptCopy.h"
#include "core/os/AtomicFileState.h"

namespace torvane {

std::string LeftOverCopyOf(const std::string& path)
{
    return FindLeftOverCopy(os::WrittenFileOf(path));
}

AtomicFileWriter::AtomicFileWriter(std::string path, TargetPolicy policy)
{
    state_ = os::OpenAtomicFile(std::move(path), policy, opened_);
    leftOverCopy_ = FindLeftOverCopy(state_->target());
}

AtomicFileWriter::~AtomicFileWriter() = default;

bool AtomicFileWriter::write(std::string_view bytes)
{
    // Once a write has failed, later ones are skipped, so writeError_ keeps the first reason for
    // commit to report.
    if (!opened_.ok() || !state_ || writeError_.failed())
        return false;
    writeError_ = os::WriteAll(state_->output(), bytes);
    return !writeError_.failed();
}

FileResult AtomicFileWriter::commit()
{
    if (!opened_.ok())
        return opened_;
    // state_ is reset after every commit attempt, so a second commit gets WriteFailed with no
    // reason.
    if (!state_)
        return {FileStatus::WriteFailed, {}}; // committed before
    FileResult result{FileStatus::WriteFailed, writeError_};
    if (!writeError_.failed()) {
        std::string keptCopy;
        result = state_->finish(keptCopy);
        // An empty name means finish kept no copy, so the copy found at construction stays
        // reported.
        if (!keptCopy.empty())
            leftOverCopy_ = keptCopy;
    }
    state_.reset();
    return result;
}

FileResult ReplaceFileContents(const std::string& path, std::string_view bytes, TargetPolicy policy)
{
    AtomicFileWriter writer(path, policy);
    if (!writer.openResult().ok())
        return writer.openResult();
    // The result is not checked here because commit reports a failed write as WriteFailed.
    writer.write(bytes);
    return writer.commit();
}

} // namespace torvane
