#include "core/Settings.h"

namespace torvane {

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

FileResult SaveSettings(IniFile& file, const Settings& settings)
{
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
