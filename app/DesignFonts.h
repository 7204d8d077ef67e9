#pragma once

#include "window/Design.h"

#include <QFont>

namespace torvane {

// Maps the designed font families onto installed look-alikes. Call once before windows are made.
void InstallDesignFonts();
// A font by its designed family and character height in pixels.
QFont DesignFont(const char* family, int pixelHeight);
// A designed font with its style; where the family and its look-alikes are missing, one of the
// same kind.
QFont DesignFont(const DesignFontSpec& spec);

} // namespace torvane
