#include "core/Settings.h"

namespace torvane {

Settings::Settings()
{
    for (const SettingKey& key : SettingKeys) {
        if (key.integerField)
            this->*key.integerField = key.integerDefault;
        else
            this->*key.textField = std::string(key.textDefault);
    }
}

Settings LoadSettings(const IniFile& file)
{
    Settings settings;
    for (const SettingKey& key : SettingKeys) {
        if (key.integerField)
            settings.*key.integerField =
                file.ReadInteger(SettingsSection, key.name, key.integerDefault);
        else
            settings.*key.textField = file.ReadString(SettingsSection, key.name, key.textDefault);
    }
    return settings;
}

void SaveSettings(IniFile& file, const Settings& settings)
{
    for (const SettingKey& key : SettingKeys) {
        if (key.integerField)
            file.WriteInteger(SettingsSection, key.name, settings.*key.integerField);
        else
            file.WriteString(SettingsSection, key.name, settings.*key.textField);
    }
}

} // namespace torvane
