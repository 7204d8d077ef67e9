#pragma once

#include <QObject>
#include <QString>

namespace torvane {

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
