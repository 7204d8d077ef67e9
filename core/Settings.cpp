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

FileResult SaveSettings(IniFile& file, const Settings& settings)
{
    for (const SettingKey& key : SettingKeys) {
        const FileResult written =
            key.integerField
                ? file.WriteInteger(SettingsSection, key.name, settings.*key.integerField)
                : file.WriteString(SettingsSection, key.name, settings.*key.textField);
        if (!written.ok())
            return written;
    }
    return {};
}

} // namespace torvane
