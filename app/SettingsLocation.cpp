#include "app/SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <utility>

namespace torvane {

namespace {

const QString kSettingsFileName = QStringLiteral("Torvane.ini");

// Permission bits say little on their own (root writes anywhere, Windows keeps its rules in
// access lists, a read-only mount refuses everyone), so the folder is asked the one question
// that matters: does it take a new file.
bool AcceptsNewFiles(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".Torvane-probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString ChooseSettingsFile(const QString& executableFolder, const QString& userFolder)
{
    const QString besideExecutable = QDir(executableFolder).filePath(kSettingsFileName);
    const QFileInfo existing(besideExecutable);
    // The writer refuses a Torvane.ini the process may not write, so keeping it there would make
    // every close fail; the user's own file is used instead and that one is left as it is.
    const bool usable =
        AcceptsNewFiles(executableFolder) && (!existing.exists() || existing.isWritable());
    const QString chosen = usable ? besideExecutable : QDir(userFolder).filePath(kSettingsFileName);
    return QDir::toNativeSeparators(QDir::cleanPath(chosen));
}

QString UserSettingsFolder()
{
#ifdef Q_OS_WIN
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/AppData/Roaming");
#else
    // The base directory rules call a relative XDG_CONFIG_HOME invalid: it is ignored.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
#endif
    return QDir::cleanPath(base + QStringLiteral("/Torvane"));
}

QString SettingsFileForThisRun()
{
    return ChooseSettingsFile(QCoreApplication::applicationDirPath(), UserSettingsFolder());
}

bool MakeSettingsFolder(const QString& settingsFileName)
{
    const QString folder = QFileInfo(QDir::fromNativeSeparators(settingsFileName)).absolutePath();
    QStringList missing;
    for (QString path = folder; !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString& path : std::as_const(missing)) {
        if (!QDir().mkdir(path, ownerOnly) && !QFileInfo(path).isDir())
            return false;
    }
    return QFileInfo(folder).isDir();
}

SettingsFolderOnClose::SettingsFolderOnClose(QString settingsFileName, QObject* parent)
    : QObject(parent), settingsFileName_(std::move(settingsFileName))
{}

bool SettingsFolderOnClose::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close)
        MakeSettingsFolder(settingsFileName_);
    return QObject::eventFilter(watched, event);
}

} // namespace torvane
