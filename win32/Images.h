#pragma once

// The toolbar's pictures and the application icon, from the executable's resources. The
// pictures are stored as PNG at 16 and 32 pixels (resources TB_<NAME>_16 and TB_<NAME>_32,
// <NAME> the command's image name in capitals) and decoded with the Windows Imaging Component.

#include "win32/Handles.h"

#include <string_view>

namespace torvane::win32 {

// The resource name of the application icon.
inline constexpr const wchar_t* kApplicationIcon = L"IDI_ICON1";

// An image list of edge x edge pixels with one picture per image name, in the order given; the
// picture nearest in size is scaled when none has the edge asked for. A picture that cannot be
// loaded leaves an empty place, so that the others keep their indexes. Needs COM on the thread.
OwnedImageList ToolbarImages(const std::string_view* names, std::size_t count, int edge);

// The application icon at edge x edge pixels.
OwnedIcon ApplicationIcon(int edge);

} // namespace torvane::win32
