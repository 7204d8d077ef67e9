#pragma once

#include "core/AtomicFile.h"
#include "core/FileRead.h"
#include "core/FileResult.h"
#include "core/TextCodec.h"
#include "core/os/FileReader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvane {

// The message for a failure with the file the user named fileName, without the full stop the
// error box and the command-line tool add (see WithFullStop), nor the system's reason, which the
// command-line tool adds after it. Empty for Ok; for TooLarge the window's "Out of memory", which
// names no file.
std::string FileErrorMessage(FileStatus status, std::string_view fileName);

// The warning that a whole copy of the file the user named fileName, left by an earlier write that
// did not finish (or by the failed write just made), is kept at copy: what the file held before
// that write, to be compared with the file and removed by the user. Without the full stop.
std::string LeftOverCopyMessage(std::string_view fileName, std::string_view copy);

struct LoadedText
{
    FileStatus status = FileStatus::Ok;
    os::SystemError reason; // the system's, for a failure (see FileResult)
    // UTF-8 with LF breaks; empty unless status is Ok.
    std::string text;
    // What SaveTextFile writes the text back in.
    TextEncoding encoding = TextEncoding::Utf8;
    // The stray byte a UTF-16 file of odd length ends in (StrayByte), for SaveTextFile to write
    // back after the text; empty for any other file.
    std::string strayByte;
    // A copy of the file's earlier content that an interrupted write left (see LeftOverCopyOf);
    // looked for whether or not the file could be read. Empty when there is none, and while the
    // write that keeps it is still running.
    std::string leftOverCopy;
};

// The window opens and saves regular files only: a FIFO, a device or the name of an open
// descriptor (/dev/stdout) is refused with the usual message and never opened in a way that could
// wait, so that neither command can hang the window. (torvane-number writes such outputs in place:
// see TargetPolicy.)

// Reads a text file: its encoding is detected (DetectEncoding), its bytes decoded without their
// byte-order mark and stray byte, and its breaks (CR LF, LF, lone CR) become LF. path is UTF-8.
// The status is Ok or CannotOpen, also when reading failed midway; with fits, TooLarge when the
// file's size, or what has been read of a file that reports none, passes the caller's bound (see
// ReadWholeFile), the file then read no further. With progress, the reading is reported.
LoadedText LoadTextFile(const std::string& path, const SizeCheck& fits = {},
                        const ReadProgress& progress = {});

// How far a pass over a file has got: done of total bytes. Returns false to stop the pass.
using PassProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// A text file read as LoadTextFile reads it, by the same rules and with the same statuses, in two
// passes over one opening of the file, so that neither its bytes nor its text is ever held whole:
// the first decides the encoding and measures the text, the second hands the text over a piece at
// a time. A file replaced under its name between the passes is not mixed in: both read the file
// first opened.
class TextFileReader
{
public:
    // Opens the file at path (UTF-8): CannotOpen when it cannot be opened or is no regular file,
    // which is then let go unread (see os::FileReader). The left-over copy is looked for either
    // way.
    explicit TextFileReader(const std::string& path);

    // How the load stands: its status and reason; the encoding once measured, the stray byte
    // once decoded; the left-over copy. Its text stays empty: the text goes to decode's take.
    const LoadedText& loaded() const { return loaded_; }

    // The first pass: reads the file within fits (ReadInPieces: TooLarge when it refuses),
    // deciding the encoding (DetectEncoding) and measuring the text. progress is told after each
    // piece, with the size the file reports as total (0 for none); its false ends the pass. True
    // when the whole file was read; false with status Ok when progress stopped it.
    bool measure(const SizeCheck& fits, const PassProgress& progress = {});
    // The text's size in bytes (UTF-8, LF breaks) and its lines (CountLines), once measured.
    std::uint64_t textBytes() const { return textBytes_; }
    std::uint64_t textLines() const { return textLines_; }

    // The second pass, after a whole first one: hands take the text a piece at a time (UTF-8, LF
    // breaks; joined, exactly LoadTextFile's text), each piece a few times kReadPieceBytes at most.
    // A file that reports no size (under /proc), which gives what it holds at the moment it is
    // read, was kept by the first pass and is decoded from there, so that both passes see the same
    // bytes.
    // progress is told after each piece, with the bytes the first pass read as total; its false
    // ends the pass. True when the whole text was handed over; false with status Ok when progress
    // stopped it; CannotOpen when the file could not be read again or no longer holds as many
    // bytes as the first pass read.
    bool decode(const std::function<void(std::string_view piece)>& take,
                const PassProgress& progress = {});

private:
    // Ends the load with status: CannotOpen for any failure but TooLarge (the window has one
    // message for a file it could not have).
    bool fail(const FileResult& result);

    os::FileReader file_;
    LoadedText loaded_;
    // The bytes of a file that reports no size, as the first pass read them.
    std::string kept_;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t textBytes_ = 0;
    std::uint64_t textLines_ = 0;
};

struct SavedText
{
    FileStatus status = FileStatus::Ok;
    os::SystemError reason; // the system's, for a failure (see FileResult)
    // The encoding the file was written in: the one asked for, or UTF-8 when that was
    // Windows-1251 and the text holds a character the code page lacks.
    TextEncoding encoding = TextEncoding::Utf8;
    // A whole copy of the file's earlier content left on disk: by an earlier, interrupted write,
    // or by this one when it failed with the file partly rewritten (AtomicFileWriter's
    // leftOverCopy). Empty when there is none.
    std::string leftOverCopy;
};

// Writes text (UTF-8, LF breaks) to the file at path with CR LF breaks, encoded in encoding with
// its byte-order mark (EncodeText: no character is lost), followed by strayByte (a loaded file's,
// so that a file loaded and saved keeps it where it stood), so that a reader sees either the old
// file or the whole new one. path is UTF-8. The status is Ok, CannotCreate, InUse (another save
// was writing the file in place all the while it waited) or WriteFailed; on a failure the file is
// left as it was.
SavedText SaveTextFile(const std::string& path, std::string_view text, TextEncoding encoding,
                       std::string_view strayByte = {});

} // namespace torvane
