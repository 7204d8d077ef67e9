#pragma once

#include "core/IniFile.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace torvane {

// What the program keeps from one run to the next. A default-constructed record holds the
// defaults of kSettingKeys.
struct Settings
{
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
    // The chosen items of the empty-line and alignment option groups, -1 when none is chosen.
    // Stored as the groups hold them, not as numbering options, so that a group left without a
    // chosen item comes back without one.
    std::int32_t emptyLineItem;
    std::int32_t alignmentItem;
    std::string prefix;
    std::string suffix;

    Settings();
    friend bool operator==(const Settings&, const Settings&) = default;
};

// The section that holds every key of the settings file.
inline constexpr std::string_view kSettingsSection = "Option";

// One key of the settings file and the record field it stores: an integer key has integerField
// and integerDefault, a text key textField and textDefault.
struct SettingKey
{
    std::string_view name;
    std::int32_t Settings::*integerField;
    std::int32_t integerDefault;
    std::string Settings::*textField;
    std::string_view textDefault;
};

// The keys in the order they are read and written.
inline constexpr std::array<SettingKey, 8> kSettingKeys = {{
    {"Left", &Settings::left, 200, nullptr, {}},
    {"Top", &Settings::top, 160, nullptr, {}},
    {"Width", &Settings::width, 410, nullptr, {}},
    {"Height", &Settings::height, 356, nullptr, {}},
    {"Empty", &Settings::emptyLineItem, 0, nullptr, {}},
    {"Align", &Settings::alignmentItem, 1, nullptr, {}},
    {"Befor", nullptr, 0, &Settings::prefix, ""},
    {"After", nullptr, 0, &Settings::suffix, ". "},
}};

// The default of the integer key that stores field, and of the text key that stores field: what
// the program starts from on its first run. Naming a field no key stores fails to compile where a
// constant is needed.
constexpr std::int32_t SettingDefault(std::int32_t Settings::*field)
{
    for (const SettingKey& key : kSettingKeys) {
        if (key.integerField == field)
            return key.integerDefault;
    }
    throw std::invalid_argument("No settings key stores this field");
}
constexpr std::string_view SettingDefault(std::string Settings::*field)
{
    for (const SettingKey& key : kSettingKeys) {
        if (key.textField == field)
            return key.textDefault;
    }
    throw std::invalid_argument("No settings key stores this field");
}

// Whether file stores the window's position: the keys of left and of top both hold a value.
bool PositionStored(const IniFile& file);

// Reads the keys in table order; a missing key or an integer that does not convert gives the
// key's default.
Settings LoadSettings(const IniFile& file);

// Writes the keys in table order, all in one replacement of the file (IniFile::WriteAll), so that
// of two windows closing at the same time the last one's settings are stored whole, never a mix
// of both. A refused write is returned (shown as file.WriteErrorMessage()) and writes no key: the
// file stays as it was, and the next save writes every key again. Ok otherwise.
[[nodiscard]] FileResult SaveSettings(IniFile& file, const Settings& settings);

} // namespace torvane
