#include "core/AtomicFile.h"

#include "core/os/AtomicFileState.h"
#include "core/os/Folders.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace torvane {
namespace {

constexpr std::string_view kBackupSuffix = ".torvane-backup";

// A name's last part: after the last separator of the system (on Windows either slash).
std::size_t NameStart(const std::string& path)
{
    const char* const separators = os::PathSeparator() == '/' ? "/" : "\\/";
    const std::size_t separator = path.find_last_of(separators);
    return separator == std::string::npos ? 0 : separator + 1;
}

// FNV-1a: a short, stable stand-in for a full name that may be far longer than a name may be.
std::uint64_t NameHash(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(std::uint64_t value)
{
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int at = 15; at >= 0; --at, value >>= 4)
        text[static_cast<std::size_t>(at)] = kDigits[value & 15];
    return text;
}

bool IsRegularFile(const std::string& utf8)
{
    std::error_code error;
    return std::filesystem::is_regular_file(
        std::filesystem::path(std::u8string(utf8.begin(), utf8.end())), error);
}

std::string FindLeftOverCopy(const std::string& target)
{
    if (target.empty())
        return {};
    for (const std::string& name : BackupNamesOf(target)) {
        if (IsRegularFile(name))
            return name;
    }
    return {};
}

} // namespace

std::vector<std::string> BackupNamesOf(const std::string& target)
{
    const std::size_t nameStart = NameStart(target);
    // The target's own name, cut to leave room for the hash, at the start of a character.
    std::size_t cut = std::min<std::size_t>(target.size() - nameStart, 100);
    while (cut > 0 && (static_cast<unsigned char>(target[nameStart + cut]) & 0xC0) == 0x80)
        --cut;
    const std::string folder =
        os::JoinPath(os::JoinPath(os::UserStateBase(), "Torvane"), "backups");
    return {target + std::string(kBackupSuffix),
            os::JoinPath(folder, target.substr(nameStart, cut) + "-" + Hex(NameHash(target)) +
                                     std::string(kBackupSuffix))};
}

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
    if (!opened_.ok() || !state_ || writeError_.failed())
        return false;
    writeError_ = os::WriteAll(state_->output(), bytes);
    return !writeError_.failed();
}

FileResult AtomicFileWriter::commit()
{
    if (!opened_.ok())
        return opened_;
    if (!state_)
        return {FileStatus::WriteFailed, {}}; // committed before
    FileResult result{FileStatus::WriteFailed, writeError_};
    if (!writeError_.failed()) {
        std::string keptCopy;
        result = state_->finish(keptCopy);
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
    writer.write(bytes);
    return writer.commit();
}

} // namespace torvane
