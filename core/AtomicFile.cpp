#include "core/AtomicFile.h"

namespace torvane {

WriteStatus ReplaceFileContents(const std::string& path, std::string_view bytes,
                                TargetPolicy policy)
{
    AtomicFileWriter writer(path, policy);
    if (writer.openStatus() != WriteStatus::Ok)
        return writer.openStatus();
    writer.write(bytes);
    return writer.commit();
}

} // namespace torvane
