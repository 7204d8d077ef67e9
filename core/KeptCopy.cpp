#include "core/KeptCopy.h"

#include "core/os/Folders.h"
#include "core/os/Path.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace torvane {
namespace {

constexpr std::string_view kBackupSuffix = ".torvane-backup";
constexpr std::string_view kRecordSuffix = ".torvane-record";
constexpr std::string_view kRecordHeader =
    "Torvane: the record of a write in place and of the copy of the file it kept\n";
// A device recorded as the record's own.
constexpr std::string_view kSameDevice = "same";
// The names a target's copies may take in the user's state folder: enough for the copies of many
// writes that did not finish, all kept until the user removes them.
constexpr int kStateFolderNames = 16;

// Where a name's last part begins.
std::size_t NameStart(const std::string& path)
{
    return path.size() - os::FileNameOf(path).size();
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

std::string DeviceText(std::uint64_t device, std::uint64_t recordDevice)
{
    return device == recordDevice ? std::string(kSameDevice) : std::to_string(device);
}

// Takes the next word of a line (up to a space or the line's end) off text.
std::string_view NextWord(std::string_view& text)
{
    const std::size_t end = text.find_first_of(" \n");
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(word.size());
    return word;
}

bool TakeNumber(std::string_view& text, std::uint64_t& number)
{
    const std::string_view word = NextWord(text);
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    return !word.empty() && error == std::errc() && end == word.data() + word.size();
}

bool TakeDevice(std::string_view& text, std::uint64_t recordDevice, std::uint64_t& device)
{
    if (text.starts_with(kSameDevice) &&
        (text.size() == kSameDevice.size() || text[kSameDevice.size()] == ' ')) {
        text.remove_prefix(kSameDevice.size());
        device = recordDevice;
        return true;
    }
    return TakeNumber(text, device);
}

bool TakeText(std::string_view& text, std::string_view expected)
{
    if (!text.starts_with(expected))
        return false;
    text.remove_prefix(expected.size());
    return true;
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
    const std::string stem =
        os::JoinPath(folder, target.substr(nameStart, cut) + "-" + Hex(NameHash(target)));
    std::vector<std::string> names = {target + std::string(kBackupSuffix),
                                      stem + std::string(kBackupSuffix)};
    for (int number = 2; number <= kStateFolderNames; ++number)
        names.push_back(stem + "-" + std::to_string(number) + std::string(kBackupSuffix));
    return names;
}

std::string RecordNameOf(const std::string& copy)
{
    const std::size_t nameStart = NameStart(copy);
    std::string_view name = std::string_view(copy).substr(nameStart);
    if (name.ends_with(kBackupSuffix))
        name.remove_suffix(kBackupSuffix.size());
    return copy.substr(0, nameStart) + "." + std::string(name) + std::string(kRecordSuffix);
}

std::string CopyRecordText(const CopyRecord& record, std::uint64_t recordDevice)
{
    return std::string(kRecordHeader) + "target " + DeviceText(record.target.device, recordDevice) +
           " " + std::to_string(record.target.file) + "\ncopy " +
           DeviceText(record.copy.device, recordDevice) + " " + std::to_string(record.copy.file) +
           " " + std::to_string(record.copySize) + "\nname " + record.targetName + "\n";
}

std::optional<CopyRecord> ParseCopyRecord(std::string_view text, std::uint64_t recordDevice)
{
    CopyRecord record;
    // The name comes last and is taken whole: a name may hold any byte but NUL, a line break too.
    if (!TakeText(text, kRecordHeader) || !TakeText(text, "target ") ||
        !TakeDevice(text, recordDevice, record.target.device) || !TakeText(text, " ") ||
        !TakeNumber(text, record.target.file) || !TakeText(text, "\ncopy ") ||
        !TakeDevice(text, recordDevice, record.copy.device) || !TakeText(text, " ") ||
        !TakeNumber(text, record.copy.file) || !TakeText(text, " ") ||
        !TakeNumber(text, record.copySize) || !TakeText(text, "\nname ") || !text.ends_with('\n'))
        return std::nullopt;
    text.remove_suffix(1);
    record.targetName = std::string(text);
    return record;
}

CopyState CopyStateOf(const std::string& copy, const os::FileIdentity& target)
{
    std::string text;
    os::FileIdentity recordFile;
    switch (os::ReadFileNobodyHolds(RecordNameOf(copy), text, recordFile)) {
    case os::HeldFile::Unreadable:
        return CopyState::None;
    case os::HeldFile::Held:
        return CopyState::InFlight;
    case os::HeldFile::Read:
        break;
    }
    const std::optional<CopyRecord> record = ParseCopyRecord(text, recordFile.device);
    if (!record)
        return CopyState::None;
    if (record->target != target)
        return CopyState::Other;
    // The copy must be the very file its record names, not a file or a link put in its place.
    const std::optional<os::RegularFile> file = os::RegularFileAt(copy, os::Links::Refused);
    return file && file->identity == record->copy && file->size == record->copySize
               ? CopyState::LeftOver
               : CopyState::Stale;
}

std::string FindLeftOverCopy(const std::string& target)
{
    if (target.empty())
        return {};
    const std::optional<os::RegularFile> written = os::RegularFileAt(target, os::Links::Followed);
    if (!written)
        return {};
    // The names in the state folder share it: where it is missing, none of them is looked at.
    std::string missingFolder;
    for (const std::string& name : BackupNamesOf(target)) {
        const std::string folder = name.substr(0, NameStart(name));
        if (folder == missingFolder)
            continue;
        std::error_code error;
        if (!std::filesystem::is_directory(
                std::filesystem::path(std::u8string(folder.begin(), folder.end())), error)) {
            missingFolder = folder;
            continue;
        }
        if (CopyStateOf(name, written->identity) == CopyState::LeftOver)
            return name;
    }
    return {};
}

} // namespace torvane
