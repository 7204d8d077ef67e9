#pragma once

// What the design gives both windows as data: their colours, their fonts and the controls' first
// values. Each front end reads these and decides none of them, so that a colour changed here
// changes in both windows. The texts the windows show are in Texts.h, the controls' places in
// Layout.h and HelpLayout.h.

#include "core/Settings.h"
#include "window/Texts.h"

#include <string_view>

namespace torvane {

// A colour by its red, green and blue parts, 0 to 255.
struct RgbColour
{
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The kind of a designed family: where the family is not installed, a font of the same kind takes
// its place (a fixed-pitch one for Courier New, so that the editor's columns stay aligned).
enum class FontKind { Sans, Serif, Fixed };

// A font by its family and its height in pixels at 96 dots per inch, with its style; cyrillic
// asks for the family's Russian character set where a system tells character sets apart.
struct DesignFontSpec
{
    std::string_view family;
    int pixelHeight = 0;
    FontKind kind = FontKind::Sans;
    bool bold = false;
    bool underline = false;
    bool cyrillic = false;
};

// The main window's own font, which its labels, group boxes and radio groups use.
inline constexpr DesignFontSpec kWindowFont{.family = "MS Sans Serif", .pixelHeight = 11};
// The editor and the two option fields: black on a light grey, whatever the desktop's colours.
inline constexpr DesignFontSpec kEditorFont{
    .family = "Courier New", .pixelHeight = 13, .kind = FontKind::Fixed, .cyrillic = true};
inline constexpr RgbColour kFieldBackground{224, 224, 224};
inline constexpr RgbColour kFieldText{0, 0, 0};

// The controls' values in the design, before the stored settings are applied: the settings' own
// first-run values.
inline constexpr std::string_view kDesignPrefix = SettingDefault(&Settings::prefix);
inline constexpr std::string_view kDesignSuffix = SettingDefault(&Settings::suffix);
inline constexpr int kDesignEmptyLineItem = SettingDefault(&Settings::emptyLineItem);
inline constexpr int kDesignAlignmentItem = SettingDefault(&Settings::alignmentItem);

// The help window: its text on teal, the program's name in aqua, its links in lime.
inline constexpr DesignFontSpec kHelpTextFont{.family = "MS Sans Serif", .pixelHeight = 13};
inline constexpr DesignFontSpec kHelpLinkFont{
    .family = "MS Sans Serif", .pixelHeight = 13, .underline = true};
inline constexpr DesignFontSpec kHelpNameFont{.family = "Times New Roman",
                                              .pixelHeight = 20,
                                              .kind = FontKind::Serif,
                                              .bold = true,
                                              .cyrillic = true};
inline constexpr RgbColour kHelpBackgroundColour{0, 128, 128};
inline constexpr RgbColour kHelpTextColour{255, 255, 0};
inline constexpr RgbColour kHelpNameColour{0, 255, 255};
inline constexpr RgbColour kHelpLinkColour{0, 255, 0};

} // namespace torvane
