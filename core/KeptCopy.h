#pragma once

// The copy of a file's earlier content that a write in place keeps on disk (see AtomicFileWriter),
// and the record that makes it Torvane's.
//
// A file that merely has a copy's name is not a copy: it may be the user's own, or a link to
// another file. A write in place therefore writes a record beside its copy, in the same folder,
// before the copy gets its name: which file was written (its identity, so that any name of it
// finds the same one) and which file the copy is. The writer holds the record exclusively for its
// whole life and removes it only after the copy. So a copy is claimed as left over by an earlier
// write only when its record names that file and that copy, and nobody holds the record any more:
// the write that made it is no longer running.

#include "core/os/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// Where a copy of target's content is written while target is rewritten in place, in the order the
// names are tried: NAME.torvane-backup beside it, then names in the user's state folder
// (Torvane/backups/ under $XDG_STATE_HOME or ~/.local/state, %LOCALAPPDATA% on Windows) made of the
// target's name and a hash of its full name, the first one plain and the others numbered, so that
// copies left over earlier never stand in the way of a new one. target is a full name with its
// links followed.
std::vector<std::string> BackupNamesOf(const std::string& target);

// The name of the record of the copy named copy: beside it, hidden, .NAME.torvane-record for the
// copy NAME.torvane-backup.
std::string RecordNameOf(const std::string& copy);

struct CopyRecord
{
    os::FileIdentity target; // the file written in place
    os::FileIdentity copy;   // the whole copy of its earlier content
    std::uint64_t copySize = 0;
    std::string targetName; // its full name when it was written, for a person reading the record
};

// The record's bytes. recordDevice is the device of the file system the record lies on: a file on
// that same one is recorded as such, so that the record still names it after the file system is
// mounted again under another device number.
std::string CopyRecordText(const CopyRecord& record, std::uint64_t recordDevice);

// The record that text holds, read from a file on the device recordDevice; nullopt when text is no
// such record.
std::optional<CopyRecord> ParseCopyRecord(std::string_view text, std::uint64_t recordDevice);

// What the record beside the copy named copy (RecordNameOf) says of it for the file target.
enum class CopyState {
    None,     // no record there, or none Torvane wrote: the file at copy, if any, is not a copy
    Other,    // the record of a copy of another file
    InFlight, // the record is held: the write that made the copy is still running
    LeftOver, // the copy of target that a write no longer running left
    Stale,    // the record of a copy of target that is gone (removed, or another file in its place)
};
CopyState CopyStateOf(const std::string& copy, const os::FileIdentity& target);

// The whole copy of target's earlier content that a write in place left when it did not finish:
// the first of BackupNamesOf that is LeftOver. Empty when there is none. target is a full name with
// its links followed.
std::string FindLeftOverCopy(const std::string& target);

} // namespace torvane
