#include "core/AtomicFile.h"

namespace torvane {

FileResult ReplaceFileContents(const std::string& path, std::string_view bytes, TargetPolicy policy)
{
    AtomicFileWriter writer(path, policy);
    if (!writer.openResult().ok())
        return writer.openResult();
    writer.write(bytes);
    return writer.commit();
}

} // namespace torvane
