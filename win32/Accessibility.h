#pragma once

// Names for screen readers where a control has no caption of its own to give them: the editor and
// the toolbar's picture buttons. Set through the system's dynamic annotation (IAccPropServices),
// which the accessibility layer returns for the control from then on. Needs COM on the thread.

#include <string_view>
#include <windows.h>

namespace torvane::win32 {

// childId: CHILDID_SELF for the control itself, 1 onwards for the parts of a toolbar (its
// buttons and separators in order). An empty description is not set. False when the system
// offers no annotation.
bool NameForScreenReaders(HWND control, long childId, std::string_view name,
                          std::string_view description = {});

} // namespace torvane::win32
