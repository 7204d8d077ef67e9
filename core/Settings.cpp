/*
 * Every routine here walks kSettingKeys in table order and reaches each record field through the
 * key's member pointer. A key with a non-null integerField is treated as an integer key, and any
 * other key as a text key. The constructor, LoadSettings and SaveSettings therefore cover the same
 * fields, with the same defaults.
 */
#include "core/Settings.h"

#include "core/Numbering.h"

namespace torvane {

// torvane-number, given no prefix and no suffix, numbers as the window does on its first run.
static_assert(NumberingOptions{}.prefix == SettingDefault(&Settings::prefix));
static_assert(NumberingOptions{}.suffix == SettingDefault(&Settings::suffix));

Settings::Settings()
{
    for (const SettingKey& key : kSettingKeys) {
        if (key.integerField)
            this->*key.integerField = key.integerDefault;
        else
            this->*key.textField = std::string(key.textDefault);
    }
}

Settings LoadSettings(const IniFile& file)
{
    Settings settings;
    for (const SettingKey& key : kSettingKeys) {
        if (key.integerField)
            settings.*key.integerField =
                file.ReadInteger(kSettingsSection, key.name, key.integerDefault);
        else
            settings.*key.textField = file.ReadString(kSettingsSection, key.name, key.textDefault);
    }
    return settings;
}

bool PositionStored(const IniFile& file)
{
    for (const SettingKey& key : kSettingKeys) {
        const bool position =
            key.integerField == &Settings::left || key.integerField == &Settings::top;
        // A position key that is missing, or stored with an empty value, reads as "" here and
        // counts as not stored.
        if (position && file.ReadString(kSettingsSection, key.name, "").empty())
            return false;
    }
    return true;
}

FileResult SaveSettings(IniFile& file, const Settings& settings)
{
    // Every key is collected first, so that WriteAll replaces the file once rather than key by
    // key.
    IniFile::Batch batch;
    for (const SettingKey& key : kSettingKeys) {
        if (key.integerField)
            batch.WriteInteger(kSettingsSection, key.name, settings.*key.integerField);
        else
            batch.WriteString(kSettingsSection, key.name, settings.*key.textField);
    }
    return file.WriteAll(batch);
}

} // namespace torvane
