#pragma once

#include <QObject>
#include <QString>

namespace torvane {

// Where a run keeps Torvane.ini: beside the executable when the program may write there (the
// portable use), otherwise in the user's configuration folder.

// The settings file for executableFolder: executableFolder/Torvane.ini when that folder accepts
// new files (the file is replaced through a temporary file beside it) and holds no Torvane.ini
// the process may not write, and is not one of the system's program folders (/usr/bin and the
// like, Program Files on Windows), where a package manager owns what lies beside the program;
// userFolder/Torvane.ini otherwise. userFolder need not exist. The
// name is returned with the platform's separators, as the user is shown it.
QString ChooseSettingsFile(const QString& executableFolder, const QString& userFolder);

// The user's folder for Torvane's settings: $XDG_CONFIG_HOME/Torvane (~/.config/Torvane when the
// variable is unset, empty or not an absolute name), %APPDATA%\Torvane on Windows. It may not
// exist yet.
QString UserSettingsFolder();

// ChooseSettingsFile for the running executable's folder and UserSettingsFolder(); call it once
// at start-up, after the application object exists.
QString SettingsFileForThisRun();

// Creates the folder that holds settingsFileName and any missing folder above it, each readable
// by its owner only, as the XDG base directory rules ask. True when the folder exists afterwards;
// when it cannot be made, the write that follows reports the failure.
bool MakeSettingsFolder(const QString& settingsFileName);

// Watches a window and makes the settings file's folder just before the window handles its
// close, so that the folder is created when the settings are first written and not before.
class SettingsFolderOnClose : public QObject
{
public:
    SettingsFolderOnClose(QString settingsFileName, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString settingsFileName_;
};

} // namespace torvane
