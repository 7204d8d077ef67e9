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

// The folders a system installs programs into. A copy there is shared by every user and owned by
// the package manager, so even a user who may write there (root, an administrator) keeps the
// settings in the user's own folder instead of leaving a file the package does not know about.
bool IsSystemProgramFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
#ifdef Q_OS_WIN
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString root =
            QDir::cleanPath(QDir::fromNativeSeparators(qEnvironmentVariable(variable)));
        if (!root.isEmpty() && (clean.compare(root, Qt::CaseInsensitive) == 0 ||
                                clean.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive)))
            return true;
    }
    return false;
#else
    static const QStringList systemFolders = {QStringLiteral("/bin"),
                                              QStringLiteral("/sbin"),
                                              QStringLiteral("/usr/bin"),
                                              QStringLiteral("/usr/sbin"),
                                              QStringLiteral("/usr/games"),
                                              QStringLiteral("/usr/local/bin"),
                                              QStringLiteral("/usr/local/sbin"),
                                              QStringLiteral("/usr/local/games")};
    return systemFolders.contains(clean);
#endif
}

} // namespace

QString ChooseSettingsFile(const QString& executableFolder, const QString& userFolder)
{
    const QString besideExecutable = QDir(executableFolder).filePath(kSettingsFileName);
    const QFileInfo existing(besideExecutable);
    // The writer refuses a Torvane.ini the process may not write, so keeping it there would make
    // every close fail; the user's own file is used instead and that one is left as it is.
    const bool usable = !IsSystemProgramFolder(executableFolder) &&
                        AcceptsNewFiles(executableFolder) &&
                        (!existing.exists() || existing.isWritable());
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
