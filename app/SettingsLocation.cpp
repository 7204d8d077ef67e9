/*
 * Creates the settings file's folder when the filtered object receives a close event, then passes
 * the event on unchanged. This works only once the object is installed as that window's event
 * filter.
 */
#include "app/SettingsLocation.h"

#include "app/QtText.h"
#include "window/SettingsLocation.h"

#include <QEvent>
#include <QFile>
#include <utility>

namespace torvane {

SettingsFolderOnClose::SettingsFolderOnClose(QString settingsFileName, QObject* parent)
    : QObject(parent), settingsFileName_(std::move(settingsFileName))
{}

bool SettingsFolderOnClose::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close)
        MakeSettingsFolder(FileSystemName(settingsFileName_));
    return QObject::eventFilter(watched, event);
}

} // namespace torvane
