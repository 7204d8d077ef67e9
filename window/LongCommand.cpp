#include "window/LongCommand.h"

#include "core/os/Memory.h"

#include <algorithm>

namespace torvane {

bool LoadInPieces(EditorLoad& load, std::string& text, Progress& progress)
{
    bool complete = true;
    for (std::size_t position = 0; position < text.size();) {
        // Asked between pieces, never before the first: a text of one piece shows nothing.
        if (position > 0 && !progress.advance(position, text.size())) {
            complete = false;
            break;
        }
        const std::size_t end = position + std::min(kPieceBytes, text.size() - position);
        load.append(std::string_view(text).substr(position, end - position));
        // The load holds its own copy: without this the text would be held twice at the end.
        os::DiscardPages(text.data() + position, end - position);
        position = end;
    }
    text = std::string();
    return complete;
}

} // namespace torvane
