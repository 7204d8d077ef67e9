#include "window/LongCommand.h"

#include <algorithm>

namespace torvane {

bool LoadInPieces(EditorLoad& load, std::string_view text, Progress& progress)
{
    for (std::size_t position = 0; position < text.size();) {
        // Asked between pieces, never before the first: a text of one piece shows nothing.
        if (position > 0 && !progress.advance(position, text.size()))
            return false;
        const std::size_t end = position + std::min(kPieceBytes, text.size() - position);
        load.append(text.substr(position, end - position));
        position = end;
    }
    return true;
}

} // namespace torvane
