#pragma once

#include "core/StreamNumbering.h"

#include <cstddef>
#include <string_view>

namespace torvane {

// Numbers the lines of a whole text file's bytes and hands the numbered file to sink, with the
// bytes the window would save for the same file after numbering it (see TextFile.h) when eol is
// CR LF. The file's encoding is detected (DetectEncoding) and kept, its byte-order mark included
// and in front of the first line, and a stray byte of a UTF-16 file (StrayByte) written back
// unchanged after the last line. options.prefix and options.suffix are UTF-8 and eol is ASCII;
// all three are written in the output's encoding. A Windows-1251 file whose prefix or suffix holds
// a character that code page lacks is written whole as UTF-8 instead, so that no character is
// lost. UTF-8 and Windows-1251 bytes are numbered as they are, without being decoded. A text that
// would stop the pass (CheckNumbering) hands on nothing, its mark included: the outcome says why.
// Ends with sink.finish().
StreamNumberingOutcome NumberFileToSink(std::string_view bytes, const NumberingOptions& options,
                                        std::string_view eol, ChunkSink& sink,
                                        std::size_t chunkSize = kStreamChunkSize);

// The line break a text file's bytes hold first (FirstLineBreak), in the form NumberFileToSink
// takes as eol: "\r\n", "\n" or "\r"; empty when the text has none. A UTF-16 file (told by its
// byte-order mark, as DetectEncoding tells it) is read in code units; any other file in bytes,
// which gives the same answer for UTF-8 and Windows-1251. The bytes are read only up to the first
// break, so a huge text costs no second pass.
std::string_view FirstLineBreakOfFile(std::string_view bytes);

} // namespace torvane
